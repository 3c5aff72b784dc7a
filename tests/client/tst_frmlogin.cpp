/*
 * Tests the log-in dialog against the accounts seeded by Desk. Each test shows the window, types
 * into the two boxes through press, and checks the messages shown, the account's status and
 * workstation, the ini file lines and program.startok. Data rows cover how names are matched:
 * letter case, accents, apostrophes, percent signs and trailing blanks. They also cover refusals
 * for wrong passwords and for disabled or busy accounts, the four-press limit, prefill from the
 * ini file, and a computer name longer than its column. One test calls logintoaccount directly,
 * with a wrapped password check, to count hash verifications.
 */
#include "clientdesk.h"

#include "client/account.h"
#include "client/frmlogin.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace vtr;
using client::frmlogin;
using test::ClientDesk;

namespace {

// Each message reads title, icon and text joined by " | ", and is compared whole with
// desk.messages().
const QString kIncorrect = QStringLiteral(
    "User Error | information | The username or password was incorrect, please contact the VTR "
    "administrator for assistance");
const QString kAlreadyLoggedIn = QStringLiteral(
    "User Error | information | The user account is already logged in, please contact the VTR "
    "administrator for assistance");
const QString kDisabled = QStringLiteral("User Error | information | The user account is disabled, "
                                         "please contact the VTR administrator for assistance");
const QString kPasswordError = QStringLiteral("Password Error | critical | You have entered an "
                                              "incorrect password 4 times, VTR - Client will now "
                                              "close");
const QString kNoUsers = QStringLiteral(
    "No Users | exclamation | There are currently no users set up, please contact the VTR "
    "administrator, VTR - Client will now close");

// The accounts every test starts with.
struct Desk : ClientDesk
{
    // Accounts added without extra arguments take addUser's defaults. The accounts with status 2
    // and 7 are both expected to be refused as disabled.
    Desk()
    {
        addUser(QStringLiteral("jsmith"), QStringLiteral("Secret1"));
        addUser(QStringLiteral("o'brien"), QStringLiteral("Shamrock9"));
        addUser(QStringLiteral("100%"), QStringLiteral("Percent5"));
        addUser(QStringLiteral("fifteen"), QStringLiteral("abcdefghijklmnO"));
        addUser(QStringLiteral("zoë"), QStringLiteral("Umlaut6"));
        addUser(QStringLiteral("mpatel"), QStringLiteral("Disabled2"), 2);
        addUser(QStringLiteral("qwong"), QStringLiteral("Odd4"), 7);
        // Logged in at this very workstation, and still refused.
        addUser(QStringLiteral("lcarter"), QStringLiteral("Busy3"), 1, desk.computerName);
    }
};

// Shows the window and lets its activation run.
void open(frmlogin& window)
{
    window.show();
    QCoreApplication::processEvents();
}

// Clears each box before typing, so repeated presses never append to earlier text. Passing an
// empty string leaves that box empty.
void press(frmlogin& window, const QString& user, const QString& password)
{
    for (std::size_t i = 0; i < 2; ++i) {
        window.txtlogin[i]->clear();
        QTest::keyClicks(window.txtlogin[i], i == 0 ? user : password);
    }
    QTest::mouseClick(window.cmdbutton[0], Qt::LeftButton);
}

} // namespace

class tst_frmlogin : public QObject
{
    Q_OBJECT

private slots:
    void onePress_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("account"); // the login as stored
        QTest::addColumn<QString>("refusal"); // empty: logged in

        // An empty refusal marks a row that is expected to log in.
        const QString none;
        // clang-format off
        QTest::newRow("right password") << "jsmith" << "Secret1" << "jsmith" << none;
        QTest::newRow("name in other letter case") << "JSmith" << "Secret1" << "jsmith" << none;
        // ZOË matches zoë, so the case-insensitive name match reaches beyond A-Z, while zoe
        // without the accent does not match.
        QTest::newRow("letter beyond A-Z in capitals") << QStringLiteral("ZOË") << "Umlaut6" << QStringLiteral("zoë") << none;
        QTest::newRow("accent missing") << "zoe" << "Umlaut6" << QStringLiteral("zoë") << kIncorrect;
        QTest::newRow("apostrophe") << "o'brien" << "Shamrock9" << "o'brien" << none;
        QTest::newRow("percent sign") << "100%" << "Percent5" << "100%" << none;
        QTest::newRow("15 characters") << "fifteen" << "abcdefghijklmnO" << "fifteen" << none;
        // A percent sign and a trailing blank are both refused, so the name is compared literally:
        // it is neither treated as a pattern nor trimmed.
        QTest::newRow("wildcard matches nothing") << "j%" << "Secret1" << "jsmith" << kIncorrect;
        QTest::newRow("trailing blank") << "jsmith " << "Secret1" << "jsmith" << kIncorrect;
        QTest::newRow("unknown user") << "nobody" << "Secret1" << "jsmith" << kIncorrect;
        QTest::newRow("wrong password") << "jsmith" << "Secret2" << "jsmith" << kIncorrect;
        QTest::newRow("password in other case") << "jsmith" << "SECRET1" << "jsmith" << kIncorrect;
        // A wrong password on a disabled or logged-in account gets the same answer as an unknown
        // name, so an account's status shows only after its password matches.
        QTest::newRow("wrong password, disabled") << "mpatel" << "x" << "mpatel" << kIncorrect;
        QTest::newRow("wrong password, logged in") << "lcarter" << "x" << "lcarter" << kIncorrect;
        QTest::newRow("disabled") << "mpatel" << "Disabled2" << "mpatel" << kDisabled;
        QTest::newRow("unknown status") << "qwong" << "Odd4" << "qwong" << kDisabled;
        QTest::newRow("logged in") << "lcarter" << "Busy3" << "lcarter" << kAlreadyLoggedIn;
        // clang-format on
    }

    void onePress()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, account);
        QFETCH(QString, refusal);
        Desk desk;
        // The status is saved before the press, so a refusal can be checked to leave it unchanged.
        const auto before = desk.account(account);
        frmlogin window(desk.program);
        open(window);
        press(window, user, password);

        QVERIFY(desk.program.startok);
        // On success the account takes status 1 at DESK-07, the desk's workstation name. The ini
        // file and currentuser get the name as typed, so the row "JSmith" writes JSmith.
        if (refusal.isEmpty()) {
            QCOMPARE(desk.messages(), QStringList());
            QCOMPARE(window.result(), int(QDialog::Accepted));
            QVERIFY(!window.isVisible());
            QCOMPARE(desk.account(account)->status, 1);
            QCOMPARE(desk.account(account)->workstation, QStringLiteral("DESK-07"));
            QCOMPARE(desk.iniLines(), QStringList({desk.database(), user, QString()}));
            QCOMPARE(desk.program.currentuser, user);
            return;
        }
        QCOMPARE(desk.messages(), QStringList{refusal});
        QVERIFY(window.isVisible());
        QCOMPARE(desk.account(account)->status, before->status);
        // A refusal leaves the ini file with only the database line and an empty last line.
        QCOMPARE(desk.iniLines(), QStringList({desk.database(), QString()}));
        QVERIFY(desk.program.currentuser.isEmpty());
        QCOMPARE(window.txtlogin[0]->text(), user);
        // Only the "username or password" answer asks for the password again.
        QCOMPARE(window.txtlogin[1]->text(), refusal == kIncorrect ? QString() : password);
        if (refusal == kIncorrect)
            QCOMPARE(window.focusWidget(), window.txtlogin[1]);
    }

    // A name nobody has costs one hash check, as a wrong password does, so timing does not tell
    // which names exist: always exactly one check, against the stand-in hash when no account.
    void everyLoginRunsOneHashCheck_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("known");
        QTest::addColumn<client::LoginOutcome>("outcome");

        using client::LoginOutcome;
        // clang-format off
        QTest::newRow("unknown user") << "nobody" << "Secret1" << false << LoginOutcome::Incorrect;
        QTest::newRow("unknown, apostrophe") << "o'" << "Secret1" << false << LoginOutcome::Incorrect;
        QTest::newRow("wrong password") << "jsmith" << "Secret2" << true << LoginOutcome::Incorrect;
        QTest::newRow("right password") << "jsmith" << "Secret1" << true << LoginOutcome::LoggedIn;
        QTest::newRow("disabled") << "mpatel" << "Disabled2" << true << LoginOutcome::Disabled;
        // clang-format on
    }

    void everyLoginRunsOneHashCheck()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, known);
        QFETCH(client::LoginOutcome, outcome);
        Desk desk;
        const db::Recordset accounts =
            db::Recordset::open(desk.program.dbconn, "SELECT * FROM userinfo");
        std::vector<std::string> checked;
        // Wraps verifyPassword so each hash it receives is recorded, letting the test count the
        // checks and see which hash was used.
        const auto check = [&checked](std::string_view hash, std::string_view typed) {
            checked.emplace_back(hash);
            return auth::verifyPassword(hash, typed);
        };
        QCOMPARE(client::logintoaccount(desk.program.dbconn, accounts, user, password,
                                        QStringLiteral("DESK-07"), check)
                     .outcome,
                 outcome);
        // Exactly one check runs for every outcome. Its hash equals kNoAccountHash exactly when no
        // account has that name.
        QCOMPARE(checked.size(), std::size_t(1));
        QCOMPARE(checked.front() == auth::kNoAccountHash, !known);
        QVERIFY(checked.front().starts_with("$argon2id$"));
    }

    void fourthCountedPressEndsTheProgram_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal");
        // clang-format off
        QTest::newRow("wrong password") << "jsmith" << "Secret2" << kIncorrect;
        QTest::newRow("unknown user") << "nobody" << "Secret1" << kIncorrect;
        QTest::newRow("disabled account") << "mpatel" << "Disabled2" << kDisabled;
        // clang-format on
    }

    void fourthCountedPressEndsTheProgram()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        Desk desk;
        frmlogin window(desk.program);
        open(window);
        // A box left empty is no attempt.
        for (int i = 0; i < 5; ++i) {
            press(window, QStringLiteral("jsmith"), QString());
            press(window, QString(), QStringLiteral("Secret1"));
        }
        QCOMPARE(desk.messages(), QStringList());
        for (int i = 0; i < 3; ++i)
            press(window, user, password);
        // After three counted failures the window is still open. The fourth press counts even
        // though its password is right, and it ends the program.
        QVERIFY(window.isVisible());
        press(window, QStringLiteral("jsmith"), QStringLiteral("Secret1"));

        QCOMPARE(desk.messages(), QStringList({refusal, refusal, refusal, kPasswordError}));
        QVERIFY(!desk.program.startok);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Rejected));
        // Status 0 shows that the correct fourth password did not log the account in.
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->status, 0);
        QCOMPARE(desk.iniLines(), QStringList({desk.database(), QString()}));
    }

    void prefill_data()
    {
        QTest::addColumn<QStringList>("tail"); // the file's lines after the database path
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("last login") << QStringList{u"jsmith"_s} << "jsmith";
        // Blanks around the saved name are trimmed. A blank or missing line leaves the box empty
        // with focus on it, and otherwise focus goes to the password box.
        QTest::newRow("blanks around it") << QStringList{u"  O'Brien  "_s} << "O'Brien";
        QTest::newRow("one line only") << QStringList{} << "";
        QTest::newRow("blank second line") << QStringList{u"   "_s} << "";
        // clang-format on
    }

    void prefill()
    {
        QFETCH(QStringList, tail);
        QFETCH(QString, shown);
        Desk desk;
        desk.writeIni(QStringList{desk.database()} + tail);
        frmlogin window(desk.program);
        open(window);
        // Waiting for activation makes the focus check meaningful.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QCOMPARE(desk.messages(), QStringList());
        QCOMPARE(desk.program.dbpath, desk.database());
        QCOMPARE(window.txtlogin[0]->text(), shown);
        QCOMPARE(QApplication::focusWidget(), window.txtlogin[shown.isEmpty() ? 0 : 1]);
        // Both boxes open editable and the password masked and empty.
        QVERIFY(!window.txtlogin[0]->isReadOnly() && !window.txtlogin[1]->isReadOnly());
        QVERIFY(window.txtlogin[1]->text().isEmpty());
        QCOMPARE(window.txtlogin[1]->echoMode(), QLineEdit::Password);
    }

    void noUsersEndsTheProgram()
    {
        // A plain ClientDesk has no accounts, so the window refuses as soon as it opens.
        ClientDesk desk;
        frmlogin window(desk.program);
        open(window);
        QCOMPARE(desk.messages(), QStringList{kNoUsers});
        QVERIFY(!desk.program.startok);
        QVERIFY(!window.isVisible());
    }

    void cancelWritesNothing()
    {
        Desk desk;
        frmlogin window(desk.program);
        open(window);
        window.txtlogin[0]->setText(QStringLiteral("jsmith"));
        window.txtlogin[1]->setText(QStringLiteral("Secret1"));
        // The second button cancels. Nothing is written, and the account keeps status 0.
        QTest::mouseClick(window.cmdbutton[1], Qt::LeftButton);
        QVERIFY(!desk.program.startok);
        QVERIFY(!window.isVisible());
        QCOMPARE(desk.messages(), QStringList());
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->status, 0);
        QCOMPARE(desk.iniLines(), QStringList({desk.database(), QString()}));
    }

    void accountChangedWhileTheWindowIsOpen_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        // clang-format off
        QTest::newRow("disabled") << "UPDATE userinfo SET status = 2 WHERE login = 'jsmith'"
                                  << kDisabled;
        QTest::newRow("deleted") << "DELETE FROM userinfo WHERE login = 'jsmith'" << kIncorrect;
        // clang-format on
    }

    void accountChangedWhileTheWindowIsOpen()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        Desk desk;
        frmlogin window(desk.program);
        open(window);
        // The change lands after the window has opened, so the account must be read at the press,
        // not when the window is shown.
        desk.execute(change.toStdString());
        press(window, QStringLiteral("jsmith"), QStringLiteral("Secret1"));
        QCOMPARE(desk.messages(), QStringList{refusal});
        QVERIFY(window.isVisible());
    }

    void longComputerNameIsCutToTheColumn()
    {
        Desk desk;
        // Only the first 25 characters are stored, which cuts the name just after "workstation-".
        desk.desk.computerName = QStringLiteral("picture-desk-workstation-0042.example.org");
        frmlogin window(desk.program);
        open(window);
        press(window, QStringLiteral("jsmith"), QStringLiteral("Secret1"));
        QCOMPARE(desk.messages(), QStringList());
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->workstation,
                 QStringLiteral("picture-desk-workstation-"));
    }
};

QTEST_MAIN(tst_frmlogin)
#include "tst_frmlogin.moc"
