#pragma once

#include "common/platform.h"

#include <optional>

class QLabel;
class QLineEdit;
class QWidget;

namespace vtr::common {

// A masked password cannot be read back, so every place that sets one asks for it twice: one
// typo would otherwise lock its owner out.
struct ConfirmBox
{
    QLabel* label;  // "Confirm Password"
    QLineEdit* box; // masked like the password box, same length and field class
};

ConfirmBox makeconfirmbox(QWidget& parent, const QLineEdit& password);

// Why the typed pair cannot be stored, or nothing when it can. A password of blanks only is
// refused with `blank`, the window's own message for an empty one.
std::optional<Message> passwordfault(const QLineEdit& password, const QLineEdit& confirm,
                                     const Message& blank);

} // namespace vtr::common
