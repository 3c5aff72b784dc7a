#pragma once

#include "admin/entrywindow.h"

#include <array>

class QLabel;
class QLineEdit;

namespace vtr::admin {

// "Agent Entry": the agents who represent image sources. A new agent takes its number from
// sysinfo's nextagent; an agent's company never changes once saved, and agents are never
// deleted.
class frmagent : public EntryWindow
{
    Q_OBJECT

public:
    // Opens the program's shared record set on the agents. Throws db::Error.
    explicit frmagent(common::Program& program, QWidget* parent = nullptr);

    // company, address 1-3, county, postcode, telephone, alt. telephone, fax, alt. fax,
    // email, alt. email, contact 1 and 2, the agent number (read-out), note 1 and 2
    // (multi-line TextAreas, the others QLineEdits)
    std::array<QWidget*, 17> txtbox{};
    std::array<QLabel*, 17> lblinfo{};
};

} // namespace vtr::admin
