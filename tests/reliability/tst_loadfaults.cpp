// Several client processes on one database file: record numbers and record locks under load,
// a saving process killed at random, and the administrator's repair while clients have the
// file open. Each test prints its figure as a "[ figure ]" line.
//
// The full figures take minutes; by default the test runs a shorter load:
//   tst_reliability_loadfaults --saves-each 200 --crash-rounds 100

#include "trackingdesk.h"

#include "db/connection.h"
#include "schema/maintenance.h"
#include "support/pgserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

using namespace vtr;
using test::TrackingDesk;

namespace {

constexpr char kFileOnly[] = "repair compacts the shared file; a server keeps its own storage";

int savesEach = 50;
int crashRounds = 20;

struct Outcome
{
    int exitCode;
    QStringList lines; // after "ready"
};

QStringList outputLines(QProcess& process)
{
    return QString::fromUtf8(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString login(int station)
{
    return QStringLiteral("st%1").arg(station);
}

QString computer(int station)
{
    return QStringLiteral("DESK-%1").arg(station + 20);
}

// Station processes on the desk's installation, each logged in as its own user at its own
// workstation, started together and let go at one moment.
class Stations
{
public:
    Stations(TrackingDesk& desk, int count) : desk_(desk), count_(count)
    {
        for (int i = 0; i < count; ++i)
            desk.execute("INSERT INTO userinfo VALUES ('Load', 'Station', ?, 'x', 1, ?)",
                         {login(i).toStdString(), computer(i).toStdString()});
    }

    // Starts every station in `mode` and waits until each says it is ready.
    bool start(const QStringList& mode)
    {
        go_ = QDir(desk_.program.platform().installFolder)
                  .filePath(QStringLiteral("go-%1").arg(++round_));
        processes_.clear();
        for (int i = 0; i < count_; ++i) {
            processes_.push_back(std::make_unique<QProcess>());
            processes_.back()->start(
                QStringLiteral(VTR_STATION),
                QStringList{desk_.program.platform().installFolder, computer(i), login(i), go_} +
                    mode);
        }
        for (auto& process : processes_)
            if (!process->waitForReadyRead(60000))
                return false;
        return true;
    }

    void go() const { QFile(go_).open(QIODevice::WriteOnly); }

    // What each station reported. One that did not end by itself is stopped, and its last
    // line says so, for the callers' checks of the lines to show.
    std::vector<Outcome> finish()
    {
        std::vector<Outcome> outcomes;
        for (auto& process : processes_) {
            const bool ended = process->waitForFinished(120000);
            if (!ended) {
                process->kill();
                process->waitForFinished();
            }
            Outcome outcome{process->exitCode(), outputLines(*process).mid(1)};
            if (!ended || process->exitStatus() != QProcess::NormalExit) {
                outcome.exitCode = -1;
                outcome.lines << (ended ? u"crashed: "_s : u"did not end: "_s) +
                                     QString::fromUtf8(process->readAllStandardError());
            }
            outcomes.push_back(outcome);
        }
        return outcomes;
    }

    QProcess& process(int i) { return *processes_[static_cast<std::size_t>(i)]; }

private:
    const TrackingDesk& desk_;
    int count_;
    int round_ = 0;
    QString go_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

struct ToolRun
{
    int exitCode;
    QStringList lines;
};

ToolRun vtrtool(const QStringList& args)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VTR_DB_KEY"), QString::fromStdString(test::kTestKey));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(VTR_TOOL), args);
    tool.closeWriteChannel(); // unlock lists the marks and releases none
    if (!tool.waitForFinished(60000))
        return {-1, {}};
    // Each prompt unanswered leaves the next line after it.
    const QString prompt = QStringLiteral("Release it? [y/N] ");
    return {tool.exitCode(), outputLines(tool).replaceInStrings(prompt, QString())};
}

std::int64_t number(const TrackingDesk& desk, const std::string& sql)
{
    return desk.program.dbconn.scalar(sql).toInt();
}

// The marks as the tables hold them, in the words `vtrtool unlock` lists them with.
QStringList marksInTables(const TrackingDesk& desk)
{
    QStringList marks;
    for (const db::Row& row : desk.program.dbconn.query(
             "SELECT login, workstation FROM userinfo WHERE status = 1 ORDER BY login"))
        marks << QStringLiteral("account %1 logged in at %2")
                     .arg(QString::fromStdString(row[0].toText()),
                          QString::fromStdString(row[1].toText()));
    for (const db::Row& row : desk.program.dbconn.query(
             "SELECT tracking_id, recuser FROM tracking WHERE recstatus = 1 ORDER BY tracking_id"))
        marks << QStringLiteral("record %1 locked by %2")
                     .arg(row[0].toInt())
                     .arg(QString::fromStdString(row[1].toText()));
    return marks;
}

void figure(const QString& text)
{
    std::printf("[ figure ] %s\n", qPrintable(text));
    std::fflush(stdout);
}

} // namespace

class tst_loadfaults : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Only the stations' own accounts are logged in.
        desk_ = std::make_unique<TrackingDesk>();
        desk_->execute("UPDATE userinfo SET status = 0, workstation = ''");
    }
    void cleanup()
    {
        desk_.reset();
        ownServer_.reset();
    }

    // 8 stations save new records through the window at once: every number once, one row per
    // number and per save, the counter at the last number, and no message shown.
    void recordNumbersUnderLoad()
    {
        constexpr int kStations = 8;
        Stations stations(*desk_, kStations);
        QVERIFY(stations.start({QStringLiteral("save"), QString::number(savesEach)}));
        QElapsedTimer clock;
        clock.start();
        stations.go();
        const std::vector<Outcome> outcomes = stations.finish();
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(outcomes.size(), std::size_t{kStations});
        int saved = 0;
        for (const Outcome& outcome : outcomes) {
            const QStringList others = outcome.lines.filter(QRegularExpression(u"^(?!saved )"_s));
            QVERIFY2(others.isEmpty(), qPrintable(others.join(u" / "_s)));
            QCOMPARE(outcome.exitCode, 0);
            saved += static_cast<int>(outcome.lines.size());
        }
        const std::int64_t rows = number(*desk_, "SELECT count(*) FROM tracking");
        const std::int64_t numbers =
            number(*desk_, "SELECT count(DISTINCT tracking_id) FROM tracking");
        const std::int64_t saves = number(*desk_, "SELECT count(DISTINCT reference) FROM tracking");
        const std::int64_t counter = number(*desk_, "SELECT nextitem FROM sysinfo");
        figure(QStringLiteral("record numbers: %1 processes x %2 saves through the window in %3 "
                              "ms: %4 reported, %5 distinct numbers, %6 rows, %7 distinct saves "
                              "stored, counter %8, messages shown 0")
                   .arg(kStations)
                   .arg(savesEach)
                   .arg(elapsed)
                   .arg(saved)
                   .arg(numbers)
                   .arg(rows)
                   .arg(saves)
                   .arg(counter));
        const int total = kStations * savesEach;
        QCOMPARE(saved, total);
        QCOMPARE(rows, total);
        QCOMPARE(numbers, rows);
        QCOMPARE(saves, rows);
        QCOMPARE(counter, 10000 + total);
        QCOMPARE(number(*desk_, "SELECT min(tracking_id) FROM tracking"), 10001);
    }

    // 8 stations save new records and then edit each one's reference, at once: every record
    // has one creation entry and one entry for its reference, written by its own station, and
    // none for the fields each save wrote unchanged or the record lock.
    void historyUnderLoad()
    {
        constexpr int kStations = 8;
        const int each = std::max(1, savesEach / 5);
        Stations stations(*desk_, kStations);
        QVERIFY(stations.start({QStringLiteral("saveedit"), QString::number(each)}));
        stations.go();
        const std::vector<Outcome> outcomes = stations.finish();
        QCOMPARE(outcomes.size(), std::size_t{kStations});
        for (const Outcome& outcome : outcomes) {
            const QStringList others =
                outcome.lines.filter(QRegularExpression(u"^(?!saved |editing |edited )"_s));
            QVERIFY2(others.isEmpty(), qPrintable(others.join(u" / "_s)));
            QCOMPARE(outcome.exitCode, 0);
        }
        const int total = kStations * each;
        QCOMPARE(number(*desk_, "SELECT count(*) FROM tracking"), total);
        const std::int64_t entries = number(*desk_, "SELECT count(*) FROM history");
        const std::int64_t created =
            number(*desk_, "SELECT count(DISTINCT keyvalue) FROM history WHERE columnname = '' AND "
                           "newvalue = 'created' AND keyvalue IN (SELECT CAST(tracking_id AS TEXT) "
                           "FROM tracking)");
        const std::int64_t edited = number(
            *desk_, "SELECT count(*) FROM history h JOIN tracking t ON h.keyvalue = "
                    "CAST(t.tracking_id AS TEXT) "
                    "WHERE h.columnname = 'reference' AND h.newvalue = t.reference AND "
                    "h.oldvalue || ' edited' = t.reference AND substr(h.oldvalue, 1, "
                    "length(h.login) + 1) = h.login || '/' AND "
                    "h.workstation = (SELECT workstation FROM userinfo u WHERE u.login = h.login)");
        figure(QStringLiteral("history: %1 processes x %2 saves and edits: %3 entries, %4 "
                              "records with their creation, %5 reference changes by their own "
                              "station")
                   .arg(kStations)
                   .arg(each)
                   .arg(entries)
                   .arg(created)
                   .arg(edited));
        QCOMPARE(created, total);
        QCOMPARE(edited, total);
        QCOMPARE(entries, 2 * total);
    }

    // 8 stations press Edit on the same 20 records at once: each record gets one holder, the
    // lock stored is that holder's, and every other station is told the holder's name.
    void recordLocksUnderLoad()
    {
        constexpr int kStations = 8;
        constexpr int kRecords = 20;
        for (int id = 10001; id <= 10000 + kRecords; ++id)
            desk_->addRecord(id);
        Stations stations(*desk_, kStations);
        QVERIFY(stations.start({QStringLiteral("lock")}));
        stations.go();
        const std::vector<Outcome> outcomes = stations.finish();
        QCOMPARE(outcomes.size(), std::size_t{kStations});
        std::map<QString, QStringList> holders; // record: logins that got its lock
        std::map<QString, QStringList> told;    // record: holders the losers were told of
        const QRegularExpression refused(
            QStringLiteral("^refused (\\d+) \\| Record Locked \\| information \\| This record is "
                           "current locked by (\\S+)$"));
        for (int i = 0; i < kStations; ++i) {
            const QStringList& lines = outcomes[static_cast<std::size_t>(i)].lines;
            QCOMPARE(lines.size(), kRecords);
            for (const QString& line : lines) {
                if (line.startsWith(QStringLiteral("locked ")))
                    holders[line.mid(7)] << login(i);
                else if (const QRegularExpressionMatch m = refused.match(line); m.hasMatch())
                    told[m.captured(1)] << m.captured(2);
                else
                    QFAIL(qPrintable(u"unexpected: "_s + line));
            }
        }
        int losers = 0;
        for (int id = 10001; id <= 10000 + kRecords; ++id) {
            const QString key = QString::number(id);
            QCOMPARE(holders[key].size(), 1);
            const QString holder = holders[key].front();
            QCOMPARE(told[key], QStringList(kStations - 1, holder));
            QCOMPARE(desk_->record(id).at("recuser"), db::Value(holder.toStdString()));
            QCOMPARE(desk_->record(id).at("recstatus"), db::Value(1));
            losers += static_cast<int>(told[key].size());
        }
        QSet<QString> winners;
        for (const auto& [record, logins] : holders)
            winners.insert(logins.front());
        figure(QStringLiteral("record locks: %1 processes x %2 records: %3 holders (one per "
                              "record, %4 different stations won), %5 losers all told the holder")
                   .arg(kStations)
                   .arg(kRecords)
                   .arg(holders.size())
                   .arg(winners.size())
                   .arg(losers));
    }

    // 4 stations save through the window while the server restarts under them: a New or Save
    // the window refused said why and kept what was entered, and tried again it landed; every
    // save landed once and none twice.
    void serverRestartWhileSaving()
    {
        if (!desk_->onServer())
            QSKIP("a shared file has no server to restart");
        // A server of its own: the run's serves other tests at the same time.
        ownServer_ = std::make_unique<test::PgServer>();
        desk_ = std::make_unique<TrackingDesk>(test::createDeskDatabase(*ownServer_));
        desk_->execute("UPDATE userinfo SET status = 0, workstation = ''");
        constexpr int kStations = 4;
        Stations stations(*desk_, kStations);
        QVERIFY(stations.start({QStringLiteral("persist"), QString::number(savesEach)}));
        stations.go();
        QThread::msleep(300);
        QElapsedTimer clock;
        clock.start();
        ownServer_->restart();
        const qint64 restart = clock.elapsed();
        const std::vector<Outcome> outcomes = stations.finish();
        QCOMPARE(outcomes.size(), std::size_t{kStations});
        const QString lost = u"| Connection Lost | exclamation | The connection to the database "
                             u"server was lost, so nothing was saved."_s;
        qsizetype refused = 0;
        for (const Outcome& outcome : outcomes) {
            const QStringList others =
                outcome.lines.filter(QRegularExpression(u"^(?!saved |unsaved |no new record )"_s));
            QStringList refusals =
                outcome.lines.filter(QRegularExpression(u"^(unsaved|no new record) "_s));
            refusals.removeDuplicates();
            QVERIFY2(others.isEmpty(),
                     qPrintable(others.join(u" / "_s) + u" after "_s + refusals.join(u" / "_s)));
            for (const QString& line :
                 outcome.lines.filter(QRegularExpression(u"^(unsaved|no new record) "_s))) {
                QVERIFY2(line.contains(lost), qPrintable(line));
                ++refused;
            }
            QCOMPARE(outcome.lines.filter(QRegularExpression(u"^saved "_s)).size(), savesEach);
        }
        const int total = kStations * savesEach;
        QCOMPARE(number(*desk_, "SELECT count(*) FROM tracking"), total);
        QCOMPARE(number(*desk_, "SELECT count(DISTINCT reference) FROM tracking"), total);
        QCOMPARE(number(*desk_, "SELECT nextitem FROM sysinfo"), 10000 + total);
        figure(QStringLiteral("server restart: %1 processes x %2 saves, the server restarted in "
                              "%3 ms under them: %4 News or Saves refused as not saved with the "
                              "entry kept, each tried again; %5 rows, none twice")
                   .arg(kStations)
                   .arg(savesEach)
                   .arg(restart)
                   .arg(refused)
                   .arg(total));
    }

    // Repair while a client has the file open without anyone logged in: completed, with every
    // row and the marker, and the client reads them after it.
    void repairWhileAnotherClientHasTheFileOpen()
    {
        if (desk_->onServer())
            QSKIP(kFileOnly);
        addRecords(50);
        Stations stations(*desk_, 1);
        desk_->execute("UPDATE userinfo SET status = 0, workstation = ''");
        QVERIFY(stations.start({QStringLiteral("hold")}));
        const auto before = fingerprint();
        schema::repairDatabase(desk_->database().toStdString(), test::kTestKey);
        stations.go();
        const std::vector<Outcome> outcomes = stations.finish();
        QCOMPARE(outcomes.size(), std::size_t{1});
        QCOMPARE(
            outcomes[0].lines,
            QStringList{QStringLiteral("rows 50 marker %1").arg(db::Connection::kSchemaMarker)});
        QCOMPARE(fingerprint(), before);
        QCOMPARE(vtrtool({QStringLiteral("check"), desk_->database()}).lines, QStringList{u"ok"_s});
        figure(QStringLiteral("compaction with another client's file open: completed, 50 of 50 "
                              "rows and the marker kept, seen by the other client"));
    }

    // Repair while a client is logged in at the tracking window: refused with its reason,
    // nothing changed, and the client saves afterwards.
    void repairWhileAClientIsLoggedIn()
    {
        if (desk_->onServer())
            QSKIP(kFileOnly);
        addRecords(50);
        Stations stations(*desk_, 1);
        QVERIFY(stations.start({QStringLiteral("save"), QStringLiteral("3")}));
        const auto before = fingerprint();
        try {
            schema::repairDatabase(desk_->database().toStdString(), test::kTestKey);
            QFAIL("repaired while a client was logged in");
        } catch (const db::Error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString::fromUtf8(schema::kStillLoggedIn));
        }
        QCOMPARE(fingerprint(), before);
        stations.go();
        const std::vector<Outcome> outcomes = stations.finish();
        QCOMPARE(outcomes.size(), std::size_t{1});
        QCOMPARE(outcomes[0].lines,
                 QStringList({u"saved st0/1"_s, u"saved st0/2"_s, u"saved st0/3"_s}));
        QCOMPARE(number(*desk_, "SELECT count(*) FROM tracking"), 53);
        figure(QStringLiteral("compaction with a client logged in: refused (\"%1\"), 50 rows "
                              "and the marker kept, the client saved 3 more")
                   .arg(QString::fromUtf8(schema::kStillLoggedIn)));
    }

    // A station saving and editing is killed at a random moment, round after round: the file
    // checks ok, no save is half applied, every save it reported is there, and `vtrtool
    // unlock` lists exactly the marks it left.
    void killedWhileSaving()
    {
        Stations stations(*desk_, 1);
        int saves = 0;
        int edits = 0;
        int diedEditing = 0;
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < crashRounds; ++round) {
            desk_->execute("UPDATE userinfo SET status = 1 WHERE login = ?",
                           {login(0).toStdString()});
            QVERIFY(stations.start({QStringLiteral("churn")}));
            stations.go();
            QThread::msleep(QRandomGenerator::global()->bounded(300));
            stations.process(0).kill();
            QVERIFY(stations.process(0).waitForFinished(60000));
            const QStringList lines = outputLines(stations.process(0)).mid(1);

            const ToolRun check = vtrtool({QStringLiteral("check"), desk_->database()});
            // A server's check lists each table's rows before its verdict.
            QCOMPARE(check.lines.value(check.lines.size() - 1), u"ok"_s);
            QCOMPARE(check.exitCode, 0);
            checkWhole(lines);
            const QStringList marks = marksInTables(*desk_);
            checkLeftByTheStation(marks, lines);
            const ToolRun unlock = vtrtool({QStringLiteral("unlock"), desk_->database()});
            QCOMPARE(unlock.lines.filter(QRegularExpression(u"^(account|record) "_s)), marks);

            saves += static_cast<int>(lines.filter(QRegularExpression(u"^saved "_s)).size());
            edits += static_cast<int>(lines.filter(QRegularExpression(u"^edited "_s)).size());
            diedEditing += marks.size() > 1 ? 1 : 0;
            desk_->execute("UPDATE tracking SET recstatus = 0, recuser = ''");
        }
        figure(QStringLiteral("crashes: %1 rounds killed with kill -9 after 0-300 ms in %2 ms: "
                              "%3 saves and %4 edits reported and found, %5 deaths holding a "
                              "record lock, vtrtool check ok %1 of %1, no half-applied save, "
                              "vtrtool unlock listed exactly the marks left %1 of %1")
                   .arg(crashRounds)
                   .arg(clock.elapsed())
                   .arg(saves)
                   .arg(edits)
                   .arg(diedEditing));
    }

private:
    void addRecords(int count) const
    {
        for (int id = 10001; id <= 10000 + count; ++id)
            desk_->addRecord(id);
        desk_->execute("UPDATE sysinfo SET nextitem = ?", {10000 + count});
    }

    std::pair<std::vector<db::Row>, int> fingerprint() const
    {
        const db::Connection c = desk_->connect();
        return {c.query("SELECT * FROM tracking ORDER BY tracking_id"), c.schemaMarker()};
    }

    // Every number up to the counter is one whole record; what the station reported is stored.
    void checkWhole(const QStringList& lines) const
    {
        const std::int64_t counter = number(*desk_, "SELECT nextitem FROM sysinfo");
        QCOMPARE(number(*desk_, "SELECT count(*) FROM tracking"), counter - 10000);
        QCOMPARE(number(*desk_, "SELECT coalesce(max(tracking_id), 10000) FROM tracking"), counter);
        QCOMPARE(number(*desk_, "SELECT count(*) FROM tracking WHERE source_id IS NULL OR "
                                "status = '' OR (reference = 'Edited' AND recstatus = 1)"),
                 0);
        for (const QString& line : lines) {
            const QStringList words = line.split(QLatin1Char(' '));
            const auto record = desk_->record(words.at(1).toInt());
            QVERIFY2(!record.empty(), qPrintable(u"lost: "_s + line));
            if (words[0] == QStringLiteral("edited"))
                QVERIFY2(record.at("reference") == db::Value("Edited"),
                         qPrintable(line + u" holds "_s +
                                    QString::fromStdString(record.at("reference").toText()) +
                                    u" after "_s + lines.join(QLatin1Char(','))));
        }
    }

    // The station's account, and a record lock only where the station was editing: after the
    // line that says Edit took the lock until the edit's save, which may have been stored just
    // before the kill, and after a save until that line, the lock may have been stored too.
    void checkLeftByTheStation(const QStringList& marks, const QStringList& lines) const
    {
        QVERIFY(!marks.isEmpty());
        QCOMPARE(marks.front(),
                 QStringLiteral("account %1 logged in at %2").arg(login(0), computer(0)));
        const QString last = lines.isEmpty() ? QString() : lines.back().section(u' ', 1, 1);
        if (marks.size() == 1) {
            if (!lines.isEmpty() && lines.back().startsWith(QStringLiteral("editing ")))
                QCOMPARE(desk_->record(last.toInt()).at("reference"), db::Value("Edited"));
            return;
        }
        QCOMPARE(marks.size(), 2);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(marks[1], QStringLiteral("record %1 locked by %2").arg(last, login(0)));
        QVERIFY2(!lines.back().startsWith(QStringLiteral("edited ")), qPrintable(lines.back()));
        QCOMPARE(desk_->record(last.toInt()).at("reference"), db::Value("Crash"));
    }

    std::unique_ptr<TrackingDesk> desk_;
    std::unique_ptr<test::PgServer> ownServer_;
};

// Takes `name N` out of the arguments QTest reads.
void takeoption(QStringList& args, const QString& name, int& value)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return;
    value = args.at(at + 1).toInt();
    args.remove(at, 2);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    takeoption(args, QStringLiteral("--saves-each"), savesEach);
    takeoption(args, QStringLiteral("--crash-rounds"), crashRounds);
    tst_loadfaults test;
    return QTest::qExec(&test, args);
}

#include "tst_loadfaults.moc"
