/*
 * Checks the start-of-day report. deskreports::dayrange turns a date into a pair of timestamp
 * strings. deskreports::startofday collects a row of tracking id and grouping into sodrpt for each
 * date column falling on that day, then builds the report from the loaded definition. Test records
 * are written through desk.elsewhere(), apart from program.dbconn, which runs the report. A
 * leftover sodrpt row is planted first; it must not appear after a successful run and must survive
 * a failed one. The last test runs two station processes against one file at once.
 */
#include "reportdesk.h"
#include "rows.h"

#include "deskreports/startofday.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace vtr;
using test::ReportDesk;

namespace {

using SodRows = std::vector<std::pair<int, int>>;
using Records = std::vector<std::map<std::string, db::Value>>; // numbered from 10001

// The report definition installed with the program; each test loads it afresh, and the failure
// test edits its own copy.
const std::filesystem::path kSod = std::filesystem::path(VTR_REPORTS_DIR) / "sod.rpt";

// Timestamp text in the stored form, the ISO date, a space, then the time; a day given without a
// time reads as that date followed by 00:00:00.
std::string stored(QDate day, const char* time = "00:00:00")
{
    return (day.toString(Qt::ISODate) + u" "_s + QString::fromUtf8(time)).toStdString();
}

} // namespace

class tst_startofday : public QObject
{
    Q_OBJECT

private slots:
    // from is the day at midnight and before is the next midnight, checked across the end of
    // February in a leap year and across a year end.
    void daysAreWholeCalendarDays_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("before");
        QTest::newRow("1 March 2009") << QDate(2009, 3, 1) << "2009-03-01 00:00:00"
                                      << "2009-03-02 00:00:00";
        QTest::newRow("leap day") << QDate(2024, 2, 28) << "2024-02-28 00:00:00"
                                  << "2024-02-29 00:00:00";
        QTest::newRow("year end") << QDate(2024, 12, 31) << "2024-12-31 00:00:00"
                                  << "2025-01-01 00:00:00";
    }

    void daysAreWholeCalendarDays()
    {
        QFETCH(QDate, day);
        QFETCH(QString, from);
        QFETCH(QString, before);
        const deskreports::DayRange range = deskreports::dayrange(day);
        QCOMPARE(QString::fromStdString(range.from), from);
        QCOMPARE(QString::fromStdString(range.before), before);
    }

    // Each row pairs records, numbered from 10001 by position, with the sodrpt rows expected after
    // the run. A date exactly at the next midnight, or at the last second of the day before, is
    // left out, so the range includes from and excludes before; any time within the day counts.
    void collectsEachDateOfTheDayWithItsGrouping_data()
    {
        const QDate day(2009, 3, 1);
        using Fields = std::map<std::string, db::Value>;
        QTest::addColumn<Records>("records");
        QTest::addColumn<SodRows>("rows");
        QTest::newRow("none today")
            << Records{{{"roughsdue", stored(day.addDays(1))}}} << SodRows{};
        QTest::newRow("yesterday and the last second before the day")
            << Records{{{"returndate", stored(day.addDays(-1))}},
                       {{"returndate", stored(day.addDays(-1), "23:59:59")}}}
            << SodRows{};
        QTest::newRow("one record, two dates today")
            << Records{{{"roughsdue", stored(day)}, {"imagesdue", stored(day)}}}
            << SodRows{{10001, 1}, {10001, 3}};
        Fields everyDate;
        for (const char* column : deskreports::kStartOfDayColumns)
            everyDate[column] = stored(day, "17:45:00");
        // Record 10001 has no dates and adds no row; record 10002 has every column at 17:45 and
        // gets groupings 1 to 8, one per column.
        QTest::newRow("every date, at any time of the day")
            << Records{{}, everyDate} << SodRows{{10002, 1}, {10002, 2}, {10002, 3}, {10002, 4},
                                                 {10002, 5}, {10002, 6}, {10002, 7}, {10002, 8}};
        // Rows come ordered by grouping, then by record: artworkdue gives grouping 2 and
        // publicationdate 7, so 10002 leads and 10001 and 10003 follow.
        QTest::newRow("several records") << Records{{{"publicationdate", stored(day)}},
                                                    {{"artworkdue", stored(day)}},
                                                    {{"publicationdate", stored(day)}}}
                                         << SodRows{{10002, 2}, {10001, 7}, {10003, 7}};
    }

    void collectsEachDateOfTheDayWithItsGrouping()
    {
        QFETCH(Records, records);
        QFETCH(SodRows, rows);
        ReportDesk desk;
        for (std::size_t i = 0; i < records.size(); ++i)
            test::insertTracking(desk.elsewhere(), 10001 + static_cast<int>(i), records[i]);
        // What an earlier run left, by any station.
        desk.elsewhere().execute("INSERT INTO sodrpt (tracking_id, grouping) VALUES (10099, 5)");

        const report::Report shown = deskreports::startofday(
            desk.program.dbconn, report::loadDefinition(kSod), QDate(2009, 3, 1));

        // The report's main table has exactly as many rows as were collected.
        QCOMPARE(desk.sodrows(), rows);
        QCOMPARE(shown.mainTable().rows.size(), rows.size());
    }

    void aFailedReportLeavesTheRowsAsTheyWere()
    {
        ReportDesk desk;
        test::insertTracking(desk.elsewhere(), 10001, {{"roughsdue", stored(QDate(2009, 3, 1))}});
        desk.elsewhere().execute("INSERT INTO sodrpt (tracking_id, grouping) VALUES (10099, 5)");
        report::Definition broken = report::loadDefinition(kSod);
        // A query naming a column sodrpt lacks, so building the report fails with report::Error.
        broken.queries.front().sql = u"SELECT nothing FROM sodrpt"_s;

        QVERIFY_THROWS_EXCEPTION(
            report::Error, deskreports::startofday(desk.program.dbconn, broken, QDate(2009, 3, 1)));
        // Only the leftover row remains: whatever the failed run wrote to sodrpt is undone.
        QCOMPARE(desk.sodrows(), (SodRows{{10099, 5}}));
        // The connection is free for the next command.
        desk.program.dbconn.execute("DELETE FROM sodrpt");
    }

    // Two workstations on one file, each listing its own day over and over: neither report
    // ever shows the other's rows.
    void twoClientsAtOnceEachReadTheirOwnRows()
    {
        ReportDesk desk;
        const QDate first(2009, 3, 1);
        const QDate second(2009, 3, 2);
        // Twenty records alternate days: 10001, 10003 and so on fall on the first day, the even
        // numbers on the second, each with two date columns due.
        for (int i = 0; i < 20; ++i)
            test::insertTracking(desk.elsewhere(), 10001 + i,
                                 {{"roughsdue", stored(i % 2 == 0 ? first : second)},
                                  {"artworkdue", stored(i % 2 == 0 ? first : second)}});
        // Starts one station for `day`; after its fixed arguments come the record numbers it must
        // find, each listed twice for its two dates, sorted.
        const auto station = [&](QDate day, int firstRecord) {
            QStringList args{desk.database(), QString::fromStdString(test::kTestKey),
                             QString::fromStdString(kSod.string()), day.toString(Qt::ISODate),
                             u"40"_s};
            QStringList records;
            // From firstRecord in steps of two, stopping below 10021, gives ten records and twenty
            // entries.
            for (int i = firstRecord; i < 10021; i += 2)
                records << QString::number(i) << QString::number(i);
            records.sort();
            auto process = std::make_unique<QProcess>();
            process->start(QString::fromUtf8(VTR_SOD_STATION), args + records);
            return process;
        };
        const auto a = station(first, 10001);
        const auto b = station(second, 10002);
        // Both stations run at once and each must exit normally with code 0; on failure, its
        // standard error is shown.
        for (QProcess* process : {a.get(), b.get()}) {
            QVERIFY(process->waitForFinished(60000));
            QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                     process->readAllStandardError().constData());
        }
    }
};

QTEST_MAIN(tst_startofday)
#include "tst_startofday.moc"
