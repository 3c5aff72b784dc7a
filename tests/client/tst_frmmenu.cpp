/*
 * Drives the client menu with the user jsmith logged in at the desk's workstation, and checks what
 * its buttons do. Each test builds a LoggedIn desk, clicks or presses keys on the menu and on the
 * password window it opens, and then reads back three things: the messages the desk recorded, the
 * account row in the database, and which windows are visible. CloseWatch listens for the menu's
 * Close event to learn whether the database connection was still open at that moment.
 * typeAndUpdate fills both password boxes and presses the window's first button, which is the path
 * every password-change test takes.
 */
#include "clientdesk.h"

#include "client/frmlogin.h"
#include "client/frmmenu.h"
#include "client/frmpwchange.h"
#include "client/frmworklist.h"

#include "common/frmsplash.h"

#include "auth/password.h"
#include "support/modal.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace vtr;
using client::frmmenu;
using client::frmpwchange;
using client::frmworklist;
using test::ClientDesk;

namespace {

// Indices into the menu's cmdbutton array, in the label order that buttons() checks: 2 is "&Change
// Password", 5 is "A&bout" and 6 is "E&xit".
constexpr int kChangePassword = 2;
constexpr int kAbout = 5;
constexpr int kExit = 6;

// jsmith, logged in at this workstation, with the menu open.
struct LoggedIn : ClientDesk
{
    // The account is seeded with status 1 and this desk's computer name, and is made the program's
    // current user before the menu is shown. Status 1 is the value update() and the login check
    // later read back for a logged-in account.
    LoggedIn()
    {
        addUser(QStringLiteral("jsmith"), QStringLiteral("Secret1"), 1, desk.computerName);
        program.currentuser = QStringLiteral("jsmith");
        menu.show();
    }

    // Scans the top-level windows for a visible frmpwchange, so a window from an earlier opening
    // that is closed but not yet deleted is skipped. It returns nullptr when the click opened no
    // password window, which passwordWindowForAMissingAccount relies on.
    frmpwchange* openPasswordWindow()
    {
        QTest::mouseClick(menu.cmdbutton[kChangePassword], Qt::LeftButton);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<frmpwchange*>(window); found && found->isVisible())
                return found;
        }
        return nullptr;
    }

    // Declared as a member after the ClientDesk base, so it is built from the prepared program and
    // destroyed before the base is.
    frmmenu menu{program};
};

// Records whether the connection was still open when the menu closed.
class CloseWatch : public QObject
{
public:
    // Holds a reference to the program, so the watch must not outlive it. As an event filter it
    // sees the window's Close event before the window itself handles it.
    CloseWatch(QWidget& window, const common::Program& program) : program_(program)
    {
        window.installEventFilter(this);
    }
    // Empty until the first Close event arrives; later Close events leave the first value in
    // place.
    std::optional<bool> openAtClose;

protected:
    // Returning false passes every event, Close included, on to the window, so the watch only
    // observes.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close && !openAtClose)
            openAtClose = program_.dbconn.isOpen();
        return false;
    }

private:
    const common::Program& program_;
};

// Each box is cleared first because keyClicks types at the cursor. When the same window is used
// twice, as in refusalAfterAnUpdateClearsTheConfirmationLine, the new text would otherwise be
// added to the old.
void typeAndUpdate(frmpwchange& window, const QString& typed, const QString& confirmed)
{
    window.txtlogin[0]->clear();
    QTest::keyClicks(window.txtlogin[0], typed);
    window.txtconfirm->clear();
    QTest::keyClicks(window.txtconfirm, confirmed);
    QTest::mouseClick(window.cmdbutton[0], Qt::LeftButton);
}

// Puts the same text in both boxes, so only the blank-password rule can refuse it, never the match
// check.
void typeAndUpdate(frmpwchange& window, const QString& typed)
{
    typeAndUpdate(window, typed, typed);
}

} // namespace

class tst_frmmenu : public QObject
{
    Q_OBJECT

private slots:
    // Every button is a picture button with no text of its own. Its caption and access key sit on
    // the label at the same index, and all eight buttons start enabled.
    void buttons()
    {
        LoggedIn desk;
        QCOMPARE(desk.menu.windowTitle(), QStringLiteral("VTR - Client"));
        QStringList labels;
        QList<bool> enabled;
        for (std::size_t i = 0; i < desk.menu.cmdbutton.size(); ++i) {
            labels.append(desk.menu.lblmenuinfo[i]->text());
            enabled.append(desk.menu.cmdbutton[i]->isEnabled());
            QVERIFY(desk.menu.cmdbutton[i]->text().isEmpty());
        }
        QCOMPARE(labels, QStringList({u"&Vantrel"_s, u"&Reporting"_s, u"&Change Password"_s,
                                      u"&Source Lookup"_s, u"&Agent Lookup"_s, u"A&bout"_s,
                                      u"E&xit"_s, u"&Work List"_s}));
        QCOMPARE(enabled, QList<bool>({true, true, true, true, true, true, true, true}));
    }

    // Each label's access key presses the picture button beside it: Alt+C opens the
    // password window as a click does.
    void accessKeysPressThePictureButtons()
    {
        LoggedIn desk;
        QSet<QString> keys;
        for (std::size_t i = 0; i < desk.menu.cmdbutton.size(); ++i) {
            // The buddy link is what lets a label's mnemonic press its button.
            QCOMPARE(desk.menu.lblmenuinfo[i]->buddy(), desk.menu.cmdbutton[i]);
            // QKeySequence::mnemonic gives an empty sequence for a label without an '&'.
            // Collecting the keys in a set catches duplicates: eight buttons must yield eight
            // distinct keys, none of them empty.
            keys.insert(QKeySequence::mnemonic(desk.menu.lblmenuinfo[i]->text()).toString());
        }
        QCOMPARE(keys.size(), int(desk.menu.cmdbutton.size()));
        QVERIFY(!keys.contains(QString()));

        // Alt shortcuts reach only the active window, so the test waits for activation before each
        // key press.
        desk.menu.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&desk.menu));
        QTest::keyClick(&desk.menu, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!desk.menu.isVisible());
        auto* window = desk.menu.findChild<frmpwchange*>();
        QVERIFY(window != nullptr && window->isVisible());
        // The password window's cmdbutton[1] returns to the menu, which is visible again as soon
        // as the click returns.
        QTest::mouseClick(window->cmdbutton[1], Qt::LeftButton);
        QVERIFY(desk.menu.isVisible());

        desk.menu.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&desk.menu));
        QTest::keyClick(&desk.menu, Qt::Key_W, Qt::AltModifier);
        QTRY_VERIFY(!desk.menu.isVisible());
        auto* worklist = desk.menu.findChild<frmworklist*>();
        QVERIFY(worklist != nullptr && worklist->isVisible());
        // Escape closes the work list. The menu's return is polled because it need not happen
        // inside the key event.
        QTest::keyClick(worklist, Qt::Key_Escape);
        QTRY_VERIFY(desk.menu.isVisible());
    }

    // Each row changes the account behind the menu's back before Exit is clicked. "status" is the
    // value expected afterwards, with -1 meaning the row must be gone. Only the deleted account
    // raises a message. "disabled meanwhile" expects status 2 and DESK-07, the workstation the
    // account was seeded with, so Exit leaves a disabled account alone. "released meanwhile" stays
    // at 0 with no workstation.
    void exit_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("status"); // -1: no row
        QTest::addColumn<QString>("workstation");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("logged in") << "" << 0 << "" << QStringList();
        QTest::newRow("disabled meanwhile")
            << "UPDATE userinfo SET status = 2" << 2 << "DESK-07" << QStringList();
        QTest::newRow("released meanwhile")
            << "UPDATE userinfo SET status = 0, workstation = ''" << 0 << "" << QStringList();
        QTest::newRow("deleted meanwhile")
            << "DELETE FROM userinfo" << -1 << ""
            << QStringList{u"VTR Client | information | The user account jsmith no longer exists, "
                           "VTR - Client will now close"_s};
    }

    void exit()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, status);
        QFETCH(QString, workstation);
        QFETCH(QStringList, messages);
        LoggedIn desk;
        if (!meanwhile.isEmpty())
            desk.execute(meanwhile.toStdString());
        // The watch is installed after the change and just before the click, so it records the
        // first Close that Exit causes. std::optional(false) then means the connection was already
        // closed when the menu closed.
        CloseWatch watch(desk.menu, desk.program);
        QTest::mouseClick(desk.menu.cmdbutton[kExit], Qt::LeftButton);

        QCOMPARE(desk.messages(), messages);
        const auto account = desk.account(QStringLiteral("jsmith"));
        // A row must exist exactly when the data gives a status of 0 or more.
        QCOMPARE(account.has_value(), status >= 0);
        if (account) {
            QCOMPARE(account->status, status);
            QCOMPARE(account->workstation, workstation);
        }
        QVERIFY(!desk.program.dbconn.isOpen());
        QVERIFY(!desk.menu.isVisible());
        QCOMPARE(watch.openAtClose, std::optional(false));
    }

    // Closing the menu directly logs out the same way Exit does: status goes back to 0 and the
    // connection is closed.
    void closingTheMenuLogsOutToo()
    {
        LoggedIn desk;
        desk.menu.close();
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->status, 0);
        QVERIFY(!desk.program.dbconn.isOpen());
    }

    // While the password window is open the program holds mainrs, and returning to the menu clears
    // it. The window opens with an empty, editable box in password echo mode, and the focus is on
    // its cmdbutton[1].
    void passwordWindowOpensEmptyAndReturnsToTheMenu()
    {
        LoggedIn desk;
        frmpwchange* window = desk.openPasswordWindow();
        QVERIFY(window != nullptr);
        QCOMPARE(window->windowTitle(), QStringLiteral("Change Password"));
        QVERIFY(!desk.menu.isVisible());
        QVERIFY(window->txtlogin[0]->text().isEmpty());
        QCOMPARE(window->txtlogin[0]->echoMode(), QLineEdit::Password);
        QVERIFY(!window->txtlogin[0]->isReadOnly());
        QCOMPARE(window->focusWidget(), window->cmdbutton[1]);
        QVERIFY(desk.program.mainrs.has_value());

        // The QPointer turns null once the window is deleted. QTRY_VERIFY keeps processing events
        // until that happens, since the deletion need not occur during the click.
        const QPointer<frmpwchange> watched(window);
        QTest::mouseClick(window->cmdbutton[1], Qt::LeftButton);
        QVERIFY(desk.menu.isVisible());
        QVERIFY(!desk.program.mainrs.has_value());
        QTRY_VERIFY(watched.isNull());
        QCOMPARE(desk.messages(), QStringList());
    }

    // "blanks only" shows that three spaces count as blank. The three mismatch rows show that an
    // empty box on either side is reported as a mismatch, not as a blank. In "16 typed, 15 kept"
    // the sixteen letters are accepted, but update() verifies the stored hash against only the
    // first fifteen.
    void update_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("confirmed");
        QTest::addColumn<QString>("refusal"); // empty: stored, as far as the box takes it
        const QString blank = u"Data Error | exclamation | The password cannot be blank"_s;
        const QString differ =
            u"Data Error | exclamation | The two passwords you have entered do not match"_s;
        // clang-format off
        QTest::newRow("empty") << "" << "" << blank;
        QTest::newRow("blanks only") << "   " << "   " << blank;
        QTest::newRow("one typo") << "NewPass8" << "NewPasss8" << differ;
        QTest::newRow("not confirmed") << "NewPass8" << "" << differ;
        QTest::newRow("only confirmed") << "" << "NewPass8" << differ;
        QTest::newRow("letters and digits") << "NewPass8" << "NewPass8" << "";
        QTest::newRow("16 typed, 15 kept") << "abcdefghijklmnop" << "abcdefghijklmnop" << "";
        // clang-format on
    }

    void update()
    {
        QFETCH(QString, typed);
        QFETCH(QString, confirmed);
        QFETCH(QString, refusal);
        LoggedIn desk;
        // The stored hash is read before and after, so a refusal can be proven to have left it
        // untouched.
        const std::string before = desk.account(QStringLiteral("jsmith"))->hash;
        frmpwchange* window = desk.openPasswordWindow();
        QVERIFY(window != nullptr);
        QCOMPARE(window->lblconfirm->text(), QStringLiteral("Confirm Password"));
        QCOMPARE(window->txtconfirm->echoMode(), QLineEdit::Password);
        QVERIFY(window->txtconfirm->text().isEmpty());
        typeAndUpdate(*window, typed, confirmed);

        const std::string after = desk.account(QStringLiteral("jsmith"))->hash;
        if (!refusal.isEmpty()) {
            QCOMPARE(desk.messages(), QStringList{refusal});
            QCOMPARE(after, before);
            QVERIFY(window->isVisible());
            QVERIFY(window->lblinfo[1]->text().isEmpty());
            return;
        }
        QCOMPARE(desk.messages(), QStringList());
        QCOMPARE(window->lblinfo[1]->text(), QStringLiteral("Your password has been updated"));
        QCOMPARE(window->focusWidget(), window->cmdbutton[1]);
        // typed.left(15) matches what the box keeps; the old password "Secret1" must no longer
        // verify.
        QVERIFY(auth::verifyPassword(after, typed.left(15).toStdString()));
        QVERIFY(!auth::verifyPassword(after, "Secret1"));
        // Changing the password leaves the account logged in.
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->status, 1);
    }

    // A refusal after a success must not leave the success line standing.
    void refusalAfterAnUpdateClearsTheConfirmationLine()
    {
        LoggedIn desk;
        frmpwchange* window = desk.openPasswordWindow();
        QVERIFY(window != nullptr);
        // The first update succeeds and its hash is kept, so the refused second try can be shown
        // to have changed nothing.
        typeAndUpdate(*window, QStringLiteral("NewPass8"));
        const std::string stored = desk.account(QStringLiteral("jsmith"))->hash;
        typeAndUpdate(*window, QStringLiteral("Other9"), QStringLiteral("Othre9"));
        QCOMPARE(desk.messages(), QStringList{u"Data Error | exclamation | The two passwords you "
                                              "have entered do not match"_s});
        QVERIFY(window->lblinfo[1]->text().isEmpty());
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->hash, stored);
    }

    // The account is deleted after the window has opened, so the update finds no row. The result
    // is a Record Deleted message, the window stays open and no confirmation line appears.
    void updateAfterTheAccountWasDeleted()
    {
        LoggedIn desk;
        frmpwchange* window = desk.openPasswordWindow();
        QVERIFY(window != nullptr);
        desk.execute("DELETE FROM userinfo");
        typeAndUpdate(*window, QStringLiteral("NewPass8"));
        QCOMPARE(
            desk.messages(),
            QStringList{u"Record Deleted | exclamation | Another user deleted this record after "
                        "it was shown here, so your change has not been saved."_s});
        QVERIFY(window->isVisible());
        QVERIFY(window->lblinfo[1]->text().isEmpty());
    }

    // The account is deleted before the window can open. Opening is refused with a Database Error
    // whose details, read from the first shown message, name the account. No password window
    // appears and the menu stays visible.
    void passwordWindowForAMissingAccount()
    {
        LoggedIn desk;
        desk.execute("DELETE FROM userinfo");
        QVERIFY(desk.openPasswordWindow() == nullptr);
        QCOMPARE(desk.messages(), QStringList{u"Database Error | critical | The database could not "
                                              "carry out this command."_s});
        QCOMPARE(desk.desk.messages.shown().front().details,
                 QStringLiteral("The user account jsmith no longer exists"));
        QVERIFY(desk.menu.isVisible());
    }

    // The password is changed to Fresh5, then the test returns and exits, which logs out (status
    // 0) and closes the connection. openfromini reopens the connection for a new login window. The
    // old password is refused with one message, the new one is accepted, and the account is logged
    // in again.
    void newPasswordIsTheOneTheNextLogInTakes()
    {
        LoggedIn desk;
        frmpwchange* window = desk.openPasswordWindow();
        QVERIFY(window != nullptr);
        typeAndUpdate(*window, QStringLiteral("Fresh5"));
        QTest::mouseClick(window->cmdbutton[1], Qt::LeftButton);
        QTest::mouseClick(desk.menu.cmdbutton[kExit], Qt::LeftButton);
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->status, 0);

        desk.program.openfromini();
        client::frmlogin login(desk.program);
        login.show();
        QCoreApplication::processEvents();
        login.txtlogin[0]->setText(QStringLiteral("jsmith"));
        for (const QString& password : {QStringLiteral("Secret1"), QStringLiteral("Fresh5")}) {
            login.txtlogin[1]->setText(password);
            QTest::mouseClick(login.cmdbutton[0], Qt::LeftButton);
        }
        QCOMPARE(desk.messages(),
                 QStringList{u"User Error | information | The username or password was incorrect, "
                             "please contact the VTR administrator for assistance"_s});
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->status, 1);
    }

    // The callback receives the window the About click opens. aboutBox is true only for a
    // frmsplash that is not in splash mode, with Command1 visible and an empty Label3. Any other
    // window is closed so the click can return, and the menu must still be visible afterwards.
    void aboutShowsTheAboutBox()
    {
        LoggedIn desk;
        bool aboutBox = false;
        test::ModalAnswer answer([&aboutBox](QWidget& window) {
            auto* splash = qobject_cast<common::frmsplash*>(&window);
            aboutBox = splash != nullptr && !splash->ShowAsSplash() &&
                       splash->Command1->isVisible() && splash->Label3->text().isEmpty();
            if (splash != nullptr)
                splash->Command1->click();
            else
                window.close();
        });
        QTest::mouseClick(desk.menu.cmdbutton[kAbout], Qt::LeftButton);
        QVERIFY(answer.answered());
        QVERIFY(aboutBox);
        QVERIFY(desk.menu.isVisible());
    }
};

QTEST_MAIN(tst_frmmenu)
#include "tst_frmmenu.moc"
