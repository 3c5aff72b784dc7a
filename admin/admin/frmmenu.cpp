#include "admin/frmmenu.h"

#include "admin/frmpwchange.h"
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

namespace vtr::admin {

struct frmmenu::Entry
{
    std::size_t index;
    const char* caption;
    // Null: the window this button opens is not part of the program yet.
    void (frmmenu::*action)();
};

const std::array<frmmenu::Entry, 19>& frmmenu::entries()
{
    static const std::array<Entry, 19> table{{
        {0, "&User Maintenance", &frmmenu::openwindow<frmusers>},
        {1, "&Source Maintenance", nullptr},
        {2, "&Agent Maintenance", nullptr},
        {3, "Target Ranges", nullptr},
        {4, "Designers", nullptr},
        {5, "Editors", nullptr},
        {6, "Graphic Types", nullptr},
        {7, "Passed to ", nullptr},
        {8, "Publications", nullptr},
        {9, "Status", nullptr},
        {10, "Rights", nullptr},
        {11, "Usage", nullptr},
        {12, "Webtype", nullptr},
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
        button->setEnabled(entry.action != nullptr);
        if (entry.action == nullptr)
            continue;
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
    for (std::size_t index : {0, 1, 2})
        fullWidth(index);
    // The ten lists in two columns of five.
    for (int line = 0; line < 5; ++line) {
        layout->addWidget(cmdbutton[static_cast<std::size_t>(3 + line)], row, 0);
        layout->addWidget(cmdbutton[static_cast<std::size_t>(8 + line)], row, 1);
        ++row;
    }
    for (std::size_t index : {13, 14, 16, 17, 18, 19})
        fullWidth(index);
}

template <typename Window> void frmmenu::openwindow()
{
    common::runcommand(program_, this, [this] {
        auto* window = new Window(program_);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->installEventFilter(this);
        hide();
        window->show();
    });
}

bool frmmenu::eventFilter(QObject* watched, QEvent* event)
{
    // Shown before the window is gone, so the program never finds itself without a window.
    if (event->type() == QEvent::Close)
        show();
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
    program_.closedatabase();
    QWidget::closeEvent(event);
    common::unloadallforms();
}

} // namespace vtr::admin
