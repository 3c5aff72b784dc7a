/*
 * Implements the administrator menu. A static table pairs each button index with a caption and the
 * member it runs. The constructor makes one button per row and lays them out in a grid. Each
 * maintenance window or lookup list opens inside runcommand. showwindow then hides the menu and
 * watches the new window, and the menu shows again when that window hides. Closing the menu closes
 * the database and unloads the remaining forms.
 */
#include "admin/frmmenu.h"

#include "admin/frmagent.h"
#include "admin/frmpwchange.h"
#include "admin/frmsingleitem.h"
#include "admin/frmsource.h"
#include "admin/frmunlckrecord.h"
#include "admin/frmunlkuser.h"
#include "admin/frmusers.h"
#include "admin/repair.h"

#include "common/command.h"
#include "common/frmsplash.h"
#include "common/program.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QPushButton>

#include <memory>

namespace vtr::admin {

struct frmmenu::Entry
{
    std::size_t index;
    const char* caption;
    void (frmmenu::*action)();
};

// The table has 19 rows, and no row has index 15, so cmdbutton[15] stays null and the layout never
// places it.
const std::array<frmmenu::Entry, 19>& frmmenu::entries()
{
    static const std::array<Entry, 19> table{{
        {0, "&User Maintenance", &frmmenu::openwindow<frmusers>},
        {1, "&Source Maintenance", &frmmenu::openwindow<frmsource>},
        {2, "&Agent Maintenance", &frmmenu::openwindow<frmagent>},
        {3, "Target Ranges", &frmmenu::openlist<0>},
        {4, "Designers", &frmmenu::openlist<1>},
        {5, "Editors", &frmmenu::openlist<2>},
        {6, "Graphic Types", &frmmenu::openlist<3>},
        {7, "Passed to ", &frmmenu::openlist<4>},
        {8, "Publications", &frmmenu::openlist<5>},
        {9, "Status", &frmmenu::openlist<6>},
        {10, "Rights", &frmmenu::openlist<7>},
        {11, "Usage", &frmmenu::openlist<8>},
        {12, "Webtype", &frmmenu::openlist<9>},
        {13, "Un&lock User", &frmmenu::openwindow<frmunlkuser>},
        {14, "Unlock &Tracking Record", &frmmenu::openwindow<frmunlckrecord>},
        {16, "Repair &Database", &frmmenu::repair},
        {17, "Change &Password", &frmmenu::openwindow<frmpwchange>},
        {18, "&About", &frmmenu::about},
        {19, "E&xit", &frmmenu::exit},
    }};
    return table;
}

frmmenu::frmmenu(common::Program& program, QWidget* parent) : QWidget(parent), program_(program)
{
    setWindowTitle(program.identity().title);
    for (const Entry& entry : entries()) {
        auto* button = new QPushButton(QString::fromUtf8(entry.caption), this);
        cmdbutton[entry.index] = button;
        // Each button captures its own member pointer. Pending events are processed after the
        // action runs.
        connect(button, &QPushButton::clicked, this, [this, action = entry.action] {
            (this->*action)();
            QCoreApplication::processEvents();
        });
    }
    buildLayout();
}

void frmmenu::buildLayout()
{
    auto* layout = new QGridLayout(this);
    int row = 0;
    const auto fullWidth = [&](std::size_t index) {
        layout->addWidget(cmdbutton[index], row++, 0, 1, 2);
    };
    // The three maintenance windows each take a full row across both columns.
    for (std::size_t index : {0, 1, 2})
        fullWidth(index);
    // The ten lists in two columns of five.
    for (int line = 0; line < 5; ++line) {
        // Lists 3 to 7 go on the left and 8 to 12 on the right, so the first of these rows holds
        // Target Ranges and Publications.
        layout->addWidget(cmdbutton[static_cast<std::size_t>(3 + line)], row, 0);
        layout->addWidget(cmdbutton[static_cast<std::size_t>(8 + line)], row, 1);
        ++row;
    }
    for (std::size_t index : {13, 14, 16, 17, 18, 19})
        fullWidth(index);
}

template <typename Window> void frmmenu::openwindow()
{
    // Window constructors such as frmagent's can throw db::Error, so the window is built inside
    // runcommand.
    common::runcommand(program_, this, [this] { showwindow(new Window(program_)); });
}

template <std::size_t List> void frmmenu::openlist()
{
    common::runcommand(program_, this, [this] {
        const LookupList& list = lookuplists()[List];
        // The unique_ptr holds the window while the setup calls run, so a throw deletes it.
        // release then hands the window to showwindow, where WA_DeleteOnClose disposes of it.
        auto window = std::make_unique<frmsingleitem>(program_);
        window->addtitle(QString::fromUtf8(list.title));
        window->addfieldname(QString::fromUtf8(list.fieldname));
        window->addmaxlength(QString::fromUtf8(list.maxlength));
        window->recordsource(QString::fromUtf8(list.recordsource));
        showwindow(window.release());
    });
}

void frmmenu::showwindow(QWidget* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The filter lets the menu see the window's Hide event.
    window->installEventFilter(this);
    hide();
    window->show();
}

bool frmmenu::eventFilter(QObject* watched, QEvent* event)
{
    // Shown as the window hides on its way out (a close it refuses keeps the menu hidden), and
    // before it is gone, so the program never finds itself without a window.
    if (event->type() == QEvent::Hide && !event->spontaneous())
        show();
    // Every event still passes on to the window.
    return QWidget::eventFilter(watched, event);
}

void frmmenu::repair()
{
    repairdatabase(program_, this);
}

void frmmenu::about()
{
    common::frmsplash(program_, false, this).exec();
}

void frmmenu::exit()
{
    close();
}

void frmmenu::closeEvent(QCloseEvent* event)
{
    // The database is closed before the menu's own close, and unloadallforms then closes the forms
    // still open.
    program_.closedatabase();
    QWidget::closeEvent(event);
    common::unloadallforms();
}

} // namespace vtr::admin
