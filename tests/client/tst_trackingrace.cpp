/*
 * Races several station processes, each a tracking window on one shared database, by releasing
 * them together. race starts every station with its installation folder, computer, login, a
 * go-file path and an action. It waits for each to print a first line, then creates the go file
 * and collects exit codes and the remaining output. stations prepares the accounts and folders
 * first; the desk's own installation serves the first station.
 */
#include "trackingdesk.h"

#include "common/inifile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <fstream>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

using namespace vtr;
using test::TrackingDesk;

namespace {

// Each race is repeated, with go-file names that differ per round.
constexpr int kRounds = 3;

struct Station
{
    QString login;
    QString computer;
    std::unique_ptr<test::TempDir> folder; // null: the desk's own installation
};

// A station with its own folder gets a key file and an ini naming the desk's database, rewritten
// on every call; a station without one uses the desk's install folder as it is.
QString installFolder(const TrackingDesk& desk, const Station& station)
{
    if (!station.folder)
        return desk.program.platform().installFolder;
    const QString path = QString::fromStdString(station.folder->path().string());
    std::ofstream(station.folder->path() / "vtrdb.key") << test::kTestKey << "\n";
    common::saveini(QDir(path).filePath(QStringLiteral("vtrclient.ini")), {desk.database()});
    return path;
}

struct Outcome
{
    int exitCode;
    QStringList lines;
};

// Starts every station, lets them all press their button at one moment, and collects what
// each reports.
std::vector<Outcome> race(const TrackingDesk& desk, const std::vector<Station>& stations,
                          const QString& action, int round)
{
    // Lives in the desk's install folder and differs per action and round, so a file left by an
    // earlier round cannot release the stations early.
    const QString go = QDir(desk.program.platform().installFolder)
                           .filePath(QStringLiteral("go-%1-%2").arg(action).arg(round));
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const Station& station : stations) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(
            QStringLiteral(VTR_TRACKING_STATION),
            {installFolder(desk, station), station.computer, station.login, go, action});
    }
    // Every station must print its first line within 60 seconds before the go file is made;
    // otherwise an empty result fails the size check.
    for (auto& process : processes)
        if (!process->waitForReadyRead(60000))
            return {};
    // Creating the empty file is the signal the waiting stations act on.
    QFile(go).open(QIODevice::WriteOnly);
    std::vector<Outcome> outcomes;
    for (auto& process : processes) {
        if (!process->waitForFinished(60000) || process->exitStatus() != QProcess::NormalExit)
            return {};
        // mid(1) drops the first line, the one printed while waiting for the go file.
        outcomes.push_back({process->exitCode(), QString::fromUtf8(process->readAllStandardOutput())
                                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                                     .mid(1)});
    }
    return outcomes;
}

// Sets up `count` stations, at most four. The first two logins already exist on the desk and the
// others are added. Each is marked logged in at its computer, DESK-10 upwards.
std::vector<Station> stations(TrackingDesk& desk, int count)
{
    const QStringList logins{u"jsmith"_s, u"akhan"_s, u"bwest"_s, u"clowe"_s};
    std::vector<Station> out;
    for (int i = 0; i < count; ++i) {
        const QString computer = QStringLiteral("DESK-%1").arg(i + 10);
        if (i >= 2)
            desk.addUser(logins[i], QStringLiteral("Secret1"));
        desk.execute("UPDATE userinfo SET status = 1, workstation = ? WHERE login = ?",
                     {computer.toStdString(), logins[i].toStdString()});
        out.push_back({logins[i], computer, i == 0 ? nullptr : std::make_unique<test::TempDir>()});
    }
    return out;
}

} // namespace

// Several workstations on one database file, each a process of its own running the window.
class tst_trackingrace : public QObject
{
    Q_OBJECT

private slots:
    // Two stations press Edit on one free record at the same moment: exactly one gets the lock,
    // the other is told who holds it.
    void exactlyOneStationLocksTheRecord()
    {
        TrackingDesk desk;
        desk.addRecord(10001);
        const std::vector<Station> two = stations(desk, 2);
        for (int round = 0; round < kRounds; ++round) {
            // Clears every record's lock mark, so each round starts on a free record.
            desk.execute("UPDATE tracking SET recstatus = 0, recuser = ''");
            const std::vector<Outcome> outcomes = race(desk, two, QStringLiteral("edit"), round);
            QCOMPARE(outcomes.size(), two.size());
            // Either station may win; the other outcome is then checked as the loser.
            const int winner = outcomes[0].exitCode == 0 ? 0 : 1;
            const int loser = 1 - winner;
            QCOMPARE(outcomes[winner].exitCode, 0);
            QCOMPARE(outcomes[winner].lines, QStringList{u"editing"_s});
            QCOMPARE(outcomes[loser].exitCode, 1);
            QCOMPARE(
                outcomes[loser].lines,
                QStringList{u"Record Locked | information | This record is current locked by "_s +
                            two[winner].login});
            QCOMPARE(desk.record(10001).at("recuser"), db::Value(two[winner].login.toStdString()));
        }
    }

    // Four stations save a new record at the same moment: four records, numbered one after
    // another from the counter, none lost.
    void concurrentSavesGetDistinctNumbers()
    {
        TrackingDesk desk;
        const std::vector<Station> four = stations(desk, 4);
        // Each round uses four numbers: the first round fills 10001 to 10004, the counter ends at
        // 10004 and 10005 has no record.
        int next = 10001;
        for (int round = 0; round < kRounds; ++round) {
            const std::vector<Outcome> outcomes = race(desk, four, QStringLiteral("new"), round);
            QCOMPARE(outcomes.size(), four.size());
            for (const Outcome& outcome : outcomes) {
                QCOMPARE(outcome.exitCode, 0);
                QCOMPARE(outcome.lines.size(), 1);
            }
            QStringList references;
            for (int id = next; id < next + 4; ++id)
                references.append(QString::fromStdString(desk.record(id).at("reference").toText()));
            // Sorted, because which station got which number is not fixed, only that each station
            // saved once.
            references.sort();
            QCOMPARE(references, QStringList({u"Race akhan"_s, u"Race bwest"_s, u"Race clowe"_s,
                                              u"Race jsmith"_s}));
            next += 4;
            QCOMPARE(desk.counter(), db::Value(next - 1));
            QVERIFY(desk.record(next).empty());
        }
    }
};

QTEST_MAIN(tst_trackingrace)
#include "tst_trackingrace.moc"
