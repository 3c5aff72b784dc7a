#pragma once

#include <QDialog>

#include <array>
#include <map>

class QLabel;
class QPushButton;

namespace vtr::common {
class Program;
}

namespace vtr::client {

// The reports menu: Start Of Day, the three histories and what is overdue or expiring. It works
// without blocking while the main menu is hidden, until its Exit.
class frmmnurpt : public QDialog
{
    Q_OBJECT

public:
    explicit frmmnurpt(common::Program& program, QWidget* parent = nullptr);

    // Start Of Day, Designer History, Image Supplier History, Publication History, Overdue and
    // expiring, E&xit.
    std::array<QPushButton*, 6> cmdbutton;
    std::map<int, QLabel*> lblmenuinfo;

private:
    struct History;
    static const std::array<History, 3>& histories();

    void startofday();
    // Lets the user pick the history's subject and runs its report on it; nothing when no
    // subject is chosen.
    void history(const History& history);

    common::Program& program_;
};

} // namespace vtr::client
