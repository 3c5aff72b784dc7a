/*
 * Qt tests of the administrator's start. They cover first runs that end without a database,
 * creating a database and checking its exact content from another process, a database whose system
 * information was never saved, the event loop ending only through the menu, counting log-in
 * attempts, and the upgrade offer. Each test builds an AdminInstall, queues answers on its
 * scripted desktop and the modal windows in a ModalScript, then runs startup or one step. It then
 * checks the messages, the files, the connection and the windows left open.
 */
#include "adminfixture.h"
#include "support/files.h"

#include "admin/administrator.h"
#include "admin/frmlogin.h"
#include "admin/frmmenu.h"
#include "admin/frmsysdefaults.h"
#include "admin/frmusers.h"

#include "common/frmfirstrun.h"
#include "common/startup.h"

#include "schema/createdatabase.h"
#include "schema/defaults.h"
#include "schema/upgrade.h"

#include "auth/password.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <array>
#include <fstream>

using namespace Qt::StringLiterals;

using namespace vtr;
using namespace vtr::admin;
using common::frmfirstrun;
using test::AdminInstall;
using test::ModalScript;

using vtr::test::qpath;

namespace {

// The licence window is the first modal of a first run; it is answered Yes or No.
void agree(ModalScript& script, bool yes)
{
    script.then<frmfirstrun>(
        [yes](frmfirstrun& window) { (yes ? window.cmdEULAYes : window.cmdEULANo)->click(); });
}

bool anyWindowVisible()
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](const QWidget* window) { return window->isVisible(); });
}

// The first visible menu window, or null when there is none.
frmmenu* openMenu()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<frmmenu*>(window); menu != nullptr && menu->isVisible())
            return menu;
    }
    return nullptr;
}

// Fifteen characters, with an apostrophe and a space. Typing one more leaves the field at 15,
// which the defaults test checks.
const QString kFifteen = QStringLiteral("Ab3'e xyz-Q9876"); // 15 characters
const QString kQuestion =
    QStringLiteral("Create New Database | none | Would you like to create a new database?");
const QString kWrong = QStringLiteral(
    "Password Error | exclamation | You have entered an incorrect password, please try again");
// The message shown after the fourth counted attempt.
const QString kFourTimes = QStringLiteral("Password Error | critical | You have entered an "
                                          "incorrect password 4 times, VTR - Administrator will "
                                          "now close");

// Every row of the new database, as the sqlcipher shell prints it.
const QString kDefaultContent = QStringLiteral(
    "10000|70000|80000\n"
    "999999|No Agent|No Address|NULL|NULL|No County|NoPostcode|No Contact|NULL|0|NULL|NULL|NULL|"
    "No Email|NULL|NULL|NULL\n"
    "99999|Dummy Source|No Address|NULL|NULL|No County|NoPostcode|0|NULL|NULL|NULL|No Email|"
    "NULL|999999|NULL|NULL|Unknown|Target Unknown\n"
    "Unknown\nTarget Unknown\n"
    "Ordered/Comissioned\nAwaiting Return\nRoughs\nFinal Artwork\nHeld In House\nImages In\n"
    "Images Returned\nCancelled\n"
    "UK & Commonwealth (excl. Canada)\nUK Eire & Commonwealth(excl.Canada)\nWorld\n"
    "World (sb - UK And Commonwealth)\nUK only\n"
    "Unknown\nUnknown\nUnknown\n"
    "0");

// ".nullvalue NULL" prints nulls the way kDefaultContent spells them, and ORDER BY rowid fixes the
// order of the lookup rows. The last select adds the rows of tables that must start empty, so it
// must print 0.
const QString kContentQuery = QStringLiteral(
    ".nullvalue NULL\n"
    "SELECT nextitem, nextsource, nextagent FROM sysinfo;\n"
    "SELECT * FROM agent;\nSELECT * FROM source;\n"
    "SELECT * FROM graphictype ORDER BY rowid;\nSELECT * FROM targetranges ORDER BY rowid;\n"
    "SELECT * FROM trackingstatus ORDER BY rowid;\nSELECT * FROM rights ORDER BY rowid;\n"
    "SELECT * FROM usages;\nSELECT * FROM webtype;\nSELECT * FROM passed;\n"
    "SELECT (SELECT count(*) FROM designer) + (SELECT count(*) FROM editor) + (SELECT count(*) "
    "FROM publication) + (SELECT count(*) FROM userinfo) + (SELECT count(*) FROM notes) + "
    "(SELECT count(*) FROM tracking) + (SELECT count(*) FROM sodrpt);");

} // namespace

class tst_adminstart : public QObject
{
    Q_OBJECT

private slots:
    // No key from the environment reaches these runs.
    void initTestCase() { qunsetenv("VTR_DB_KEY"); }

    // `answer` is the reply to the create question, empty when it is never asked. `chosen` picks
    // how the following file or folder dialog is answered. `expected` lists the messages after the
    // question.
    void firstRunThatGivesUp_data()
    {
        QTest::addColumn<bool>("agrees");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("expected");
        const QString cannot = QStringLiteral(
            "Fatal Error | critical | Unable to create the database, please check there is enough "
            "space and that you have permissions to create files and folders in this location, "
            "the application will now close!");
        // Refusing the agreement ends before the question, so there are no messages.
        QTest::newRow("agreement refused: no question") << false << ""
                                                        << "" << QStringList{};
        QTest::newRow("locate, dialog cancelled")
            << true << "no"
            << "cancel"
            << QStringList{u"No Database | exclamation | The Vantrel database was not found, the "
                           "VTR - Administrator will now close"_s};
        // A real database under a lower-case name, which the exact file name check rejects.
        QTest::newRow("locate, vtr.mdb in another case")
            << true << "no"
            << "vtr.mdb"
            << QStringList{u"Corrupt Database | exclamation | The Vantrel database cannot open, "
                           "the VTR - Administrator will now close\n{place}/vtr.mdb is not a file "
                           "named exactly VTR.mdb."_s};
        QTest::newRow("create, browser cancelled")
            << true << "yes"
            << "cancel" << QStringList{u"No Database | exclamation | The Vantrel will now close"_s};
        // A place where no folder can be made.
        QTest::newRow("create where no folder can be made") << true << "yes"
                                                            << "/proc" << QStringList{cannot};
        // A file already holding the name blocks the folder.
        QTest::newRow("create where \"Vantrel\" is a file")
            << true << "yes"
            << "Vantrel file" << QStringList{cannot};
        // The existing file must come through byte for byte.
        QTest::newRow("create over an existing database")
            << true << "yes"
            << "existing"
            << QStringList{u"Fatal Error | critical | There is already a Vantrel database at "
                           "{place}/Vantrel/VTR.mdb. To use it, answer No to the question and "
                           "locate it; the application will now close!"_s};
    }

    void firstRunThatGivesUp()
    {
        QFETCH(bool, agrees);
        QFETCH(QString, answer);
        QFETCH(QString, chosen);
        QFETCH(QStringList, expected);
        AdminInstall install;
        const test::TempDir place;
        ModalScript script;
        agree(script, agrees);
        if (!answer.isEmpty())
            install.desk.messages.answer(answer == "yes"_L1 ? QMessageBox::Yes : QMessageBox::No);
        std::string before;
        // After No, the program asks for a file, which is cancelled. After Yes, it asks for a
        // folder, which is answered with nothing.
        if (chosen == "cancel"_L1 && answer == "no"_L1) {
            install.desk.files.cancel();
        } else if (chosen == "cancel"_L1) {
            install.desk.files.chooseFolder(std::nullopt);
        } else if (chosen == "vtr.mdb"_L1) {
            const auto file = schema::createdatabase(place.path(), test::kTestKey);
            std::filesystem::rename(file, place.path() / "vtr.mdb");
            install.desk.files.choose(qpath(place.path() / "vtr.mdb"));
        } else if (chosen == "/proc"_L1) {
            install.desk.files.chooseFolder(chosen);
        } else if (chosen == "Vantrel file"_L1) {
            std::ofstream(place.path() / "Vantrel") << "not a folder";
            install.desk.files.chooseFolder(qpath(place.path()));
        } else if (chosen == "existing"_L1) {
            std::filesystem::create_directory(place.path() / "Vantrel");
            schema::createdatabase(place.path() / "Vantrel", test::kTestKey);
            // The bytes before the start, compared at the end.
            before = test::readBytes(place.path() / "Vantrel" / "VTR.mdb");
            install.desk.files.chooseFolder(qpath(place.path()));
        }

        // Each of these paths must end the start and use up every queued modal step.
        QVERIFY(!common::startup(install.program, administratorsteps()));
        QCOMPARE(script.pending(), 0u);
        expected.replaceInStrings(QStringLiteral("{place}"), qpath(place.path()));
        // The question is expected first whenever it was answered.
        if (!answer.isEmpty())
            expected.prepend(kQuestion);
        QCOMPARE(install.messages(), expected);
        // A start that gives up leaves no initialisation file, no open connection and no visible
        // window.
        QVERIFY(!std::filesystem::exists(install.ini()));
        QVERIFY(!install.program.dbconn.isOpen());
        QVERIFY(!anyWindowVisible());
        if (!before.empty())
            QCOMPARE(test::readBytes(place.path() / "Vantrel" / "VTR.mdb"), before);
    }

    void newDatabaseHoldsExactlyTheDefaults_data()
    {
        QTest::addColumn<bool>("folderThere");
        QTest::newRow("new folder") << false;
        QTest::newRow("\"Vantrel\" folder there already") << true;
    }

    void newDatabaseHoldsExactlyTheDefaults()
    {
        QFETCH(bool, folderThere);
        AdminInstall install;
        const test::TempDir place;
        if (folderThere)
            std::filesystem::create_directory(place.path() / "Vantrel");
        install.desk.messages.answer(QMessageBox::Yes);
        install.desk.files.chooseFolder(qpath(place.path()));
        ModalScript script;
        agree(script, true);
        // The password and confirmation fields hide their text, and button 1 stays disabled until
        // button 0 has accepted a password.
        script.then<frmsysdefaults>([&](frmsysdefaults& window) {
            QCOMPARE(window.txtinfo->echoMode(), QLineEdit::Password);
            QCOMPARE(window.lblconfirm->text(), QStringLiteral("Confirm Password"));
            QCOMPARE(window.txtconfirm->echoMode(), QLineEdit::Password);
            QVERIFY(!window.cmdbutton[1]->isEnabled());
            const QString blank = QStringLiteral("No Administrator Password Name | exclamation | "
                                                 "You have not entered an administrator password");
            const QString differ = QStringLiteral(
                "Data Error | exclamation | The two passwords you have entered do not match");
            // Each row holds the typed password, the confirmation and the refusal. Only spaces
            // counts as blank; a confirmation one character short, or empty, differs.
            const std::array<std::array<QString, 3>, 4> refused{
                {{u""_s, u""_s, blank},
                 {u"   "_s, u"   "_s, blank},
                 {kFifteen, kFifteen.chopped(1), differ},
                 {kFifteen, u""_s, differ}}};
            for (const auto& [typed, confirmed, refusal] : refused) {
                window.txtinfo->setText(typed);
                window.txtconfirm->setText(confirmed);
                window.cmdbutton[0]->click();
                QCOMPARE(install.messages().last(), refusal);
                // After a refusal, focus goes back to the password and the window stays editable
                // with button 1 still disabled.
                QCOMPARE(window.focusWidget(), window.txtinfo);
                QVERIFY(!window.txtinfo->isReadOnly());
                QVERIFY(window.cmdbutton[0]->isEnabled());
                QVERIFY(!window.cmdbutton[1]->isEnabled());
            }
            window.txtinfo->clear();
            // Sixteen keys are typed but the field keeps fifteen characters. The confirmation gets
            // the same sixteen keys, so the two match.
            QTest::keyClicks(window.txtinfo, kFifteen + QStringLiteral("X"));
            QCOMPARE(window.txtinfo->text(), kFifteen);
            QTest::keyClicks(window.txtconfirm, kFifteen + QStringLiteral("X"));
            window.cmdbutton[0]->click();
            // Once accepted, the password is locked and only button 1 remains enabled.
            QVERIFY(window.txtinfo->isReadOnly());
            QVERIFY(!window.cmdbutton[0]->isEnabled());
            QVERIFY(window.cmdbutton[1]->isEnabled());
            window.cmdbutton[1]->click();
        });
        // Logs in with the password just set.
        script.then<frmlogin>([](frmlogin& window) {
            window.txtlogin[1]->setText(kFifteen);
            window.cmdbutton[0]->click();
        });

        QVERIFY(common::startup(install.program, administratorsteps()));
        QCOMPARE(script.pending(), 0u);
        // The question and the four refusals.
        QCOMPARE(install.messages().size(), 5);
        QVERIFY(openMenu() != nullptr);
        QCOMPARE(install.desk.files.folderRequests(),
                 std::vector<QString>{QStringLiteral(
                     "Please select where you would like to create the Vantrel database")});
        const auto file = place.path() / "Vantrel" / "VTR.mdb";
        // The initialisation file holds the new database's path ending in CR LF.
        QCOMPARE(test::readBytes(install.ini()), file.string() + "\r\n");

        // A separate sqlcipher process reads the file with the key and page size from the preamble
        // and sees only the defaults.
        QCOMPARE(test::runelsewhere(file, kContentQuery), kDefaultContent);
        const db::Connection c = db::Connection::open(file, test::kTestKey, db::OpenMode::ReadOnly);
        const auto sysinfo = c.query("SELECT password, startofdayrun FROM sysinfo");
        // The stored password is a hash that verifies against the one typed.
        QVERIFY(auth::verifyPassword(sysinfo[0][0].toText(), kFifteen.toStdString()));
        // Only the date part is compared, so the time of day the start ran does not matter.
        QCOMPARE(sysinfo[0][1].toText().substr(0, 10), schema::currentDateTime().substr(0, 10));
        // Closes the windows the start left open so later tests start clean.
        common::unloadallforms();
    }

    void systemInformationNeverSavedStopsAtLogin()
    {
        AdminInstall install;
        const test::TempDir place;
        install.desk.messages.answer(QMessageBox::Yes);
        install.desk.files.chooseFolder(qpath(place.path()));
        ModalScript script;
        agree(script, true);
        // Closing the defaults window leaves the database without an administrator password.
        script.then<frmsysdefaults>([](frmsysdefaults& window) { window.close(); });

        QVERIFY(!common::startup(install.program, administratorsteps()));
        QCOMPARE(script.pending(), 0u);
        const QString stopped =
            QStringLiteral("No System Information | critical | This database has no "
                           "administrator password: its System Information was never saved. To "
                           "create the database again, remove %1 and %2, then start VTR - "
                           "Administrator again. VTR - Administrator will now close")
                .arg(qpath(install.ini()), qpath(place.path() / "Vantrel" / "VTR.mdb"));
        QCOMPARE(install.messages(), (QStringList{kQuestion, stopped}));
        QVERIFY(!anyWindowVisible());
        QVERIFY(!install.program.dbconn.isOpen());

        // Every later start stops the same way until the two files are gone.
        QVERIFY(!common::startup(install.program, administratorsteps()));
        // Each start adds the same message again; nothing is opened or repaired.
        QCOMPARE(install.messages(), (QStringList{kQuestion, stopped, stopped}));
        QVERIFY(!install.program.dbconn.isOpen());
    }

    // Closing a working window must bring the menu back before the program could find itself
    // without a window; only the menu's Exit ends the event loop.
    void programRunsUntilTheMenusExit()
    {
        AdminInstall install;
        install.installDatabase();
        // Closed so that startup opens it again through the initialisation file.
        install.program.closedatabase();
        ModalScript script;
        script.then<frmlogin>([](frmlogin& window) {
            window.txtlogin[1]->setText(QString::fromStdString(test::kAdminPassword));
            window.cmdbutton[0]->click();
        });
        QVERIFY(common::startup(install.program, administratorsteps()));
        QCOMPARE(script.pending(), 0u);

        QStringList seen;
        // The timers act from inside the event loop: menu button 0 opens the users window, its
        // button 9 closes it, and then the menu must be back before its button 19 is clicked.
        QTimer::singleShot(50, qApp, [&] {
            openMenu()->cmdbutton[0]->click();
            QTimer::singleShot(50, qApp, [&] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (auto* users = qobject_cast<frmusers*>(window); users && users->isVisible())
                        users->cmdbutton[9]->click();
                }
                QTimer::singleShot(50, qApp, [&] {
                    seen << (openMenu() ? u"menu back"_s : u"no menu"_s);
                    if (openMenu())
                        openMenu()->cmdbutton[19]->click();
                });
            });
        });
        bool timedOut = false;
        // A guard: after 20 seconds the loop is quit and the test fails instead of hanging.
        QTimer::singleShot(20000, qApp, [&timedOut] {
            timedOut = true;
            QCoreApplication::quit();
        });
        QApplication::exec();
        QVERIFY(!timedOut);
        QCOMPARE(seen, QStringList{u"menu back"_s});
        QVERIFY(!install.program.dbconn.isOpen());
        QVERIFY(!anyWindowVisible());
    }

    void loginCountsAttempts_data()
    {
        // `presses` are the passwords typed before each click; `accepted` is the dialog's result.
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("expected");
        const QString right = QString::fromStdString(test::kAdminPassword);
        QTest::newRow("right password") << QStringList{right} << true << QStringList{};
        // Empty presses give no message and are not counted.
        QTest::newRow("empty presses do not count")
            << QStringList{u""_s, u""_s, u""_s, u""_s, right} << true << QStringList{};
        // After three wrong presses, the fourth, right or not, brings the closing message and no
        // acceptance.
        QTest::newRow("three wrong, then right")
            << QStringList{u"a"_s, u"O'Brien"_s, u"é"_s, right} << false
            << QStringList{kWrong, kWrong, kWrong, kFourTimes};
        QTest::newRow("two wrong, then right")
            << QStringList{u"a"_s, u"b"_s, right} << true << QStringList{kWrong, kWrong};
        // The password check is case-sensitive.
        QTest::newRow("another letter case is wrong")
            << QStringList{right.toLower()} << false << QStringList{kWrong};
    }

    void loginCountsAttempts()
    {
        QFETCH(QStringList, presses);
        QFETCH(bool, accepted);
        QFETCH(QStringList, expected);
        AdminInstall install;
        // Built directly on a hash of the known password, without a database.
        frmlogin window(install.program, auth::hashPassword(test::kAdminPassword));
        window.show();
        QCOMPARE(window.txtlogin[0]->text(), QStringLiteral("Administrator"));
        QVERIFY(window.txtlogin[0]->isReadOnly());
        // The name field is fixed as Administrator, read-only, on a green background.
        QCOMPARE(window.txtlogin[0]->palette().color(QPalette::Base), QColor(0, 255, 0));
        QCOMPARE(window.txtlogin[1]->echoMode(), QLineEdit::Password);

        for (const QString& typed : presses) {
            window.txtlogin[1]->setText(typed);
            window.cmdbutton[0]->click();
        }
        QCOMPARE(install.messages(), expected);
        QCOMPARE(window.result() == QDialog::Accepted, accepted);
        // The start stays good unless the dialog is accepted or the fourth attempt closes it.
        QCOMPARE(install.program.startok, accepted || expected.size() < 4);
        QCOMPARE(window.isVisible(), !accepted && expected.size() < 4);
        if (window.isVisible()) // a wrong password is emptied for the next try
            QVERIFY(window.txtlogin[1]->text().isEmpty());
    }

    // Only a file from earlier programs is offered the upgrade, and only after the log-in.
    void upgradeIsOfferedAfterTheLogin_data()
    {
        // `after` is the schema version expected once the log-in is done; `expected` holds the
        // messages.
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("after");
        QTest::addColumn<QStringList>("expected");
        const QString question = QStringLiteral(
            "Upgrade Database | question | This database was made by an earlier version of VTR. "
            "Upgrading it adds sessions that survive a crash, who holds each record lock and "
            "since when, and a history of every change; nothing it holds now changes. A checked "
            "copy of the file as it is now is kept beside it as VTR.mdb.v1.bak.\n\nUpgrade the "
            "database now?");
        const QString done = QStringLiteral("Upgrade Database | information | The database has "
                                            "been upgraded. The file as it was is kept as %1.");
        QTest::newRow("version 1, yes") << 1 << "yes" << 2 << QStringList{question, done};
        QTest::newRow("version 1, no") << 1 << "no" << 1 << QStringList{question};
        QTest::newRow("version 2: not asked") << 2 << "" << 2 << QStringList{};
    }

    void upgradeIsOfferedAfterTheLogin()
    {
        QFETCH(int, version);
        QFETCH(QString, answer);
        QFETCH(int, after);
        QFETCH(QStringList, expected);
        AdminInstall install;
        const auto file = install.installDatabase();
        install.program.closedatabase();
        if (version == 1)
            test::toVersionOne(file);
        // Reopened so the program sees the file as it now is.
        install.program.openfromini();
        if (!answer.isEmpty())
            install.desk.messages.answer(answer == "yes"_L1 ? QMessageBox::Yes : QMessageBox::No);
        ModalScript script;
        script.then<frmlogin>([](frmlogin& window) {
            window.txtlogin[1]->setText(QString::fromStdString(test::kAdminPassword));
            window.cmdbutton[0]->click();
        });
        // Runs only the log-in step, after which any upgrade question comes.
        administratorsteps().login(install.program);
        QCOMPARE(script.pending(), 0u);
        QVERIFY(install.program.startok);

        const QString backup = qpath(schema::upgradeBackupOf(file));
        // The second message carries the backup's path.
        if (expected.size() > 1)
            expected[1] = expected[1].arg(backup);
        QCOMPARE(install.messages(), expected);
        QCOMPARE(install.program.dbconn.schemaVersion(), after);
        // A backup exists only when the file was upgraded, and it keeps version 1.
        QCOMPARE(std::filesystem::exists(schema::upgradeBackupOf(file)), after > version);
        if (after > version) {
            const db::Connection kept = db::Connection::open(
                schema::upgradeBackupOf(file), test::kTestKey, db::OpenMode::ReadOnly);
            QCOMPARE(kept.schemaVersion(), 1);
        }
    }

    void loginCancelEnds()
    {
        AdminInstall install;
        frmlogin window(install.program, auth::hashPassword(test::kAdminPassword));
        window.show();
        // Button 1 ends the log-in with no message and a failed start.
        window.cmdbutton[1]->click();
        QVERIFY(!install.program.startok);
        QVERIFY(!window.isVisible());
        QVERIFY(install.messages().isEmpty());
    }
};

QTEST_MAIN(tst_adminstart)
#include "tst_adminstart.moc"
