/*
 * Qt Test cases for the user-account window, run against a freshly installed database. Desk
 * inserts the given logins, all with the hash of "pw" and one status, and then opens the window.
 * Its helpers read back the button mask, the record counter, one userinfo row and the account
 * count, so each test can compare the screen with what was stored. install.messages() keeps every
 * message shown in order, so tests check both which refusals appear and how many. Tests that write
 * to the tables directly rebuild the window before checking what it shows.
 */
#include "adminfixture.h"

#include "admin/frmusers.h"

#include "common/recordbar.h"

#include "auth/password.h"
#include "schema/clock.h"
#include "schema/sessions.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <array>
#include <ctime>

using namespace Qt::StringLiterals;

using namespace vtr;
using admin::frmusers;
using namespace common::recordbar;
using test::AdminInstall;

namespace {

// Each message is "title | icon | text", matching the entries collected by install.messages().
const QString kRequired =
    QStringLiteral("Data Error | exclamation | You have not completed all required fields");
const QString kUsed = QStringLiteral(
    "Data error | information | The login ID you have selected is already being used");
const QString kNotValid =
    QStringLiteral("Data error | information | The login ID you have selected is not valid, "
                   "please read the manual for more information");
// Shown when a row was changed by another connection after the window loaded it; the save is not
// made.
const QString kChanged = QStringLiteral("Record Changed | exclamation | Another user changed this "
                                        "record after it was shown here, so your change has not "
                                        "been saved.");
const QString kDiffer =
    QStringLiteral("Data Error | exclamation | The two passwords you have entered do not match");
// Base colours of the line edits: kGreen appears on fields that cannot be typed in, kYellow on
// editable ones, and kRed behind the label of a deactivated account.
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);

// A database with these accounts, all with the password "pw", and the window open on it.
struct Desk
{
    // Every account gets the same names, the hash of "pw" and the given status; the window is
    // built only after the inserts so it shows them.
    explicit Desk(const QStringList& logins, int status = 0)
    {
        database = install.installDatabase();
        for (const QString& login : logins)
            install.program.dbconn.execute(
                "INSERT INTO userinfo (first_name, last_name, login, password, status) VALUES "
                "('First', 'Last', ?, ?, ?)",
                {login.toStdString(), auth::hashPassword("pw"), status});
        window = std::make_unique<frmusers>(install.program);
        window->show();
    }

    QString mask() const { return test::buttonmask(window->cmdbutton); }
    QString counter() const { return window->lblreccount->text(); }
    // Columns come back as first_name, last_name, password, status, workstation, and tests index
    // them 0 to 4 in that order; an unknown login gives an empty Row.
    db::Row account(const QString& login) const
    {
        const auto rows = install.program.dbconn.query(
            "SELECT first_name, last_name, password, status, workstation FROM userinfo WHERE "
            "login = ?",
            {login.toStdString()});
        return rows.empty() ? db::Row{} : rows.front();
    }
    int count() const
    {
        return static_cast<int>(
            install.program.dbconn.scalar("SELECT count(*) FROM userinfo").toInt());
    }

    AdminInstall install;
    std::filesystem::path database;
    std::unique_ptr<frmusers> window;
};

// QPalette::Base is the colour behind a line edit's text, which the window switches between green
// and yellow.
QColor base(const QLineEdit* box)
{
    return box->palette().color(QPalette::Base);
}

} // namespace

class tst_frmusers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // TZ is set to UTC and tzset() reloads it, so the session times written as UTC show
        // unchanged on the local clock.
        qunsetenv("VTR_DB_KEY");
        // The window shows session times on the local clock.
        qputenv("TZ", "UTC");
        tzset();
    }

    void masksAndCountersFollowThePosition_data()
    {
        QTest::addColumn<int>("accounts");
        QTest::addColumn<QList<std::size_t>>("presses");
        // Each state is the ten-character mask and the counter joined by a space.
        QTest::addColumn<QStringList>("states"); // "mask counter", first before any press
        QTest::newRow("no users") << 0 << QList<std::size_t>{}
                                  << QStringList{u"1000000001 There are no users set up"_s};
        QTest::newRow("one user: Disable stays on")
            << 1 << QList<std::size_t>{} << QStringList{u"1000010011 User 1 of 1"_s};
        // From user 1: next, last, previous, first; the counter runs 1, 2, 3, 2, 1.
        QTest::newRow("three users, every move")
            << 3 << QList<std::size_t>{kNext, kLast, kPrevious, kFirst}
            << QStringList{u"1000011111 User 1 of 3"_s, u"1001111111 User 2 of 3"_s,
                           u"1001110011 User 3 of 3"_s, u"1001111111 User 2 of 3"_s,
                           u"1000011111 User 1 of 3"_s};
    }

    void masksAndCountersFollowThePosition()
    {
        QFETCH(int, accounts);
        QFETCH(QList<std::size_t>, presses);
        QFETCH(QStringList, states);
        QStringList logins;
        for (int i = 1; i <= accounts; ++i)
            logins << QStringLiteral("user%1").arg(i);
        Desk desk(logins);
        QStringList seen{desk.mask() + u" "_s + desk.counter()};
        for (const std::size_t index : presses) {
            desk.window->cmdbutton[index]->click();
            seen << desk.mask() + u" "_s + desk.counter();
        }
        QCOMPARE(seen, states);
        QCOMPARE(desk.window->lblstatus->text(),
                 accounts == 0 ? QString() : QStringLiteral("Active"));
        QVERIFY(desk.window->txtbox[0]->isReadOnly());
        // While browsing, the first-name box carries the not-editable green.
        QCOMPARE(base(desk.window->txtbox[1]), kGreen);
        QVERIFY(desk.window->txtbox[3]->text().isEmpty()); // a stored password is never shown
        QVERIFY(desk.install.messages().isEmpty());
    }

    // The order is the key's whatever way the engine chooses to read the table; an index that
    // reads the rows in stored order stands in for a file laid out afresh by a repair.
    void accountsComeInLoginOrder()
    {
        // The window is closed and destroyed first, so it is rebuilt below on the indexed table
        // with the new rows.
        Desk desk({});
        desk.window->close();
        desk.window.reset();
        // All three rows have status 0, so reading through this index gives no help with ordering;
        // only sorting by login does.
        desk.install.program.dbconn.execute("CREATE INDEX userinfo_status ON userinfo (status)");
        for (const char* login : {"zed", "amy", "Bob"})
            desk.install.program.dbconn.execute(
                "INSERT INTO userinfo (first_name, last_name, login, password, status) VALUES "
                "('First', 'Last', ?, 'x', 0)",
                {std::string(login)});
        desk.window = std::make_unique<frmusers>(desk.install.program);
        desk.window->show();
        QStringList seen{desk.window->txtbox[0]->text()};
        for (int i = 1; i < 3; ++i) {
            // Button 6 steps to the next account; "amy", "Bob", "zed" shows that capitals are
            // ignored in the order.
            desk.window->cmdbutton[6]->click();
            seen << desk.window->txtbox[0]->text();
        }
        QCOMPARE(seen, (QStringList{u"amy"_s, u"Bob"_s, u"zed"_s}));
    }

    void addValidatesInOrder_data()
    {
        // login, first name, last name, password, and its confirmation when not the same
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("letters and digits")
            << QStringList{u"smith2"_s, u"Ann"_s, u"Smith"_s, u"pw2"_s} << QStringList{};
        QTest::newRow("non-ASCII and apostrophe in names")
            << QStringList{u"zoe"_s, u"Zoë"_s, u"O'Brien"_s, u"pässwörd"_s} << QStringList{};
        QTest::newRow("login used, in another letter case")
            << QStringList{u"JSMITH"_s, u"Jo"_s, u"Smith"_s, u"pw"_s} << QStringList{kUsed};
        QTest::newRow("blank in login")
            << QStringList{u"j smith"_s, u"Jo"_s, u"Smith"_s, u"pw"_s} << QStringList{kNotValid};
        QTest::newRow("full stop")
            << QStringList{u"j.smith"_s, u"Jo"_s, u"Smith"_s, u"pw"_s} << QStringList{kNotValid};
        QTest::newRow("hyphen") << QStringList{u"j-smith"_s, u"Jo"_s, u"Smith"_s, u"pw"_s}
                                << QStringList{kNotValid};
        QTest::newRow("apostrophe")
            << QStringList{u"o'neil"_s, u"Jo"_s, u"Neil"_s, u"pw"_s} << QStringList{kNotValid};
        QTest::newRow("non-ASCII letter")
            << QStringList{u"josé"_s, u"Jo"_s, u"Sé"_s, u"pw"_s} << QStringList{kNotValid};
        QTest::newRow("blanks-only first name")
            << QStringList{u"ann"_s, u"   "_s, u"Smith"_s, u"pw"_s} << QStringList{kRequired};
        QTest::newRow("password required for a new account")
            << QStringList{u"ann"_s, u"Ann"_s, u"Smith"_s, u""_s} << QStringList{kRequired};
        // The same used login as above, now with an empty first name: the required-field message
        // wins, so that check runs first.
        QTest::newRow("required fields before the ID checks")
            << QStringList{u"JSMITH"_s, u""_s, u"Smith"_s, u"pw"_s} << QStringList{kRequired};
        QTest::newRow("blanks-only password")
            << QStringList{u"ann"_s, u"Ann"_s, u"Smith"_s, u"  "_s} << QStringList{kRequired};
        QTest::newRow("confirmation required")
            << QStringList{u"ann"_s, u"Ann"_s, u"Smith"_s, u"pw2"_s, u""_s}
            << QStringList{kRequired};
        QTest::newRow("one typo in the confirmation")
            << QStringList{u"ann"_s, u"Ann"_s, u"Smith"_s, u"pw2"_s, u"pw3"_s}
            << QStringList{kDiffer};
        // A used login plus a mismatched confirmation yields only kUsed, so the ID checks come
        // before the confirmation.
        QTest::newRow("ID checks before the confirmation")
            << QStringList{u"JSMITH"_s, u"Jo"_s, u"Smith"_s, u"pw2"_s, u"pw3"_s}
            << QStringList{kUsed};
    }

    void addValidatesInOrder()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, expected);
        // One existing account, "jsmith", for the in-use rows to collide with.
        Desk desk({u"jsmith"_s});
        desk.window->cmdbutton[0]->click();
        QCOMPARE(desk.mask(), QStringLiteral("0110000000"));
        QCOMPARE(desk.counter(), QStringLiteral("Adding new a user"));
        // Adding makes the password box yellow and shows a masked, yellow confirmation box.
        QCOMPARE(base(desk.window->txtbox[3]), kYellow);
        QCOMPARE(desk.window->lblconfirm->text(), QStringLiteral("Confirm Password"));
        QCOMPARE(desk.window->txtconfirm->echoMode(), QLineEdit::Password);
        QCOMPARE(base(desk.window->txtconfirm), kYellow);
        for (std::size_t i = 0; i < 4; ++i)
            desk.window->txtbox[i]->setText(typed[static_cast<qsizetype>(i)]);
        // value(4, typed[3]) falls back to the password when no confirmation was listed.
        desk.window->txtconfirm->setText(typed.value(4, typed[3]));
        desk.window->cmdbutton[1]->click();

        QCOMPARE(desk.install.messages(), expected);
        // After a refusal the window is still adding and only the original account is stored.
        if (!expected.isEmpty()) {
            QCOMPARE(desk.mask(), QStringLiteral("0110000000"));
            QCOMPARE(desk.count(), 1);
            return;
        }
        // After a save the window returns to account 1, which is jsmith, since every added login
        // sorts after it.
        QCOMPARE(desk.counter(), QStringLiteral("User 1 of 2")); // back on the first account
        QCOMPARE(desk.window->txtbox[0]->text(), QStringLiteral("jsmith"));
        const db::Row added = desk.account(typed[0]);
        QCOMPARE(QString::fromStdString(added.at(0).toText()), typed[1]);
        QCOMPARE(QString::fromStdString(added.at(1).toText()), typed[2]);
        // The password is stored as a hash that verifies against the typed text; the new account
        // has status 0 and no workstation.
        QVERIFY(auth::verifyPassword(added.at(2).toText(), typed[3].toStdString()));
        QCOMPARE(added.at(3), db::Value(0));
        QVERIFY(added.at(4).isNull());
    }

    void overlongTypingStopsAtFifteen()
    {
        Desk desk({});
        desk.window->cmdbutton[0]->click();
        // Seventeen characters go into each box and only fifteen land; password and confirmation
        // get the same fifteen, so they still match.
        for (std::size_t i = 0; i < 4; ++i)
            QTest::keyClicks(desk.window->txtbox[i], QStringLiteral("abcdefghijklmnopq"));
        QTest::keyClicks(desk.window->txtconfirm, QStringLiteral("abcdefghijklmnopq"));
        QCOMPARE(desk.window->txtbox[0]->text(), QStringLiteral("abcdefghijklmno"));
        desk.window->cmdbutton[1]->click();
        QCOMPARE(desk.install.messages(), QStringList{});
        QVERIFY(!desk.account(u"abcdefghijklmno"_s).empty());
    }

    void editKeepsThePasswordUnlessOneIsTyped()
    {
        Desk desk({u"jsmith"_s});
        const std::string stored = desk.account(u"jsmith"_s).at(2).toText();
        // Button 5 edits the shown account: login read-only and green, first name editable and
        // yellow, password box empty and masked.
        desk.window->cmdbutton[5]->click();
        QCOMPARE(desk.mask(), QStringLiteral("0110000000"));
        QVERIFY(desk.window->txtbox[0]->isReadOnly());
        QCOMPARE(base(desk.window->txtbox[0]), kGreen);
        QVERIFY(!desk.window->txtbox[1]->isReadOnly());
        QCOMPARE(base(desk.window->txtbox[1]), kYellow);
        QVERIFY(desk.window->txtbox[3]->text().isEmpty());
        QCOMPARE(desk.window->txtbox[3]->echoMode(), QLineEdit::Password);

        desk.window->txtbox[1]->setText(QStringLiteral("Jo"));
        desk.window->cmdbutton[1]->click();
        QCOMPARE(desk.install.messages(), QStringList{});
        QCOMPARE(desk.account(u"jsmith"_s).at(0), db::Value("Jo"));
        // A blank password during an edit keeps the stored hash unchanged.
        QCOMPARE(desk.account(u"jsmith"_s).at(2).toText(), stored);
        QCOMPARE(desk.counter(), QStringLiteral("User 1 of 1"));

        desk.window->cmdbutton[5]->click();
        // Each row is a password, its confirmation and the expected refusal. A blank password with
        // a filled confirmation is a mismatch, and two blanks-only entries get the blank-password
        // message.
        const std::array<std::array<QString, 3>, 3> refused{
            {{u"n3w"_s, u"n3x"_s, kDiffer},
             {u""_s, u"n3w"_s, kDiffer},
             {u"   "_s, u"   "_s, u"Data Error | exclamation | The password cannot be blank"_s}}};
        QStringList expected;
        for (const auto& [typed, confirmed, refusal] : refused) {
            desk.window->txtbox[3]->setText(typed);
            desk.window->txtconfirm->setText(confirmed);
            desk.window->cmdbutton[1]->click();
            // Messages accumulate, so the expected list grows by one per refusal; the window stays
            // editing and the hash is untouched each time.
            expected << refusal;
            QCOMPARE(desk.install.messages(), expected);
            QCOMPARE(desk.mask(), QStringLiteral("0110000000"));
            QCOMPARE(desk.account(u"jsmith"_s).at(2).toText(), stored);
        }
        // A matching pair is saved as a new hash and both boxes are cleared.
        desk.window->txtbox[3]->setText(QStringLiteral("n3w"));
        desk.window->txtconfirm->setText(QStringLiteral("n3w"));
        desk.window->cmdbutton[1]->click();
        QCOMPARE(desk.install.messages(), expected);
        QVERIFY(auth::verifyPassword(desk.account(u"jsmith"_s).at(2).toText(), "n3w"));
        QVERIFY(desk.window->txtbox[3]->text().isEmpty());
        QVERIFY(desk.window->txtconfirm->text().isEmpty());
    }

    void cancelLeavesNoNewRow_data()
    {
        QTest::addColumn<QStringList>("logins");
        QTest::addColumn<QString>("state");
        QTest::newRow("no users") << QStringList{} << "1000000001 There are no users set up";
        QTest::newRow("two users") << QStringList{u"a1"_s, u"b2"_s} << "1000011111 User 1 of 2";
    }

    void cancelLeavesNoNewRow()
    {
        QFETCH(QStringList, logins);
        QFETCH(QString, state);
        Desk desk(logins);
        desk.window->cmdbutton[0]->click();
        desk.window->txtbox[0]->setText(QStringLiteral("temp"));
        desk.window->cmdbutton[2]->click();
        // Cancel returns to the state before Add, whether or not any accounts existed, and the
        // typed login is never stored.
        QCOMPARE(desk.mask() + u" "_s + desk.counter(), state);
        QCOMPARE(desk.count(), logins.size());
        QVERIFY(desk.window->txtbox[0]->isReadOnly());
    }

    // Beside the status: where and since when an account is logged in, on a file that keeps
    // sessions; a mark without a session row still says where.
    void loggedInAccountsShowTheirSession()
    {
        Desk desk({u"akhan"_s});
        db::Connection& c = desk.install.program.dbconn;
        // akhan (status 0 from Desk) has no session. jsmith gets a live session started today at
        // 09:02. mbell is marked with a workstation but has no session row. zlee gets a session
        // whose last contact was one minute after its start.
        c.execute("INSERT INTO userinfo (first_name, last_name, login, password, status, "
                  "workstation) VALUES ('F', 'L', 'jsmith', 'x', 1, 'WS-12'), "
                  "('F', 'L', 'mbell', 'x', 1, 'WS-14'), ('F', 'L', 'zlee', 'x', 1, 'WS-13')");
        const std::int64_t live = schema::beginSession(c, {"jsmith", "WS-12", 1, "VTR Client"});
        // Keeps the first eleven characters of nowUtc(), the date and its space, and puts 09:02
        // after them, so the start falls on today and shows as a time only.
        c.execute("UPDATE sessions SET started = ? WHERE session_id = ?",
                  {schema::nowUtc().substr(0, 11) + "09:02:00", live});
        const std::int64_t dead = schema::beginSession(c, {"zlee", "WS-13", 2, "VTR Client"});
        c.execute("UPDATE sessions SET started = '2026-12-01 08:30:00', lastseen = "
                  "'2026-12-01 08:31:00' WHERE session_id = ?",
                  {dead});
        // Rebuilt so the window reads the rows and sessions written above.
        desk.window.reset();
        desk.window = std::make_unique<frmusers>(desk.install.program);
        desk.window->show();

        QStringList shown;
        for (int i = 0; i < 4; ++i) {
            // Accounts come in login order akhan, jsmith, mbell, zlee; a start on another day
            // shows its date, and the stale one is also marked not responding.
            shown << desk.window->lblstatus->text() + u" / "_s + desk.window->lblsession->text();
            desk.window->cmdbutton[6]->click();
        }
        QCOMPARE(shown, (QStringList{u"Active / "_s, u"Active / Logged in on WS-12 since 09:02"_s,
                                     u"Active / Logged in on WS-14"_s,
                                     u"Active / Logged in on WS-13 since 01/12/2026 08:30, not "
                                     "responding"_s}));
    }

    void disableAndEnable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("after");
        // Status 0 is shown as Active, 1 (logged in) also shows Active and is disabled to 2, and 2
        // is Deactivated and is enabled back to 0.
        QTest::newRow("active is disabled") << 0 << 2;
        QTest::newRow("logged in is disabled") << 1 << 2;
        QTest::newRow("disabled is enabled") << 2 << 0;
    }

    void disableAndEnable()
    {
        QFETCH(int, status);
        QFETCH(int, after);
        Desk desk({u"jsmith"_s}, status);
        // Checks the status label text, the Disable/Enable caption on button 8, and the label's
        // background colour.
        const auto shows = [&](const QString& label, const QString& button, const QColor& colour) {
            QCOMPARE(desk.window->lblstatus->text(), label);
            QCOMPARE(desk.window->cmdbutton[8]->text(), button);
            QCOMPARE(desk.window->lblstatus->palette().color(QPalette::Window), colour);
        };
        // An account that is not deactivated keeps the label on the window's ordinary button
        // colour.
        const QColor face = desk.window->palette().color(QPalette::Button);
        if (status == 2)
            shows(u"Deactivated"_s, u"Enable"_s, kRed);
        else
            shows(u"Active"_s, u"Disable"_s, face);

        desk.window->cmdbutton[8]->click();
        QCOMPARE(desk.account(u"jsmith"_s).at(3), db::Value(after));
        if (after == 2)
            shows(u"Deactivated"_s, u"Enable"_s, kRed);
        else
            shows(u"Active"_s, u"Disable"_s, face);
        QCOMPARE(desk.install.messages(), QStringList{});
    }

    // Another workstation (the sqlcipher shell) changes the shown account.
    void changedElsewhereIsNotOverwritten()
    {
        Desk desk({u"jsmith"_s});
        // Another connection marks jsmith logged in at another desk behind the window's back.
        test::runelsewhere(desk.database, u"UPDATE userinfo SET status = 1, workstation = "
                                          "'DESK-09' WHERE login = 'jsmith';"_s);
        // The first Disable is refused with kChanged and the stored status stays at the other
        // writer's 1; the second click works on the reloaded row and stores 2.
        desk.window->cmdbutton[8]->click();
        QCOMPARE(desk.install.messages(), QStringList{kChanged});
        QCOMPARE(desk.account(u"jsmith"_s).at(3), db::Value(1));
        desk.window->cmdbutton[8]->click(); // now on what is really there
        QCOMPARE(desk.account(u"jsmith"_s).at(3), db::Value(2));

        desk.window->cmdbutton[5]->click();
        desk.window->txtbox[1]->setText(QStringLiteral("Mine"));
        // The same clash during an edit: the save is refused, the window stays editing, and Cancel
        // shows the other writer's value.
        test::runelsewhere(desk.database,
                           u"UPDATE userinfo SET first_name = 'Theirs' WHERE login = 'jsmith';"_s);
        desk.window->cmdbutton[1]->click();
        QCOMPARE(desk.install.messages(), (QStringList{kChanged, kChanged}));
        QCOMPARE(desk.mask(), QStringLiteral("0110000000")); // still editing
        QCOMPARE(desk.account(u"jsmith"_s).at(0), db::Value("Theirs"));
        desk.window->cmdbutton[2]->click();
        QCOMPARE(desk.window->txtbox[1]->text(), QStringLiteral("Theirs"));
    }

    void closingWhileAddingIsRefused()
    {
        Desk desk({u"jsmith"_s});
        desk.window->cmdbutton[0]->click();
        QTest::keyClicks(desk.window->txtbox[0], QStringLiteral("Typed"));
        // Closing mid-add is refused with a message; the window stays open with the typed login,
        // and the record set is still held.
        desk.window->close();
        QCOMPARE(desk.install.messages(),
                 QStringList{u"Vantrel | information | Please save or cancel the record you are "
                             "working on before you close this window"_s});
        QVERIFY(desk.window->isVisible());
        QCOMPARE(desk.window->txtbox[0]->text(), QStringLiteral("Typed"));
        QVERIFY(desk.install.program.mainrs.has_value());
        // After Cancel the same close succeeds.
        desk.window->cmdbutton[2]->click();
        desk.window->close();
        QVERIFY(!desk.window->isVisible());
    }

    void exitReleasesTheRecordSet()
    {
        Desk desk({u"jsmith"_s});
        QVERIFY(desk.install.program.mainrs.has_value());
        // Button 9 exits: the window hides and program.mainrs is emptied.
        desk.window->cmdbutton[9]->click();
        QVERIFY(!desk.window->isVisible());
        QVERIFY(!desk.install.program.mainrs.has_value());
    }
};

QTEST_MAIN(tst_frmusers)
#include "tst_frmusers.moc"
