/*
 * Races two login-station processes against one account and checks that exactly one of them gets
 * in. installBeside gives the second station its own install folder, with a key file and an ini
 * naming the desk's database, so both stations log in against the same account table. Each round
 * clears the account, starts both stations, waits for each one's first output and then creates a
 * go file for that round. The outcomes must be one success and one already-logged-in refusal, with
 * the account left logged in at the winner's workstation.
 */
#include "clientdesk.h"

#include "common/inifile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <array>
#include <fstream>
#include <memory>

using namespace vtr;
using test::ClientDesk;

namespace {

// Several rounds give the two stations more than one chance to reach the account at the same
// moment.
constexpr int kRounds = 4;

const QString kAlreadyLoggedIn = QStringLiteral(
    "User Error | information | The user account is already logged in, please contact the VTR "
    "administrator for assistance");

// A second installation folder on the same database file.
QString installBeside(const ClientDesk& desk, const test::TempDir& folder)
{
    const QString path = QString::fromStdString(folder.path().string());
    std::ofstream(folder.path() / "vtrdb.key") << test::kTestKey << "\n";
    common::saveini(QDir(path).filePath(QStringLiteral("vtrclient.ini")), {desk.database()});
    return path;
}

} // namespace

// Two workstations press Log In on one account at the same moment: exactly one gets in.
class tst_loginrace : public QObject
{
    Q_OBJECT

private slots:
    void exactlyOneOfTwoStationsLogsIn()
    {
        ClientDesk desk;
        desk.addUser(QStringLiteral("jsmith"), QStringLiteral("Secret1"));
        test::TempDir otherFolder;
        const std::array<QString, 2> folders{desk.desk.platform().installFolder,
                                             installBeside(desk, otherFolder)};
        const std::array<QString, 2> names{QStringLiteral("DESK-A"), QStringLiteral("DESK-B")};

        for (int round = 0; round < kRounds; ++round) {
            // Every round starts with the account logged out and bound to no workstation, so the
            // previous round's winner does not refuse both stations.
            desk.execute("UPDATE userinfo SET status = 0, workstation = ''");
            // A new go file name each round, because the previous round's file is never removed
            // and still exists.
            const QString go = QDir(folders[0]).filePath(QStringLiteral("go%1").arg(round));
            std::array<std::unique_ptr<QProcess>, 2> stations;
            for (std::size_t i = 0; i < stations.size(); ++i) {
                stations[i] = std::make_unique<QProcess>();
                stations[i]->start(QStringLiteral(VTR_LOGIN_STATION), {folders[i], names[i], go});
            }
            for (auto& station : stations)
                QVERIFY(station->waitForReadyRead(30000));
            // Created only after both stations have printed their first line.
            QFile(go).open(QIODevice::WriteOnly);

            QStringList outcomes;
            QString winner;
            for (std::size_t i = 0; i < stations.size(); ++i) {
                QVERIFY(stations[i]->waitForFinished(30000));
                QCOMPARE(stations[i]->exitStatus(), QProcess::NormalExit);
                const QStringList lines = QString::fromUtf8(stations[i]->readAllStandardOutput())
                                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                // The first line, read before the go file existed, is dropped, and the rest is the
                // station's outcome.
                outcomes.append(lines.mid(1).join(QLatin1Char('\n')));
                if (stations[i]->exitCode() == 0)
                    winner = names[i];
            }
            // Sorting takes out which station won: the "User Error" text sorts before "logged in"
            // because an upper-case U comes before a lower-case l.
            outcomes.sort();
            QCOMPARE(outcomes, QStringList({kAlreadyLoggedIn, QStringLiteral("logged in")}));
            QCOMPARE(desk.account(QStringLiteral("jsmith"))->status, 1);
            QCOMPARE(desk.account(QStringLiteral("jsmith"))->workstation, winner);
        }
    }
};

QTEST_MAIN(tst_loginrace)
#include "tst_loginrace.moc"
