/*
 * Builds the client's main menu from a fixed table of eight entries, each giving a caption, a
 * standard style icon and the member function its button runs. Working windows go through
 * openworking, which hides the menu until the window finishes. The two lookups and About instead
 * run modally over the menu, which stays visible. Exit and closing the window both lead to
 * exitprogram, which records the log-out, closes the database and unloads the forms. exiting_ is
 * set first, so a close event that arrives during that sequence does not run it again.
 */
#include "client/frmmenu.h"

#include "client/account.h"
#include "client/frmagent.h"
#include "client/frmmnurpt.h"
#include "client/frmpwchange.h"
#include "client/frmsource.h"
#include "client/frmtracking.h"
#include "client/frmworklist.h"
#include "client/sessionkeeper.h"

#include "common/command.h"
#include "common/frmfind.h"
#include "common/frmsplash.h"
#include "common/program.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <utility>

namespace vtr::client {

// One menu row: the caption, with an ampersand marking its access key, the icon, and the member
// function the button is connected to.
struct frmmenu::Entry
{
    QString label;
    QStyle::StandardPixmap picture;
    void (frmmenu::*action)(); // null: the window is not part of the program yet
};

// The work list came after the first seven, which keep their places.
const std::array<frmmenu::Entry, 8>& frmmenu::entries()
{
    // Built once on the first call and shared after that. Index i of this table is also index i of
    // cmdbutton and lblmenuinfo, and it becomes row i of the grid.
    static const std::array<Entry, 8> table{{
        {QStringLiteral("&Vantrel"), QStyle::SP_FileDialogDetailedView, &frmmenu::tracking},
        {QStringLiteral("&Reporting"), QStyle::SP_FileDialogContentsView, &frmmenu::reporting},
        {QStringLiteral("&Change Password"), QStyle::SP_DialogResetButton,
         &frmmenu::changepassword},
        {QStringLiteral("&Source Lookup"), QStyle::SP_FileDialogInfoView, &frmmenu::sourcelookup},
        {QStringLiteral("&Agent Lookup"), QStyle::SP_DirHomeIcon, &frmmenu::agentlookup},
        {QStringLiteral("A&bout"), QStyle::SP_MessageBoxInformation, &frmmenu::about},
        {QStringLiteral("E&xit"), QStyle::SP_DialogCloseButton, &frmmenu::exitprogram},
        {QStringLiteral("&Work List"), QStyle::SP_FileDialogListView, &frmmenu::worklist},
    }};
    return table;
}

frmmenu::frmmenu(common::Program& program, QWidget* parent)
    : QWidget(parent, Qt::Window), sessionkeeper(new SessionKeeper(program, this)),
      program_(program)
{
    setWindowTitle(program.identity().title);
    // Buttons and labels are made in table order, so cmdbutton[i] and lblmenuinfo[i] always belong
    // to the same entry.
    for (std::size_t i = 0; i < entries().size(); ++i) {
        const Entry& entry = entries()[i];
        cmdbutton[i] = new QPushButton(this);
        cmdbutton[i]->setIcon(style()->standardIcon(entry.picture));
        cmdbutton[i]->setIconSize(QSize(32, 32));
        // The accessible name is built from a copy with the ampersand removed, so "&Change
        // Password" is announced as "Change Password".
        cmdbutton[i]->setAccessibleName(QString(entry.label).remove(u'&'));
        // A null action leaves the button disabled and never reaches connect, so no null member
        // pointer is ever connected.
        cmdbutton[i]->setEnabled(entry.action != nullptr);
        if (entry.action != nullptr)
            connect(cmdbutton[i], &QPushButton::clicked, this, entry.action);
        // The label's access key presses the picture button, which has no caption of its own.
        lblmenuinfo[i] = new QLabel(entry.label, this);
        lblmenuinfo[i]->setBuddy(cmdbutton[i]);
    }
    // Runs only after every button and label exists, because buildLayout places all of them.
    buildLayout();
}

void frmmenu::buildLayout()
{
    // The grid is installed on the menu itself: buttons go in column 0 and their captions in
    // column 1.
    auto* layout = new QGridLayout(this);
    for (std::size_t i = 0; i < cmdbutton.size(); ++i) {
        layout->addWidget(cmdbutton[i], static_cast<int>(i), 0);
        layout->addWidget(lblmenuinfo[i], static_cast<int>(i), 1);
    }
    auto* shape = new QFrame(this);
    shape->setFrameShape(QFrame::VLine);
    shape->setFrameShadow(QFrame::Sunken);
    // The sunken vertical line sits in column 2 and spans all rows, one per cmdbutton entry, which
    // is eight.
    layout->addWidget(shape, 0, 2, static_cast<int>(cmdbutton.size()), 1);
}

void frmmenu::openworking(QDialog* window)
{
    // The window deletes itself when it closes, so the menu keeps no pointer to it and each click
    // builds a fresh window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // finished is emitted however the dialog ends (accept, reject or done), so in every case the
    // menu comes back.
    connect(window, &QDialog::finished, this, &QWidget::show);
    hide();
    window->show();
}

void frmmenu::tracking()
{
    openworking(new frmtracking(program_, this));
}

void frmmenu::worklist()
{
    openworking(new frmworklist(program_, this));
}

void frmmenu::reporting()
{
    openworking(new frmmnurpt(program_, this));
}

namespace {

// Lets the user pick a name in the find window and shows its detail window modally over the
// menu, which stays visible; nothing when no name is chosen.
template <typename Window>
void lookup(common::Program& program, QWidget* menu, const QString& prompt, const QString& list,
            void (Window::*select)(const QString&))
{
    // The find and the detail window run as one command. If select throws, exec is never reached
    // and no window is shown.
    common::runcommand(program, menu, [&] {
        const QString chosen = common::showfind(program, menu, prompt, list);
        // An empty choice opens no detail window.
        if (chosen.isEmpty())
            return;
        // Lives on the stack of the lambda; exec keeps it modal until it closes, and it is
        // destroyed when the lambda returns.
        Window window(program, menu);
        (window.*select)(chosen);
        window.exec();
    });
}

} // namespace

void frmmenu::sourcelookup()
{
    lookup(program_, this, QStringLiteral("Please select an image supplier "),
           QStringLiteral("Select name From source order by name COLLATE vtr_nocase"),
           &frmsource::srcid);
}

void frmmenu::agentlookup()
{
    lookup(program_, this, QStringLiteral("Please select an agent"),
           QStringLiteral("Select company From agent order by company COLLATE vtr_nocase"),
           &frmagent::agentid);
}

void frmmenu::changepassword()
{
    // Unlike the other working windows, this one is created inside runcommand. frmpwchange's
    // constructor throws db::Error when it cannot read the account, and in that case openworking
    // is never called and the menu stays on screen.
    common::runcommand(program_, this, [this] { openworking(new frmpwchange(program_, this)); });
}

void frmmenu::about()
{
    // A local modal window, destroyed when exec returns.
    common::frmsplash about(program_, false, this);
    about.exec();
}

void frmmenu::closeEvent(QCloseEvent* event)
{
    // Closing the menu ends the program as Exit does, so the account is never left marked.
    if (!exiting_)
        exitprogram();
    QWidget::closeEvent(event);
}

void frmmenu::exitprogram()
{
    // Set before anything else, so the close event that unloading the forms may raise does not log
    // out a second time.
    exiting_ = true;
    // Logs out before the database is closed, because the log-out writes through program_.dbconn.
    logout();
    program_.closedatabase();
    common::unloadallforms();
}

void frmmenu::logout()
{
    // Appended to whichever message follows. For a title T, "The user account x no longer exists"
    // becomes "The user account x no longer exists, T will now close".
    const QString willClose = QStringLiteral(", %1 will now close").arg(program_.identity().title);
    try {
        // std::exchange empties program_.session before the call and hands over the old value. The
        // session is therefore cleared even if logoutofaccount throws.
        const std::optional<std::int64_t> session = std::exchange(program_.session, std::nullopt);
        // Only AccountMissing produces a message; every other outcome ends without one.
        if (logoutofaccount(program_.dbconn, program_.currentuser, session) ==
            LogoutOutcome::AccountMissing)
            program_.message(
                this,
                {program_.identity().name, common::MessageIcon::Information,
                 QStringLiteral("The user account %1 no longer exists").arg(program_.currentuser) +
                     willClose});
    } catch (const std::exception& e) {
        // The program ends regardless; the administrator can release the account.
        program_.message(
            this,
            {program_.identity().name, common::MessageIcon::Critical,
             QStringLiteral("The log-out could not be recorded: %1").arg(common::reasonline(e)) +
                 willClose,
             QMessageBox::Ok, QString::fromUtf8(e.what())});
    }
}

} // namespace vtr::client
