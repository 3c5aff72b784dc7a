/*
 * Runs startup() on a Program built over a scripted desktop platform and checks what it shows,
 * writes and calls, across first runs, later starts and the administrator's first run. Each case
 * builds an Installation, which is a temporary program folder with the key file beside it, a
 * ScriptedPlatform and a Program. It then scripts the file dialog and the answer to the licence
 * window, and runs startup with login and menu steps that only count their calls. Afterwards it
 * compares the messages shown, the ini file's bytes, the connection state, the pauses, the painted
 * progress texts and whether any top-level window is left visible. The helper functions turn shown
 * messages into strings that can be compared against the expected constants.
 */
#include "common/frmfirstrun.h"
#include "common/frmsplash.h"
#include "common/program.h"
#include "common/startup.h"

#include "schema/createdatabase.h"
#include "support/files.h"
#include "support/modal.h"
#include "support/scriptedplatform.h"
#include "support/tempdatabase.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <fstream>

using namespace vtr;
using namespace vtr::common;
using namespace std::chrono_literals;
using test::ModalAnswer;

using vtr::test::qpath;
using vtr::test::readBytes;
using vtr::test::writeBytes;

namespace {

// A program installed in a folder of its own, with the key setting beside it and every
// desktop seam scripted.
struct Installation
{
    // Members are built in declaration order, dir then desk then program, and the list relies on
    // it: desk needs dir's path and program needs desk's platform, so reordering the fields would
    // build them from unconstructed objects.
    explicit Installation(ProgramIdentity identity = clientIdentity())
        : desk(qpath(dir.path())), program(std::move(identity), desk.platform())
    {
        // The key file sits beside the program, and initTestCase clears VTR_DB_KEY, so this file
        // is the key's only source; missingKeyStopsWithItsReason deletes it to make the key
        // unavailable.
        writeBytes(dir.path() / "vtrdb.key", test::kTestKey + "\n");
    }

    std::filesystem::path ini() const
    {
        // The ini name comes from the identity, so the same Installation checks vtradmin.ini when
        // built with administratorIdentity.
        return dir.path() / program.identity().ininame.toStdString();
    }

    StartupSteps steps()
    {
        // The first member is left empty; the other two count calls, so a test can tell whether
        // startup reached the login and the menu without opening either form.
        return {{}, [this](Program&) { ++logins; }, [this](Program&) { ++menus; }};
    }

    test::TempDir dir;
    test::ScriptedPlatform desk;
    Program program;
    // Incremented by the default login step; tests that replace steps.login with their own lambda
    // must increment it themselves if they check it.
    int logins = 0;
    int menus = 0;
};

// Records the progress line each time it is painted.
class ProgressRecorder : public QObject
{
public:
    // Filtering on the application catches the paints of every widget, including the splash label;
    // the destructor removes the filter so a recorder never outlives its test.
    ProgressRecorder() { qApp->installEventFilter(this); }
    ~ProgressRecorder() override { qApp->removeEventFilter(this); }
    QStringList painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the widget named Label3 is recorded, and a repaint with unchanged text adds
        // nothing, so the list holds each distinct text once in order, for example four entries on
        // a first run.
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("Label3")) {
            const QString text = static_cast<QLabel*>(watched)->text();
            if (painted.isEmpty() || painted.constLast() != text)
                painted.append(text);
        }
        // Returning false lets the paint proceed, so the label is still drawn normally.
        return false;
    }
};

// Answers the licence agreement, failing the test if another window comes up instead.
std::unique_ptr<ModalAnswer> answerAgreement(bool agree)
{
    // The window is closed before QFAIL so its modal loop ends instead of waiting for an answer
    // that never comes; QFAIL then returns from the lambda.
    return std::make_unique<ModalAnswer>([agree](QWidget& window) {
        // qobject_cast yields null for any window that is not a frmfirstrun, such as a message box
        // or login form.
        auto* agreement = qobject_cast<frmfirstrun*>(&window);
        if (agreement == nullptr) {
            window.close();
            QFAIL("a window other than the agreement came up");
        }
        (agree ? agreement->cmdEULAYes : agreement->cmdEULANo)->click();
    });
}

// Used at the end of a case to show that startup left no splash or form open on its way out.
bool anyWindowVisible()
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](const QWidget* window) { return window->isVisible(); });
}

// Keeps each message's full description, details included, for exact comparison.
QStringList described(const std::vector<Message>& messages)
{
    // One entry per message in shown order, so the comparison also checks how many messages there
    // were.
    QStringList out;
    for (const Message& message : messages)
        out.append(test::describe(message));
    return out;
}

// Each message as described, its text cut to the first line: the documented part.
QStringList headlines(const std::vector<Message>& messages)
{
    QStringList out;
    // section with start and end 0 keeps only the text before the first newline, dropping the
    // reason line under it.
    for (const Message& message : messages)
        out.append(test::describe(message).section(QLatin1Char('\n'), 0, 0));
    return out;
}

// The line of reason under a documented text: one plain line, no SQL.
QString reasonOf(const Message& message)
{
    const QString reason = message.text.section(QLatin1Char('\n'), 1);
    if (reason.contains(QLatin1Char('\n')) || reason.contains(QLatin1String("SELECT")) ||
        reason.contains(QLatin1String("PRAGMA")))
        return QStringLiteral("NOT ONE PLAIN LINE: ") + reason;
    return reason;
}

// Expected messages are in describe's "title | icon | text" form.
const QString kNoDatabase = QStringLiteral("No Database | exclamation | The Vantrel database was "
                                           "not found, the VTR - Client will now close");
const QString kCorrupt = QStringLiteral("Corrupt Database | exclamation | The Vantrel database "
                                        "cannot open, the VTR - Client will now close");
const QString kProblem =
    QStringLiteral("VTR Client | critical | There is a problem with the system "
                   "database, please check the system database");

} // namespace

class tst_startup : public QObject
{
    Q_OBJECT

private slots:
    // Cleared once for all cases so the key always comes from the file the Installation writes.
    void initTestCase() { qunsetenv("VTR_DB_KEY"); }

    void declinedAgreementEndsQuietlyAndComesBack()
    {
        // A declined agreement must leave no trace: no message, no dialog, no ini and no open
        // window.
        Installation install;
        const auto decline = answerAgreement(false);
        QVERIFY(!startup(install.program, install.steps()));
        QVERIFY(decline->answered());
        QVERIFY(install.desk.messages.shown().empty());
        QVERIFY(install.desk.files.fileRequests().empty());
        QVERIFY(!std::filesystem::exists(install.ini()));
        QVERIFY(!anyWindowVisible());

        // The next start is again a first run.
        Program again(clientIdentity(), install.desk.platform());
        // A second Program on the same platform finds no ini and so runs the agreement again; this
        // time it is accepted and the dialog cancelled, giving exactly the no-database message.
        const auto agree = answerAgreement(true);
        install.desk.files.cancel();
        QVERIFY(!startup(again, install.steps()));
        QVERIFY(agree->answered());
        QCOMPARE(described(install.desk.messages.shown()), QStringList{kNoDatabase});
    }

    // chosen names what the scripted dialog returns, with an empty value meaning cancel; reason is
    // text expected in the reason line of the corrupt message.
    void firstRunWithoutUsableFileStops_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reason");
        QTest::newRow("dialog cancelled") << QString() << kNoDatabase << QString();
        QTest::newRow("name differs in letter case")
            << "vtr.mdb" << kCorrupt << "is not a file named exactly VTR.mdb";
        QTest::newRow("0-byte file") << "empty" << kCorrupt << "is empty";
        // A plain text file is expected to carry the same reason text as a file made with another
        // key.
        QTest::newRow("not a database") << "text" << kCorrupt << "another key";
        QTest::newRow("another key") << "other key" << kCorrupt << "another key";
    }

    // Each row must stop before login and menu, write no ini and leave the connection closed.
    void firstRunWithoutUsableFileStops()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        Installation install;
        const test::TempDir data;
        const auto file = data.path() / "VTR.mdb";
        if (chosen.isEmpty()) {
            install.desk.files.cancel();
        } else if (chosen == QLatin1String("vtr.mdb")) {
            // A real database is created and renamed so that only the letter case of its name
            // differs from VTR.mdb.
            schema::createdatabase(data.path(), test::kTestKey);
            std::filesystem::rename(file, data.path() / "vtr.mdb");
            install.desk.files.choose(qpath(data.path() / "vtr.mdb"));
        } else {
            if (chosen == QLatin1String("empty"))
                writeBytes(file, "");
            else if (chosen == QLatin1String("text"))
                writeBytes(file, "Picture desk notes, not a database\n");
            else
                schema::createdatabase(data.path(), "another-key");
            // Rows other than cancel and the lower-case name hand back the file named exactly
            // VTR.mdb, so only its content differs from a usable database.
            install.desk.files.choose(qpath(file));
        }
        const auto agree = answerAgreement(true);

        QVERIFY(!startup(install.program, install.steps()));
        QCOMPARE(headlines(install.desk.messages.shown()), QStringList{message});
        // Only the corrupt message carries a reason; the no-database message from a cancelled
        // dialog has none to check.
        if (message == kCorrupt) { // the reason goes with the message
            const Message& shown = install.desk.messages.shown().front();
            QVERIFY(!shown.details.isEmpty());
            QVERIFY2(reasonOf(shown).contains(reason), qPrintable(reasonOf(shown)));
        }
        // A failed first run must leave no ini, so the next start is again a first run.
        QVERIFY(!std::filesystem::exists(install.ini()));
        QVERIFY(!install.program.dbconn.isOpen());
        QCOMPARE(install.logins, 0);
        QCOMPARE(install.menus, 0);
        QVERIFY(!anyWindowVisible());
    }

    // The login step observes the ini as the first run left it, then writes the user name as login
    // would.
    void firstRunWritesOneLineAndLoginAddsTheSecond()
    {
        Installation install;
        const test::TempDatabase db;
        install.desk.files.choose(qpath(db.file()));
        const auto agree = answerAgreement(true);
        const ProgressRecorder progress;
        StartupSteps steps = install.steps();
        std::string iniAtLogin;
        steps.login = [&](Program& program) {
            ++install.logins;
            // The database is already open by the time login runs.
            QVERIFY(program.dbconn.isOpen());
            // Captured at login to show the first run wrote only the database path, ending in
            // CRLF.
            iniAtLogin = readBytes(install.ini());
            // writeini with a second argument rewrites the file with the user on a second line.
            program.writeini(program.dbpath, QStringLiteral("jsmith"));
        };

        QVERIFY(startup(install.program, steps));
        QCOMPARE(install.logins, 1);
        QCOMPARE(install.menus, 1);
        QVERIFY(install.desk.messages.shown().empty());
        QCOMPARE(iniAtLogin, db.file().string() + "\r\n");
        QCOMPARE(readBytes(install.ini()), db.file().string() + "\r\njsmith\r\n");
        // A first run pauses twice for 1000 ms, compared with once on a later start.
        QCOMPARE(install.desk.pauses, (std::vector<std::chrono::milliseconds>{1000ms, 1000ms}));
        // Locating database appears only on a first run; the later start checks the same sequence
        // without it.
        QCOMPARE(progress.painted.join(QStringLiteral(" > ")),
                 QStringLiteral(
                     "Initializing application. Please wait... > Checking system initialisation "
                     "file... > Locating database... > Opening the database..."));

        // Exactly one dialog, filtered to VTR.mdb and starting on the desktop, which the program
        // also keeps as desktoppath.
        QCOMPARE(install.desk.files.fileRequests().size(), 1u);
        const OpenFileRequest& dialog = install.desk.files.fileRequests().front();
        QCOMPARE(dialog.title,
                 QStringLiteral("Please Navigate to and Select the Vantrel Database"));
        QCOMPARE(dialog.filterName, QStringLiteral("Vantrel Database(VTR.mdb)"));
        QCOMPARE(dialog.filterPattern, QStringLiteral("VTR.mdb"));
        QCOMPARE(dialog.startFolder,
                 QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        QCOMPARE(install.program.desktoppath, dialog.startFolder);
    }

    // A path with a doubled separator, such as /tmp/a//b/VTR.mdb, is stored and kept as
    // /tmp/a/b/VTR.mdb.
    void doubledSeparatorIsStoredSingle()
    {
        Installation install;
        const test::TempDatabase db;
        const QString doubled = qpath(db.folder().parent_path()) + QStringLiteral("//") +
                                qpath(db.folder().filename()) + QStringLiteral("/VTR.mdb");
        install.desk.files.choose(doubled);
        const auto agree = answerAgreement(true);

        QVERIFY(startup(install.program, install.steps()));
        QCOMPARE(readBytes(install.ini()), db.file().string() + "\r\n");
        QCOMPARE(install.program.dbpath, qpath(db.file()));
    }

    void unwritableIniStopsWithItsReason()
    {
        Installation install;
        // A folder in the ini's place makes writing the file fail.
        std::filesystem::create_directory(install.ini()); // a folder where the file belongs
        const test::TempDatabase db;
        install.desk.files.choose(qpath(db.file()));
        const auto agree = answerAgreement(true);

        QVERIFY(!startup(install.program, install.steps()));
        QCOMPARE(install.desk.messages.shown().size(), 1u);
        const QString shown = test::describe(install.desk.messages.shown().front());
        // Only the start and end of the text are fixed; the reason between them is not compared.
        QVERIFY2(
            shown.startsWith(QStringLiteral("VTR Client | critical | The initialisation file ") +
                             qpath(install.ini()) + QStringLiteral(" cannot be written")),
            qPrintable(shown));
        QVERIFY(shown.endsWith(QStringLiteral(", the VTR - Client will now close")));
        QCOMPARE(install.logins, 0);
    }

    // A failing dialog gives two messages in order: its error code and text with no icon, then the
    // usual no-database message.
    void failingDialogIsReportedAsNoDatabase()
    {
        Installation install;
        install.desk.files.fail(32, QStringLiteral("The dialog could not be created"));
        const auto agree = answerAgreement(true);

        QVERIFY(!startup(install.program, install.steps()));
        QCOMPARE(described(install.desk.messages.shown()),
                 (QStringList{QStringLiteral("VTR Client | none | Error 32 selecting file.\nThe "
                                             "dialog could not be created"),
                              kNoDatabase}));
    }

    void secondStartSkipsAgreementAndDialog()
    {
        Installation install;
        const test::TempDatabase db;
        writeBytes(install.ini(), db.file().string() + "\r\n");
        // Any window that comes up is closed, and answered() must stay false, so a later start
        // shows neither the agreement nor another form.
        ModalAnswer unexpected([](QWidget& window) { window.close(); });
        const ProgressRecorder progress;

        QVERIFY(startup(install.program, install.steps()));
        QVERIFY(!unexpected.answered());
        // inifound records that the ini was read, and no dialog was requested.
        QVERIFY(install.program.inifound);
        QVERIFY(install.program.dbconn.isOpen());
        QVERIFY(install.desk.files.fileRequests().empty());
        QCOMPARE(install.logins, 1);
        QCOMPARE(install.desk.pauses, std::vector<std::chrono::milliseconds>{1000ms});
        QCOMPARE(progress.painted.join(QStringLiteral(" > ")),
                 QStringLiteral("Initializing application. Please wait... > Checking system "
                                "initialisation file... > Opening the database..."));
    }

    // VTRCLIENT.INI differs from the expected name only in case, and startup treats it as absent,
    // so the agreement appears.
    void iniNameInAnotherCaseCountsAsMissing()
    {
        Installation install;
        const test::TempDatabase db;
        writeBytes(install.dir.path() / "VTRCLIENT.INI", db.file().string() + "\r\n");
        const auto decline = answerAgreement(false);

        QVERIFY(!startup(install.program, install.steps()));
        QVERIFY(decline->answered());
        QVERIFY(!install.program.inifound);
    }

    // named is what the ini holds; {db} and {ini} in the expected text are replaced with the
    // actual paths when the check runs.
    void openfrominiFailureStops_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reason");
        const QString missing = QStringLiteral(
            "Database is missing | exclamation | The system database cannot be found at {db}. VTR "
            "administrator will now close");
        QTest::newRow("missing file") << "nowhere/VTR.mdb" << missing << QString();
        QTest::newRow("name in another case") << "vtr.mdb" << missing << QString();
        // An empty named value makes the ini a 0-byte file that names no database.
        QTest::newRow("empty ini")
            << QString()
            << "VTR Client | critical | The initialisation file {ini} does not "
               "name the database file, the VTR - Client will now close"
            << QString();
        QTest::newRow("0-byte file") << "empty" << kProblem << "is empty";
        QTest::newRow("1-byte file") << "one byte" << kProblem << "it is not a database";
        QTest::newRow("another key") << "other key" << kProblem << "another key";
        QTest::newRow("a folder") << "folder" << kProblem << "is not a database file";
        QTest::newRow("a symbolic link that loops")
            << "loop" << kProblem << "is not a database file";
    }

    void openfrominiFailureStops()
    {
        QFETCH(QString, named);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        Installation install;
        const test::TempDir data;
        auto file = data.path() / "VTR.mdb";
        // The path lies in a folder that is never created, so the file cannot exist.
        if (named == QLatin1String("nowhere/VTR.mdb")) {
            file = data.path() / "nowhere" / "VTR.mdb";
        } else if (named == QLatin1String("vtr.mdb")) {
            schema::createdatabase(data.path(), test::kTestKey);
            std::filesystem::rename(file, data.path() / "vtr.mdb");
            file = data.path() / "vtr.mdb";
        } else if (named == QLatin1String("empty")) {
            writeBytes(file, "");
        } else if (named == QLatin1String("one byte")) {
            writeBytes(file, "x");
        } else if (named == QLatin1String("other key")) {
            schema::createdatabase(data.path(), "another-key");
        } else if (named == QLatin1String("folder")) {
            std::filesystem::create_directory(file);
        } else if (named == QLatin1String("loop")) {
            // The two links point at each other, so resolving VTR.mdb never reaches a file.
            std::filesystem::create_symlink(data.path() / "back", file);
            std::filesystem::create_symlink(file, data.path() / "back");
        }
        // The path is written with CRLF, as the first run writes it.
        writeBytes(install.ini(), named.isEmpty() ? "" : file.string() + "\r\n");

        QVERIFY(!startup(install.program, install.steps()));
        // The copy keeps message unchanged for the comparison with kProblem below, since replace
        // edits the string it is called on.
        QCOMPARE(headlines(install.desk.messages.shown()),
                 QStringList{QString(message)
                                 .replace(QStringLiteral("{db}"), qpath(file))
                                 .replace(QStringLiteral("{ini}"), qpath(install.ini()))});
        const Message& shown = install.desk.messages.shown().front();
        // The reason is looked for in the details for every row, and for kProblem rows also as the
        // single plain line under the text.
        QVERIFY(shown.details.contains(reason));
        if (message == kProblem)
            QVERIFY2(reasonOf(shown).contains(reason), qPrintable(reasonOf(shown)));
        QVERIFY(!install.program.dbconn.isOpen());
        QCOMPARE(install.logins, 0);
        QVERIFY(!anyWindowVisible());
    }

    // Without the key, a later start reports kProblem and a first run reports kCorrupt, each with
    // the same reason in its details.
    void missingKeyStopsWithItsReason()
    {
        Installation install;
        std::filesystem::remove(install.dir.path() / "vtrdb.key");
        const test::TempDatabase db;
        writeBytes(install.ini(), db.file().string() + "\r\n");

        // The ini names a good database, so the missing key is the only reason this start fails.
        QVERIFY(!startup(install.program, install.steps()));
        QCOMPARE(headlines(install.desk.messages.shown()), QStringList{kProblem});
        QVERIFY(install.desk.messages.shown().front().details.contains(
            QStringLiteral("database key is not set")));

        std::filesystem::remove(install.ini());
        // A fresh Program with the ini removed makes the second run a first run on the same
        // platform, whose shown messages accumulate, hence back().
        Program firstRun(clientIdentity(), install.desk.platform());
        install.desk.files.choose(qpath(db.file()));
        const auto agree = answerAgreement(true);
        QVERIFY(!startup(firstRun, install.steps()));
        // Braces build a one-element vector so headlines checks just the newest message.
        QCOMPARE(headlines({install.desk.messages.shown().back()}), QStringList{kCorrupt});
        QVERIFY(install.desk.messages.shown().back().details.contains(
            QStringLiteral("database key is not set")));
        // The failed first run must not write the ini.
        QVERIFY(!std::filesystem::exists(install.ini()));
    }

    void cancelledLoginClosesEveryWindow()
    {
        Installation install;
        const test::TempDatabase db;
        writeBytes(install.ini(), db.file().string() + "\r\n");
        StartupSteps steps = install.steps();
        // Clearing startok in the login step stands for a cancelled login; startup must then skip
        // the menu, show nothing and close every window.
        steps.login = [](Program& program) { program.startok = false; };

        QVERIFY(!startup(install.program, steps));
        QCOMPARE(install.menus, 0);
        QVERIFY(install.desk.messages.shown().empty());
        QVERIFY(!anyWindowVisible());
    }

    void administratorCreatesNewDatabase()
    {
        // The administrator identity brings in offerNewDatabase, which a client first run does not
        // call.
        Installation install(administratorIdentity());
        const test::TempDatabase db;
        const auto agree = answerAgreement(true);
        StartupSteps steps = install.steps();
        bool splashShown = false;
        // The step records whether the splash is visible when it is offered, then writes the ini
        // itself and reports DatabaseCreated.
        steps.offerNewDatabase = [&](Program& program, frmsplash& splash) {
            splashShown = splash.isVisible();
            QString path = qpath(db.file());
            program.writeini(path);
            return FirstRunChoice::DatabaseCreated;
        };

        QVERIFY(startup(install.program, steps));
        QVERIFY(splashShown);
        // With DatabaseCreated, startup opens the database the step named and requests no file
        // dialog.
        QVERIFY(install.desk.files.fileRequests().empty());
        QVERIFY(install.program.dbconn.isOpen());
        QCOMPARE(install.logins, 1);
        QCOMPARE(install.ini().filename().string(), std::string("vtradmin.ini"));
    }

    // LocateExisting falls through to the dialog, and cancelling it yields a message naming the
    // Administrator instead of the Client.
    void administratorLocatingNamesItsProgram()
    {
        Installation install(administratorIdentity());
        install.desk.files.cancel();
        const auto agree = answerAgreement(true);
        StartupSteps steps = install.steps();
        steps.offerNewDatabase = [](Program&, frmsplash&) {
            return FirstRunChoice::LocateExisting;
        };

        QVERIFY(!startup(install.program, steps));
        QCOMPARE(described(install.desk.messages.shown()),
                 QStringList{QStringLiteral("No Database | exclamation | The Vantrel database was "
                                            "not found, the VTR - Administrator will now close")});
        // The administrator's dialog has no start folder, unlike the client's, which starts on the
        // desktop.
        QVERIFY(install.desk.files.fileRequests().front().startFolder.isEmpty());
    }

    void administratorGivingUpEndsWithoutDialog()
    {
        Installation install(administratorIdentity());
        const auto agree = answerAgreement(true);
        StartupSteps steps = install.steps();
        // Clearing startok stops startup even though the step asks to locate, so neither a dialog
        // nor a message follows.
        steps.offerNewDatabase = [](Program& program, frmsplash&) {
            program.startok = false;
            return FirstRunChoice::LocateExisting;
        };

        QVERIFY(!startup(install.program, steps));
        QVERIFY(install.desk.files.fileRequests().empty());
        QVERIFY(install.desk.messages.shown().empty());
    }
};

// QTEST_MAIN creates the QApplication the widgets need; the moc include is required because a
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_startup)
#include "tst_startup.moc"
