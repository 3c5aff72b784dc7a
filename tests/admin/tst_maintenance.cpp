/*
 * Drives the administrator's menu and maintenance windows offscreen against a freshly installed
 * database and checks what they show, what they write and which messages they raise. MenuDesk
 * stands up the menu as start-up leaves it, and LockDesk opens one of the two lock lists over rows
 * it has just written. LockCase holds the SQL and texts that differ between the account list and
 * the record list, so each lock test runs once per kind. Changes made while a window is open come
 * either through the program's own connection or through test::runelsewhere on the database file,
 * and the tests check that later saves keep them.
 */
#include "adminfixture.h"

#include "admin/frmlogin.h"
#include "admin/frmmenu.h"
#include "admin/frmpwchange.h"
#include "admin/frmunlckrecord.h"
#include "admin/frmunlkuser.h"
#include "admin/frmusers.h"

#include "common/frmsplash.h"

#include "auth/password.h"
#include "schema/clock.h"
#include "schema/sessions.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <array>
#include <ctime>
#include <fstream>

using namespace Qt::StringLiterals;

using namespace vtr;
using namespace vtr::admin;
using test::AdminInstall;

namespace {

// The message recorded when an unlock finds the row locked again by another holder since it was
// shown; refreshAndChangesElsewhere expects it after the question.
const QString kChanged = QStringLiteral("Record Changed | exclamation | Another user changed this "
                                        "record after it was shown here, so your change has not "
                                        "been saved.");

// Returns the first visible top-level widget whose meta-object inherits className, or null.
// QObject::inherits compares full class names, so a caller must pass names such as
// "vtr::admin::frmusers", as the window table below does.
QWidget* visibleWindowOf(const char* className)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->inherits(className))
            return window;
    }
    return nullptr;
}

// Reads the stored administrator password hash, so a test can tell whether a save wrote a new one.
std::string adminHash(const db::Connection& c)
{
    return c.scalar("SELECT password FROM sysinfo").toText();
}

// The two lists of locks differ only in their rows and texts.
struct LockCase
{
    // Builds the lock list window over the given program; the window must be opened after the rows
    // exist, because the tests expect a plain list to show what was there when it opened.
    std::function<std::unique_ptr<LockList>(common::Program&)> open;
    // ?1 appears twice, so one bound number n gives both the row's key and its holder text; for
    // example, n = 2 writes login 'user2' or tracking_id 10002, each held by "holder 2".
    std::string lockRow;      // ? = n: a row locked by "holder n"
    // rowState joins these three columns with spaces; a locked row reads "1 text holder 1", and a
    // released one reads "0 text " with an empty holder that is still text.
    std::string stateOfRow;   // ? = n: lock column, type of holder column, holder
    std::string unlockRow;    // ? = n
    // This runs through the sqlcipher shell, which takes literal SQL, so n is filled in with
    // QString::arg rather than bound.
    QString lockRowElsewhere; // %1 = n, for the sqlcipher shell
    QString position;         // "%1 of %2" counter
    QString empty;
    QString question;
};

// Any name other than "accounts" gives the record list, so "records" lands in the second branch.
LockCase lockCase(const QString& name)
{
    if (name == QLatin1String("accounts"))
        return {
            [](common::Program& p) { return std::make_unique<frmunlkuser>(p); },
            "INSERT INTO userinfo (first_name, last_name, login, password, status, "
            "workstation) VALUES ('F', 'L', 'user' || ?1, 'x', 1, 'holder ' || ?1)",
            "SELECT status, typeof(workstation), workstation FROM userinfo WHERE login = "
            "'user' || ?",
            "UPDATE userinfo SET status = 0, workstation = '' WHERE login = 'user' || ?",
            QStringLiteral("UPDATE userinfo SET status = 1, workstation = 'holder %1' WHERE "
                           "login = 'user%1';"),
            QStringLiteral("Account %1 of %2"),
            QStringLiteral("There are no locked accounts"),
            QStringLiteral("Unlock User? | none | Are you sure you want to unlock this account? "
                           "If the accout is still is use any unsaved work will be lost")};
    return {
        [](common::Program& p) { return std::make_unique<frmunlckrecord>(p); },
        "INSERT INTO tracking (tracking_id, reference, designer, user, publication, "
        "noofimages, source_id, status, complete, editor, recstatus, recuser) VALUES (10000 + "
        "?1, 'REF-' || ?1, 'D', 'U', 'P', 1, 99999, 'Roughs', 0, 'E', 1, 'holder ' || ?1)",
        "SELECT recstatus, typeof(recuser), recuser FROM tracking WHERE tracking_id = 10000 + ?",
        "UPDATE tracking SET recstatus = 0, recuser = '' WHERE tracking_id = 10000 + ?",
        QStringLiteral("UPDATE tracking SET recstatus = 1, recuser = 'holder %1' WHERE "
                       "tracking_id = 10000 + %1;"),
        QStringLiteral("record %1 of %2"),
        QStringLiteral("There are no locked records"),
        QStringLiteral("Unlock Record? | none | Are you sure you want to unlock this record? If "
                       "the record is still in use any unsaved work will be lost")};
}

// Owns the install, the case's SQL and the open lock list; window is declared last, so it is
// destroyed before the install whose program it refers to.
struct LockDesk
{
    // Rows 1 to `locks` locked, the `free` rows after them not.
    LockDesk(const QString& kind, int locks, int free = 0) : lock(lockCase(kind))
    {
        // Keeps the file path so that changes made elsewhere and raw byte reads can target the
        // same database.
        database = install.installDatabase();
        // All locks + free rows are first written locked and the free ones are then released; with
        // LockDesk(kind, 1, 1), rows 1 and 2 exist but only row 1 is listed until row 2 is locked
        // elsewhere.
        for (int n = 1; n <= locks + free; ++n)
            install.program.dbconn.execute(lock.lockRow, {n});
        for (int n = locks + 1; n <= locks + free; ++n)
            install.program.dbconn.execute(lock.unlockRow, {n});
        // Opened only after the rows are written, so the list starts out showing them.
        window = lock.open(install.program);
        window->show();
    }
    QString state() const
    {
        // The button mask from test::buttonmask, a space, then the counter label. Going by the
        // expected values, the mask is "000001" for an empty list and "001111" on the first row of
        // several.
        return test::buttonmask(window->cmdbutton) + u" "_s + window->lblreccount->text();
    }
    QString rowState(int n) const
    {
        // Throws through at() if the row is missing, so n must be one of the rows the desk wrote.
        const auto rows = install.program.dbconn.query(lock.stateOfRow, {n});
        return QString::fromStdString(rows.at(0).at(0).toText() + " " + rows.at(0).at(1).toText() +
                                      " " + rows.at(0).at(2).toText());
    }

    AdminInstall install;
    LockCase lock;
    std::filesystem::path database;
    std::unique_ptr<LockList> window;
};

// Shared data function: every lock test runs once for the account list and once for the record
// list.
void addKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("accounts") << "accounts";
    QTest::newRow("records") << "records";
}

// The menu over an installed database, as the start-up leaves it.
struct MenuDesk
{
    // The menu deletes itself on close, and QPointer turns null when that happens, so tests can
    // check the menu after Exit or a failed repair without a dangling pointer.
    MenuDesk()
    {
        database = install.installDatabase();
        menu = new frmmenu(install.program);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->show();
    }
    // Closes whatever windows a test left open before the install goes away.
    ~MenuDesk() { common::unloadallforms(); }

    AdminInstall install;
    std::filesystem::path database;
    QPointer<frmmenu> menu;
};

} // namespace

class tst_maintenance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Clears any key taken from the environment, so the install's own test key is what opens
        // the database.
        qunsetenv("VTR_DB_KEY");
        // The windows show session times on the local clock.
        qputenv("TZ", "UTC");
        // With the zone set to UTC, stored UTC times print unchanged; a lastseen stored at 09:14
        // shows as 09:14.
        tzset();
    }

    void menuButtonsInOrder()
    {
        MenuDesk desk;
        QCOMPARE(desk.menu->windowTitle(), QStringLiteral("VTR - Administrator"));
        QStringList captions;
        // Buttons the menu leaves null are written as "-", so a gap shows up in the list at its
        // index; index 15 is expected to be such a gap.
        for (const QPushButton* button : desk.menu->cmdbutton)
            captions << (button ? button->text() : QStringLiteral("-"));
        QCOMPARE(captions, (QStringList{u"&User Maintenance"_s,
                                        u"&Source Maintenance"_s,
                                        u"&Agent Maintenance"_s,
                                        u"Target Ranges"_s,
                                        u"Designers"_s,
                                        u"Editors"_s,
                                        u"Graphic Types"_s,
                                        u"Passed to "_s,
                                        u"Publications"_s,
                                        u"Status"_s,
                                        u"Rights"_s,
                                        u"Usage"_s,
                                        u"Webtype"_s,
                                        u"Un&lock User"_s,
                                        u"Unlock &Tracking Record"_s,
                                        u"-"_s,
                                        u"Repair &Database"_s,
                                        u"Change &Password"_s,
                                        u"&About"_s,
                                        u"E&xit"_s}));
    }

    // A window button is either disabled or opens its window in place of the menu.
    void noButtonIsASilentNoOp()
    {
        MenuDesk desk;
        // Stops at 17 so that About (18), which opens a modal splash, and Exit (19), which closes
        // everything, are left out; Repair (16) is skipped because it reports by message box and
        // opens no window.
        for (std::size_t index = 0; index <= 17; ++index) {
            QPushButton* button = desk.menu->cmdbutton[index];
            if (button == nullptr || index == 16 || !button->isEnabled())
                continue;
            button->click();
            QVERIFY2(!desk.menu->isVisible(), qPrintable(button->text()));
            // The window that opened is taken to be any visible top level other than the menu.
            const auto windows = QApplication::topLevelWidgets();
            const auto opened = std::find_if(windows.begin(), windows.end(), [](QWidget* w) {
                return w->isVisible() && qobject_cast<frmmenu*>(w) == nullptr;
            });
            QVERIFY2(opened != windows.end(), qPrintable(button->text()));
            (*opened)->close();
            // Closing the opened window alone must bring the menu back.
            QVERIFY(desk.menu->isVisible());
        }
        // A button that silently failed to open its window would show up here as a recorded
        // message.
        QVERIFY(desk.install.messages().isEmpty());
    }

    void windowsHideTheMenuUntilTheirExit_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("users") << 0 << "vtr::admin::frmusers";
        QTest::newRow("unlock user") << 13 << "vtr::admin::frmunlkuser";
        QTest::newRow("unlock record") << 14 << "vtr::admin::frmunlckrecord";
        QTest::newRow("change password") << 17 << "vtr::admin::frmpwchange";
    }

    void windowsHideTheMenuUntilTheirExit()
    {
        QFETCH(int, button);
        QFETCH(QString, window);
        MenuDesk desk;
        desk.menu->cmdbutton[static_cast<std::size_t>(button)]->click();
        QVERIFY(!desk.menu->isVisible());
        QWidget* opened = visibleWindowOf(window.toLatin1().constData());
        QVERIFY(opened != nullptr);
        QVERIFY(desk.install.program.mainrs.has_value());
        const auto buttons = opened->findChildren<QPushButton*>();
        const auto found = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) {
            return b->text() == QLatin1String("E&xit");
        });
        QVERIFY(found != buttons.end());
        (*found)->click();
        QVERIFY(desk.menu->isVisible());
        QVERIFY(!opened->isVisible());
        QVERIFY(!desk.install.program.mainrs.has_value());
    }

    void exitClosesTheDatabaseAndEveryWindow()
    {
        MenuDesk desk;
        // Button 19 is Exit; afterwards the connection must be closed and no widget of any class
        // left visible, since every widget inherits QWidget.
        desk.menu->cmdbutton[19]->click();
        QVERIFY(!desk.install.program.dbconn.isOpen());
        QVERIFY(visibleWindowOf("QWidget") == nullptr);
    }

    void aboutIsTheSplashWithItsButtons()
    {
        MenuDesk desk;
        test::ModalScript script;
        // ModalScript runs this on the modal splash when it appears; pending() == 0 afterwards
        // shows that the step was used.
        script.then<common::frmsplash>([](common::frmsplash& about) {
            QVERIFY(!about.ShowAsSplash());
            QVERIFY(about.Command1->isVisible());
            about.Command1->click();
        });
        desk.menu->cmdbutton[18]->click();
        QCOMPARE(script.pending(), 0u);
        QVERIFY(desk.menu->isVisible());
    }

    void passwordChangeCountsFromTheNextLogin()
    {
        AdminInstall install;
        const auto file = install.installDatabase();
        const std::string before = adminHash(install.program.dbconn);
        frmpwchange window(install.program);
        window.show();
        QVERIFY(window.txtlogin[0]->text().isEmpty());
        QCOMPARE(window.txtlogin[0]->echoMode(), QLineEdit::Password);
        QCOMPARE(window.txtlogin[0]->maxLength(), 15);

        QCOMPARE(window.lblconfirm->text(), QStringLiteral("Confirm Password"));
        QCOMPARE(window.txtconfirm->echoMode(), QLineEdit::Password);
        QCOMPARE(window.txtconfirm->maxLength(), 15);

        const QString blank =
            u"Data Error | exclamation | The administrator password cannot be blank"_s;
        const QString differ =
            u"Data Error | exclamation | The two passwords you have entered do not match"_s;
        // Each row holds typed text, confirmation and expected refusal. Blanks and spaces alone
        // count as blank; a confirmation that differs in one letter, or is empty, counts as a
        // mismatch.
        const std::array<std::array<QString, 3>, 4> refused{
            {{u""_s, u""_s, blank},
             {u"   "_s, u"   "_s, blank},
             {u"N3w'pässword"_s, u"N3w'password"_s, differ},
             {u"N3w'pässword"_s, u""_s, differ}}};
        QStringList expected;
        // Refusals pile up in order, so the message list grows by one per attempt, while the hash,
        // the info label and the open window stay as they were.
        for (const auto& [typed, confirmed, refusal] : refused) {
            window.txtlogin[0]->setText(typed);
            window.txtconfirm->setText(confirmed);
            window.cmdbutton[0]->click();
            expected.append(refusal);
            QCOMPARE(install.messages(), expected);
            QCOMPARE(adminHash(install.program.dbconn), before);
            QVERIFY(window.lblinfo[1]->text().isEmpty());
            QVERIFY(window.isVisible());
        }

        // The desk's counters move while the window is open; the password still goes in.
        test::runelsewhere(file, u"UPDATE sysinfo SET nextitem = nextitem + 1;"_s);
        window.txtlogin[0]->setText(QStringLiteral("N3w'pässword"));
        window.txtconfirm->setText(QStringLiteral("N3w'pässword"));
        window.cmdbutton[0]->click();
        // A successful save adds no message; it reports through the info label instead.
        QCOMPARE(install.messages(), expected);
        QCOMPARE(window.lblinfo[1]->text(),
                 QStringLiteral("The administrator password has been updated"));
        window.cmdbutton[1]->click();
        QVERIFY(!install.program.mainrs.has_value());
        QCOMPARE(install.program.dbconn.scalar("SELECT nextitem FROM sysinfo"), db::Value(10001));

        test::ModalScript script;
        // The old password is tried first and is expected to fail with the incorrect-password
        // message; the new one then starts the program, so startok is set and the last message is
        // that refusal.
        script.then<frmlogin>([](frmlogin& login) {
            login.txtlogin[1]->setText(QString::fromStdString(test::kAdminPassword));
            login.cmdbutton[0]->click();
            login.txtlogin[1]->setText(QStringLiteral("N3w'pässword"));
            login.cmdbutton[0]->click();
        });
        showlogin(install.program);
        QCOMPARE(script.pending(), 0u);
        QVERIFY(install.program.startok);
        QCOMPARE(install.messages().last(),
                 QStringLiteral("Password Error | exclamation | You have entered an incorrect "
                                "password, please try again"));
    }

    void lockListsFollowThePosition_data() { addKinds(); }

    void lockListsFollowThePosition()
    {
        QFETCH(QString, kind);
        LockDesk empty(kind, 0);
        // An empty list shows only the last mask position set, plus the case's empty text.
        QCOMPARE(empty.state(), QStringLiteral("000001 ") + empty.lock.empty);
        QVERIFY(empty.window->cmdrefresh->isEnabled());
        QVERIFY(empty.window->txtbox[0]->text().isEmpty());

        LockDesk three(kind, 3);
        const QString of = three.lock.position;
        QStringList seen{three.state()};
        // Going by the counters expected: 3 steps forward (1 to 2), 4 jumps to the last (3), 1
        // steps back (2) and 0 returns to the first (1).
        for (std::size_t press : {3, 4, 1, 0}) {
            three.window->cmdbutton[press]->click();
            seen << three.state();
        }
        QCOMPARE(seen,
                 (QStringList{u"001111 "_s + of.arg(1).arg(3), u"111111 "_s + of.arg(2).arg(3),
                              u"111001 "_s + of.arg(3).arg(3), u"111111 "_s + of.arg(2).arg(3),
                              u"001111 "_s + of.arg(1).arg(3)}));
        // The holder column shows the lock's holder and cannot be edited.
        QCOMPARE(three.window->txtbox[3]->text(), QStringLiteral("holder 1"));
        QVERIFY(three.window->txtbox[3]->isReadOnly());
    }

    void lockListsFollowTheKeyOrder_data() { addKinds(); }

    // Rows written out of order, as a repaired file may hand them back, still list by key.
    void lockListsFollowTheKeyOrder()
    {
        QFETCH(QString, kind);
        LockDesk desk(kind, 0);
        // Rows are inserted 3, 1, 2 after the list opened empty, so the refresh must sort them by
        // key and not by insertion order.
        for (const int n : {3, 1, 2})
            desk.install.program.dbconn.execute(desk.lock.lockRow, {n});
        desk.window->cmdrefresh->click();
        QStringList holders{desk.window->txtbox[3]->text()};
        for (int press = 0; press < 2; ++press) {
            desk.window->cmdbutton[3]->click();
            holders << desk.window->txtbox[3]->text();
        }
        QCOMPARE(holders, (QStringList{u"holder 1"_s, u"holder 2"_s, u"holder 3"_s}));
    }

    void unlockAsksFirst_data() { addKinds(); }

    void unlockAsksFirst()
    {
        QFETCH(QString, kind);
        LockDesk desk(kind, 1);
        QCOMPARE(desk.state(), u"001001 "_s + desk.lock.position.arg(1).arg(1));

        // The scripted answer to the unlock question. After No, the row stays locked and the list
        // keeps its single entry.
        desk.install.desk.messages.answer(QMessageBox::No);
        desk.window->cmdbutton[2]->click();
        QCOMPARE(desk.rowState(1), QStringLiteral("1 text holder 1"));
        QCOMPARE(desk.state(), u"001001 "_s + desk.lock.position.arg(1).arg(1));

        desk.install.desk.messages.answer(QMessageBox::Yes);
        desk.window->cmdbutton[2]->click();
        // Both clicks asked the same question; only the Yes unlocked.
        QCOMPARE(desk.install.messages(), (QStringList{desk.lock.question, desk.lock.question}));
        QCOMPARE(desk.rowState(1), QStringLiteral("0 text ")); // the empty text, not null
        QCOMPARE(desk.state(), u"000001 "_s + desk.lock.empty);
    }

    void refreshAndChangesElsewhere_data() { addKinds(); }

    void refreshAndChangesElsewhere()
    {
        QFETCH(QString, kind);
        LockDesk desk(kind, 1, 1);
        // Row 2 is locked by another program, so the open list still shows one row until Refresh
        // reads it.
        test::runelsewhere(desk.database, desk.lock.lockRowElsewhere.arg(2));
        QCOMPARE(desk.state(), u"001001 "_s + desk.lock.position.arg(1).arg(1));
        desk.window->cmdrefresh->click();
        QCOMPARE(desk.state(), u"001111 "_s + desk.lock.position.arg(1).arg(2));

        // The shown lock is released and taken again elsewhere before the administrator acts.
        QString retaken = desk.lock.lockRowElsewhere.arg(1);
        // The same statement with the holder swapped makes row 1 locked again by a different
        // holder, who differs from the one the window shows.
        retaken.replace(QStringLiteral("'holder 1'"), QStringLiteral("'DESK-11'"));
        test::runelsewhere(desk.database, retaken);
        desk.install.desk.messages.answer(QMessageBox::Yes);
        desk.window->cmdbutton[2]->click();
        // The unlock compares against the holder shown and refuses with kChanged; the list is then
        // re-read, so it shows the new holder and both rows.
        QCOMPARE(desk.install.messages(), (QStringList{desk.lock.question, kChanged}));
        QCOMPARE(desk.rowState(1), QStringLiteral("1 text DESK-11"));
        QCOMPARE(desk.state(), u"001111 "_s + desk.lock.position.arg(1).arg(2));
        QCOMPARE(desk.window->txtbox[3]->text(), QStringLiteral("DESK-11"));
    }

    void lockListsShowTheSessionBehindEachMark_data() { addKinds(); }

    // Mark 1's program stopped answering at 09:14; mark 2's is live. Releasing mark 1 takes
    // the rows that told its session with it, and only those.
    void lockListsShowTheSessionBehindEachMark()
    {
        QFETCH(QString, kind);
        const bool accounts = kind == QStringLiteral("accounts");
        LockDesk desk(kind, 2);
        db::Connection& c = desk.install.program.dbconn;
        for (const int n : {1, 2}) {
            // Each holder n gets a session whose started time is 09:0n. Mark 1's lastseen is
            // frozen at 09:14, while mark 2's is now, so only mark 2 counts as responding.
            const std::int64_t session = schema::beginSession(
                c, {"user" + std::to_string(n), "WS-1" + std::to_string(n), n, "VTR Client"});
            c.execute("UPDATE sessions SET started = ?, lastseen = ? WHERE session_id = ?",
                      {"2026-12-01 09:0" + std::to_string(n) + ":00",
                       n == 1 ? std::string("2026-12-01 09:14:00") : schema::nowUtc(), session});
            // Record locks also tie the tracking row to its session, with the lock taken at 09:1n;
            // accounts are matched to sessions through login alone.
            if (!accounts)
                c.execute("INSERT INTO recordlocks VALUES (10000 + ?, ?, ?)",
                          {n, session, "2026-12-01 09:1" + std::to_string(n) + ":00"});
        }
        desk.window->cmdrefresh->click();
        const auto shown = [&desk] {
            QStringList texts;
            for (const QLineEdit* box : desk.window->txtsession)
                texts << box->text();
            return texts;
        };
        // The account list shows session start, last seen and state; the record list also shows
        // the workstation and the lock time first.
        const QStringList stale =
            accounts
                ? QStringList{u"01/12/2026 09:01"_s, u"01/12/2026 09:14"_s, u"not responding"_s}
                : QStringList{u"WS-11"_s, u"01/12/2026 09:11"_s, u"01/12/2026 09:14"_s,
                              u"not responding"_s};
        QCOMPARE(shown(), stale);
        desk.window->cmdbutton[3]->click();
        QCOMPARE(shown().last(), QStringLiteral("responding"));

        // Back to mark 1 before unlocking, so the stale one is released; afterwards only mark 2's
        // session or lock row may remain.
        desk.window->cmdbutton[0]->click();
        desk.install.desk.messages.answer(QMessageBox::Yes);
        desk.window->cmdbutton[2]->click();
        const std::string left =
            accounts ? "SELECT login FROM sessions" : "SELECT tracking_id FROM recordlocks";
        QCOMPARE(c.query(left),
                 (std::vector<db::Row>{{accounts ? db::Value("user2") : db::Value(10002)}}));
    }

    void repairRefusedWhileSomeoneIsLoggedIn()
    {
        MenuDesk desk;
        db::Connection& c = desk.install.program.dbconn;
        // Both accounts are marked logged in; only jsmith has a session row, so akhan's line can
        // give only the workstation.
        for (const char* login : {"jsmith", "akhan"})
            c.execute("INSERT INTO userinfo (first_name, last_name, login, password, status, "
                      "workstation) VALUES ('Jo', 'Smith', ?, 'x', 1, 'DESK-02')",
                      {login});
        // jsmith's program stopped answering; akhan's logged in before the file kept sessions.
        const std::int64_t session =
            schema::beginSession(c, {"jsmith", "DESK-02", 7, "VTR Client"});
        c.execute("UPDATE sessions SET started = '2026-12-01 09:02:00', lastseen = "
                  "'2026-12-01 09:02:00' WHERE session_id = ?",
                  {session});
        // The raw bytes are kept so the refusal can be shown to leave the file untouched, not just
        // its rows.
        const std::string before = test::readBytes(desk.database);
        desk.menu->cmdbutton[16]->click();
        QCOMPARE(desk.install.messages(),
                 QStringList{u"Compact error | critical | Unable to compact and repair the "
                             "database, there are still people logged in\n\n"
                             "jsmith on DESK-02 since 01/12/2026 09:02, not responding\n"
                             "akhan on DESK-02"_s});
        QCOMPARE(test::readBytes(desk.database), before);
        QVERIFY(desk.install.program.dbconn.isOpen());
        QVERIFY(desk.menu->isVisible());
    }

    // The compaction works in place: whatever lies beside the file is someone else's and stays.
    void repairOutcomes_data()
    {
        QTest::addColumn<QString>("beside"); // what lies at VTRcomp.mdb beforehand
        QTest::newRow("nothing") << "";
        QTest::newRow("a VTRcomp.mdb from an earlier version") << "stale file";
        QTest::newRow("a folder named VTRcomp.mdb") << "folder";
    }

    void repairOutcomes()
    {
        QFETCH(QString, beside);
        MenuDesk desk;
        db::Connection& c = desk.install.program.dbconn;
        // A locked record does not stop a repair; only logged-in accounts do.
        c.execute("INSERT INTO tracking (tracking_id, reference, designer, user, publication, "
                  "noofimages, source_id, status, complete, editor, recstatus, recuser) VALUES "
                  "(10000, 'REF-1', 'D', 'U', 'P', 1, 99999, 'Roughs', 0, 'E', 1, 'jsmith')");
        c.execute("INSERT INTO userinfo (first_name, last_name, login, password, status) VALUES "
                  "('Jo', 'Smith', 'jsmith', 'x', 0)");
        // The path beside the database that the test fills before the repair; the repair must
        // leave it exactly as found.
        const auto copy = desk.database.parent_path() / "VTRcomp.mdb";
        if (beside == QLatin1String("stale file")) {
            std::ofstream(copy) << "left over";
        } else if (beside == QLatin1String("folder")) {
            std::filesystem::create_directory(copy);
            std::ofstream(copy / "keep") << "x";
        }
        const QString everything = QStringLiteral(
            "SELECT (SELECT count(*) FROM tracking) || ' ' || (SELECT count(*) FROM userinfo) || "
            "' ' || (SELECT count(*) FROM trackingstatus) || ' ' || (SELECT count(*) FROM agent);");

        desk.menu->cmdbutton[16]->click();
        QCOMPARE(desk.install.messages(),
                 QStringList{u"Maintenance complete | information | Database maintenance "
                             "completed sucessfully"_s});
        QVERIFY(desk.menu->isVisible());
        QVERIFY(desk.install.program.dbconn.isOpen()); // opened again, work goes on
        QCOMPARE(desk.install.program.dbconn.scalar("SELECT recuser FROM tracking"),
                 db::Value("jsmith"));
        // Counted through a separate program on the file: one tracking row, one account, the
        // installed status rows and one agent.
        QCOMPARE(test::runelsewhere(desk.database, everything), QStringLiteral("1 1 8 1"));
        // Nothing is left beside the file when nothing was there; an existing file or folder
        // remains with its contents.
        QCOMPARE(std::filesystem::exists(copy), !beside.isEmpty());
        if (beside == QLatin1String("stale file"))
            QCOMPARE(test::readBytes(copy), std::string("left over"));
        if (beside == QLatin1String("folder"))
            QCOMPARE(test::readBytes(copy / "keep"), std::string("x"));
    }

    // A program that still has the file open (a client at its log-in window, here the
    // sqlcipher shell) sees the compacted file and its later writes are kept.
    void repairWithAnotherProgramOnTheFile()
    {
        MenuDesk desk;
        QProcess other;
        // A second program holds the file open across the repair and must keep working on it
        // afterwards.
        other.start(QStringLiteral("sqlcipher"), {QString::fromStdString(desk.database.string())});
        QVERIFY(other.waitForStarted());
        // The shell preamble is sent first, then a query whose answer "0" shows the shell is
        // reading the file.
        other.write((test::shellpreamble() + u"SELECT count(*) FROM designer;\n"_s).toUtf8());
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray("0"));

        desk.menu->cmdbutton[16]->click();
        QCOMPARE(desk.install.messages(),
                 QStringList{u"Maintenance complete | information | Database maintenance "
                             "completed sucessfully"_s});

        // Written after the repair through the shell's existing handle. The program's own
        // connection and a freshly opened one must both see it, and the shell must have reported
        // no error.
        other.write("INSERT INTO designer VALUES ('Kept After Repair');\n"
                    "SELECT count(*) FROM trackingstatus;\n");
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray("8"));
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.readAllStandardError(), QByteArray());
        QCOMPARE(desk.install.program.dbconn.scalar("SELECT designer FROM designer"),
                 db::Value("Kept After Repair"));
        const db::Connection fresh = db::Connection::open(desk.database, test::kTestKey);
        QCOMPARE(fresh.scalar("SELECT count(*) FROM designer"), db::Value(1));
    }

    void repairOfAVanishedFileFails()
    {
        MenuDesk desk;
        // Removing the file makes the repair fail. The program then reports the missing database
        // and shuts down, so startok ends false and the menu is gone or hidden.
        std::filesystem::remove(desk.database);
        desk.menu->cmdbutton[16]->click();
        QCOMPARE(desk.install.messages(),
                 (QStringList{u"Maintenance failed | exclamation | Database maintenance failed"_s,
                              u"Database is missing | exclamation | The system database cannot be "
                              "found at "_s +
                                  QString::fromStdString(desk.database.string()) +
                                  u". VTR administrator will now close"_s}));
        QVERIFY(!desk.install.program.startok);
        QVERIFY(desk.menu.isNull() || !desk.menu->isVisible());
    }
};

QTEST_MAIN(tst_maintenance)
#include "tst_maintenance.moc"
