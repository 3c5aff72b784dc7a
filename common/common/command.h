#pragma once

#include "common/platform.h"

#include <exception>
#include <functional>

class QWidget;

namespace vtr::common {

class Program;

// What the user is told when the database refuses a command: another station changed or
// deleted the record meanwhile, the file stayed busy, or anything else with its reason.
Message failuremessage(const std::exception& error);

// One plain line, without a full stop, saying why `error` happened, for a message's text:
// never SQL or the engine's words, which belong behind the details button.
QString reasonline(const std::exception& error);

// Runs one command of a window. A failure is shown over `parent` and gives false; the
// window stays as the command left it.
bool runcommand(const Program& program, QWidget* parent, const std::function<void()>& command);

} // namespace vtr::common
