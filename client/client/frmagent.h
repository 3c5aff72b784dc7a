#pragma once

#include "client/detailwindow.h"

namespace vtr::client {

// "Agent Lookup": one agent, every column read-only, with Print Agent.
class frmagent : public DetailWindow
{
    Q_OBJECT

public:
    explicit frmagent(common::Program& program, QWidget* parent = nullptr);

    // Shows the agent whose company is `company`. Throws db::Error.
    void agentid(const QString& company);
};

} // namespace vtr::client
