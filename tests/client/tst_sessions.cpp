/*
 * Runs the tracking client against one database from separate station processes, each with its own
 * installation folder holding a key file and an ini that names the shared database. It then checks
 * how sessions and record locks behave when a client stops answering. Station output is read line
 * by line from standard output: runStation waits for a station to end, while waitForLine watches
 * one that keeps running. The second test opens the window in this process, plants a holder
 * session and its lock row directly, and clicks Edit. The first test writes the short stale limit
 * into the settings table before starting any station.
 */
#include "trackingdesk.h"

#include "common/inifile.h"

#include "schema/sessions.h"
#include "values/stored.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <fstream>

using namespace vtr;
using test::TrackingDesk;

namespace {

// Indexes into the tracking window's cmdbutton array: Edit is clicked to start editing, and
// editing() takes Save enabled with Edit disabled as the sign that an edit is under way.
constexpr std::size_t kSave = 1;
constexpr std::size_t kEdit = 5;
// Short, so the test need not wait three minutes; a live client writes "last seen" every
// third of it.
constexpr int kStaleSeconds = 4;

// The exact first line a refused station prints, compared whole, so any change of wording fails
// the refusal check.
const QString kAlreadyLoggedIn = QStringLiteral(
    "User Error | information | The user account is already logged in, please contact the VTR "
    "administrator for assistance");

// Gives a station an installation of its own that points at the desk's database file: the key goes
// into vtrdb.key and the database path into vtrclient.ini, and the returned folder path becomes
// the station's first argument.
QString installBeside(const TrackingDesk& desk, const test::TempDir& folder)
{
    const QString path = QString::fromStdString(folder.path().string());
    std::ofstream(folder.path() / "vtrdb.key") << test::kTestKey << "\n";
    common::saveini(QDir(path).filePath(QStringLiteral("vtrclient.ini")), {desk.database()});
    return path;
}

// A station that ran to its end: its exit code, and its standard output split into lines with
// empty ones dropped, so a trailing newline adds no line.
struct Run
{
    int exitCode;
    QStringList lines;
};

// Blocks for up to 60 seconds; a station that hangs or crashes gives exit code -1 and no lines,
// which no expected result matches.
Run runStation(const QStringList& arguments)
{
    QProcess station;
    station.start(QStringLiteral(VTR_SESSION_STATION), arguments);
    if (!station.waitForFinished(60000) || station.exitStatus() != QProcess::NormalExit)
        return {-1, {}};
    return {station.exitCode(), QString::fromUtf8(station.readAllStandardOutput())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts)};
}

// Waits until the station has printed `line`; false when it ends or goes quiet first.
bool waitForLine(QProcess& station, const QString& line)
{
    // Output builds up across reads because one line can arrive in pieces; the whole text is split
    // again after each read, and only a complete line equal to `line` counts.
    QString output;
    while (station.waitForReadyRead(60000)) {
        output += QString::fromUtf8(station.readAllStandardOutput());
        if (output.split(QLatin1Char('\n')).contains(line))
            return true;
    }
    return false;
}

void waitBeyondTheStaleTime()
{
    // Six seconds with kStaleSeconds at four, two seconds of margin so the session is surely past
    // the limit; the event loop keeps running meanwhile.
    QTest::qWait((kStaleSeconds + 2) * 1000);
}

bool editing(const client::frmtracking& window)
{
    return window.cmdbutton[kSave]->isEnabled() && !window.cmdbutton[kEdit]->isEnabled();
}

} // namespace

class tst_sessions : public QObject
{
    Q_OBJECT

private slots:
    // Pins the process to UTC, so the lock time stored in the database appears unchanged in the
    // question text and values::localclock gives a fixed result.
    void initTestCase()
    {
        // The windows show session times on the local clock.
        setenv("TZ", "UTC", 1);
        tzset();
    }

    // A client killed while editing: while it ran and wrote "last seen", a second log-in of its
    // user was refused; once it stops being seen, that user logs in from another workstation,
    // is told what was released, and edits the record. Nobody else's marks are touched.
    void aKilledClientIsTakenOverAndALiveOneIsNot()
    {
        TrackingDesk desk;
        desk.addRecord(10001);
        // A second record already marked by another user; the takeover must leave this mark and
        // that user's account as they are.
        desk.addRecord(10002, {{"recstatus", 1}, {"recuser", "akhan"}});
        // The user starts logged out with no workstation, so the first station's log-in succeeds.
        desk.execute("UPDATE userinfo SET status = 0, workstation = '' WHERE login = 'jsmith'");
        // How long a session may go unseen before it counts as ended, set short before any station
        // starts.
        desk.execute("UPDATE settings SET value = ? WHERE name = 'stalesessionseconds'",
                     {std::to_string(kStaleSeconds)});
        test::TempDir folderA;
        test::TempDir folderB;
        const QString installA = installBeside(desk, folderA);
        const QString installB = installBeside(desk, folderB);

        QProcess first;
        first.start(QStringLiteral(VTR_SESSION_STATION),
                    {installA, QStringLiteral("DESK-A"), QStringLiteral("jsmith"),
                     QStringLiteral("10001"), QStringLiteral("hold")});
        // The station stays running after printing editing and holds the record until the test
        // kills it.
        QVERIFY(waitForLine(first, QStringLiteral("editing")));

        // Even past the limit, a log-in from the second desk is refused, because the first station
        // is still alive and keeps its session fresh.
        waitBeyondTheStaleTime();
        const Run refused =
            runStation({installB, QStringLiteral("DESK-B"), QStringLiteral("jsmith")});
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.lines, QStringList({kAlreadyLoggedIn, QStringLiteral("refused")}));

        // Killing gives the station no chance to log out, so its session row and its lock stay
        // behind.
        first.kill();
        QVERIFY(first.waitForFinished(30000));
        // Read once the station is dead, so this is the last value it wrote; the expected message
        // formats it with values::localclock.
        const std::string lastseen =
            desk.program.dbconn.scalar("SELECT lastseen FROM sessions WHERE login = 'jsmith'")
                .toText();
        waitBeyondTheStaleTime();

        // Only now, with the session unseen past the limit, does the same log-in succeed and open
        // the record the dead session was editing.
        const Run resumed = runStation({installB, QStringLiteral("DESK-B"),
                                        QStringLiteral("jsmith"), QStringLiteral("10001")});
        QCOMPARE(resumed.exitCode, 0);
        QCOMPARE(resumed.lines,
                 QStringList({QStringLiteral("Earlier Session | information | Your earlier "
                                             "session on DESK-A, last seen %1, ended without "
                                             "logging out. Record 10001 that it was editing has "
                                             "been released.")
                                  .arg(values::localclock(lastseen)),
                              QStringLiteral("logged in"), QStringLiteral("editing")}));
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->workstation, QStringLiteral("DESK-B"));
        QCOMPARE(desk.record(10001).at("recuser"), db::Value("jsmith"));
        QCOMPARE(desk.record(10002).at("recuser"), db::Value("akhan"));
        QCOMPARE(desk.record(10002).at("recstatus"), db::Value(1));
        QCOMPARE(desk.account(QStringLiteral("akhan"))->status, 1);
        QCOMPARE(
            desk.program.dbconn.scalar("SELECT workstation FROM sessions WHERE login = 'jsmith'")
                .toText(),
            std::string("DESK-B"));
    }

    // Edit on a record held by a session that stopped answering says who, since when and from
    // where, and releases it only on Yes; a live holder gets the usual refusal.
    void editOnAStaleLockOffersToReleaseIt()
    {
        // Three cases: a stale holder answered No, a stale holder answered Yes, and a live holder
        // whose last seen stays as beginSession left it, where no question is asked and no answer
        // is queued.
        const struct
        {
            const char* lastseen; // of the holder's session
            QMessageBox::StandardButton answer;
            bool edits;
        } cases[] = {{"2026-12-01 09:14:00", QMessageBox::No, false},
                     {"2026-12-01 09:14:00", QMessageBox::Yes, true},
                     {nullptr, QMessageBox::NoButton, false}};
        for (const auto& each : cases) {
            // A fresh desk for each case, so no session or lock carries over.
            TrackingDesk desk;
            desk.addRecord(10001, {{"recstatus", 1}, {"recuser", "akhan"}});
            db::Connection& c = desk.program.dbconn;
            // The window's own session; its id becomes the lock owner when the edit goes ahead.
            desk.program.session = schema::beginSession(c, {"jsmith", "DESK-07", 1, "VTR Client"});
            const std::int64_t holder =
                schema::beginSession(c, {"akhan", "WS-12", 2, "VTR Client"});
            if (each.lastseen)
                c.execute("UPDATE sessions SET lastseen = ? WHERE session_id = ?",
                          {each.lastseen, holder});
            // The holder's lock on the record, with a fixed lock time that the question quotes.
            c.execute("INSERT INTO recordlocks VALUES (10001, ?, '2026-12-01 09:02:00')", {holder});
            if (each.answer != QMessageBox::NoButton)
                desk.desk.messages.answer(each.answer);

            client::frmtracking& window = desk.open();
            window.cmdbutton[kEdit]->click();

            const QString shown = test::describe(desk.desk.messages.shown().at(0));
            if (each.lastseen)
                QCOMPARE(shown, QStringLiteral(
                                    "Record Locked | question | This record has been locked by "
                                    "akhan since 01/12/2026 09:02, but the program holding it on "
                                    "WS-12 is not responding. Do you want to release the lock and "
                                    "edit the record?"));
            else
                QCOMPARE(shown, QStringLiteral("Record Locked | information | This record is "
                                               "current locked by akhan"));
            // Exactly one message: after Yes, the release and the edit go ahead without a second
            // one.
            QCOMPARE(desk.desk.messages.shown().size(), std::size_t(1));
            QCOMPARE(editing(window), each.edits);
            QCOMPARE(desk.record(10001).at("recuser"), db::Value(each.edits ? "jsmith" : "akhan"));
            // After Yes, the lock row changes owner to the window's session; after No, or for a
            // live holder, it stays with the holder.
            QCOMPARE(c.scalar("SELECT session_id FROM recordlocks WHERE tracking_id = 10001"),
                     db::Value(each.edits ? *desk.program.session : holder));
            if (each.edits) {
                // Cancel hands the lock and its row back.
                window.cmdbutton[2]->click();
                // recstatus is back to zero and no lock rows remain at all, so neither the mark
                // nor the row is left for the holder either.
                QCOMPARE(desk.record(10001).at("recstatus"), db::Value(0));
                QVERIFY(c.scalar("SELECT 1 FROM recordlocks").isNull());
            }
        }
    }
};

QTEST_MAIN(tst_sessions)
#include "tst_sessions.moc"
