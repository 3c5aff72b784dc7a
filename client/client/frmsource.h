#pragma once

#include "client/detailwindow.h"

class QLineEdit;

namespace vtr::client {

// "Source Details": one image source, every column read-only, with its agent's company and
// that agent's Details, and Print Source.
class frmsource : public DetailWindow
{
    Q_OBJECT

public:
    explicit frmsource(common::Program& program, QWidget* parent = nullptr);

    // Shows the source whose name is `name`. Throws db::Error.
    void srcid(const QString& name);

    QLineEdit* txtagent;
    QPushButton* cmdagentdetails;

protected:
    void activated() override;

private:
    void agentdetails();
};

} // namespace vtr::client
