/*
 * Checks the shipped overdue report against the work-list library, which judges lateness with its
 * own rules. Each test case becomes one tracking row in a temporary database, inserted freshly for
 * each test by the fixture. The first test compares three answers per record: the report's groups,
 * the library's `overdueDates` and the work list's overdue filter. The second test does the same
 * for image removals inside a number of days, once with the default window and once with 7.
 */
#include "fixture.h"
#include "report/report.h"
#include "schema/worklist.h"

#include <QDate>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

using namespace vtr;

namespace {

// Folder of the shipped report definitions, set at build time through VTR_REPORTS_DIR.
const std::filesystem::path kReports = VTR_REPORTS_DIR;

using Fields = std::map<std::string, db::Value>;
using Kinds = std::set<std::string>;

// The report holds its own copy of the work list's rules in SQL; these records walk each rule
// so that the copy and the library can never drift apart unnoticed.
struct Case
{
    // Becomes the row's tracking_id and is the key every comparison below uses.
    int record;
    // Columns set on top of the defaults `test::insertTracking` fills in; days are given relative
    // to today.
    Fields fields;
    Kinds late;            // what the record is overdue with
    bool within30 = false; // removal within the default 30 days
    // Removal within 7 days; each case marked here is also marked within 30.
    bool within7 = false;
};

// Only a date strictly before today is late: 10003, due today, is not. A matching received date
// clears a due date (10002, 10005), and so does `complete` for the return only. 10011 is complete
// yet still late with its roughs. An extended return date in the future clears a past return date
// (10008), and one in the past counts only while the return date has passed too (10009 against
// 10010). The removal window runs from today to today plus its days: 7 is in both windows, 8 and
// 30 only in the default one, 31 and yesterday in neither.
std::vector<Case> cases()
{
    const auto day = test::storedDay;
    return {
        {10001, {{"roughsdue", day(-1)}}, {"Roughs"}},
        {10002, {{"roughsdue", day(-1)}, {"roughsrecvd", day(-2)}}, {}},
        {10003, {{"roughsdue", day(0)}}, {}},
        {10004, {{"artworkdue", day(-10)}, {"imagesdue", day(-3)}}, {"Artwork", "Images"}},
        {10005, {{"imagesdue", day(-3)}, {"imagesrcvd", day(-1)}, {"artworkdue", day(1)}}, {}},
        {10006, {{"returndate", day(-1)}}, {"Return"}},
        {10007, {{"returndate", day(-1)}, {"complete", 1}}, {}},
        {10008, {{"returndate", day(-5)}, {"extreturndate", day(5)}}, {}},
        {10009, {{"returndate", day(-5)}, {"extreturndate", day(-2)}}, {"Return"}},
        {10010, {{"returndate", day(5)}, {"extreturndate", day(-2)}}, {}},
        {10011, {{"roughsdue", day(-400)}, {"returndate", day(-30)}, {"complete", 1}}, {"Roughs"}},
        {10012, {{"imageremovaldate", day(0)}}, {}, true, true},
        {10013, {{"imageremovaldate", day(7)}}, {}, true, true},
        {10014, {{"imageremovaldate", day(8)}}, {}, true, false},
        {10015, {{"imageremovaldate", day(30)}}, {}, true, false},
        {10016, {{"imageremovaldate", day(31)}}, {}, false, false},
        {10017, {{"imageremovaldate", day(-1)}, {"returndate", day(-1)}}, {"Return"}},
    };
}

// Today in the library's own day type, read from the same clock `storedDay` uses, so the stored
// days and the judged day agree.
schema::worklist::Day today()
{
    const QDate d = QDate::currentDate();
    return schema::worklist::Day{std::chrono::year{d.year()},
                                 std::chrono::month{static_cast<unsigned>(d.month())},
                                 std::chrono::day{static_cast<unsigned>(d.day())}};
}

// Maps a column the library reports as late to the report's group label. Both return columns map
// to "Return", so a record late through either lands in one group. `at` throws for a column
// missing here, which fails the test outright.
std::string kindOf(const std::string& column)
{
    static const std::map<std::string, std::string> kinds{{"roughsdue", "Roughs"},
                                                          {"artworkdue", "Artwork"},
                                                          {"imagesdue", "Images"},
                                                          {"returndate", "Return"},
                                                          {"extreturndate", "Return"}};
    return kinds.at(column);
}

// Record ids the work list shows for a filter, judged as of today. The fetch bounds 0 and 1000
// cover all seventeen cases.
std::set<std::int64_t> listed(const db::Connection& c, const schema::worklist::Filter& filter)
{
    const schema::worklist::Query query(filter, {}, today());
    std::set<std::int64_t> ids;
    for (const auto& row : query.fetch(c, 0, 1000))
        ids.insert(row.record);
    return ids;
}

schema::worklist::Filter overdueOnly()
{
    schema::worklist::Filter filter;
    filter.overdue = true;
    return filter;
}

schema::worklist::Filter removalWithin(int days)
{
    schema::worklist::Filter filter;
    filter.removalWithinDays = days;
    return filter;
}

class OverdueReport : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const Case& c : cases())
            test::insertTracking(connection, c.record, c.fields);
    }

    // An empty `days` lets the definition's own default window stand; the second test reads that
    // default as 30.
    report::Report run(const QString& days = {}) const
    {
        return report::run(report::loadDefinition(kReports / "overdue.rpt"), connection,
                           test::deskLimits(), days);
    }

    const test::TempDatabase database;
    // Declared after `database` because members are built in declaration order and `open` needs
    // the database to exist.
    db::Connection connection = database.open();
};

TEST_F(OverdueReport, GroupsWhatIsLateAsTheWorkListJudgesIt)
{
    // The first table holds the overdue rows; each group lists indices into its rows, and column 1
    // of a row holds the record id.
    const report::Report shown = run();
    const report::Table& overdue = shown.tables.at(0);
    std::map<std::int64_t, Kinds> reported;
    for (const report::Group& group : overdue.groups)
        for (const int row : group.rows)
            reported[overdue.rows[static_cast<std::size_t>(row)][1].toLongLong()].insert(
                group.label.toStdString());

    std::map<std::int64_t, Kinds> expected;
    std::map<std::int64_t, Kinds> library;
    for (const Case& c : cases()) {
        if (!c.late.empty())
            expected[c.record] = c.late;
        // Looks a column up the way the library expects. A column the case leaves out reads as
        // null, except `complete`, which reads as 0 to match the default row.
        const auto field = [&](const std::string& column) {
            const auto found = c.fields.find(column);
            return found == c.fields.end() ? db::Value(column == "complete" ? 0 : db::Value())
                                           : found->second;
        };
        // Asks the library directly about each record, so a mismatch shows whether the report or
        // the library has moved.
        for (const auto& late : schema::worklist::overdueDates(connection, field, today()))
            library[c.record].insert(kindOf(late.column));
    }
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(library, expected);

    std::set<std::int64_t> records;
    for (const auto& [record, kinds] : reported)
        records.insert(record);
    // Checks that the set of records with any late kind is exactly what the work list's overdue
    // filter lists.
    EXPECT_EQ(records, listed(connection, overdueOnly()));

    QStringList labels;
    for (const report::Group& group : overdue.groups)
        labels.append(group.label);
    EXPECT_EQ(labels, QStringList({u"Roughs"_s, u"Artwork"_s, u"Images"_s, u"Return"_s}));
    // Records 10001 and 10011 are the two late with roughs, so the group heading counts 2.
    EXPECT_TRUE(shown.html.contains(QStringLiteral("Roughs overdue (2)")));
}

TEST_F(OverdueReport, ListsRemovalsWithinTheDaysAsTheWorkListDoes)
{
    // Each pass pairs a parameter with a pointer to the Case flag that holds its expected answer:
    // no parameter goes with `within30`, "7" with `within7`.
    for (const auto& [days, within] :
         {std::pair{QString(), &Case::within30}, std::pair{QStringLiteral("7"), &Case::within7}}) {
        const report::Report shown = run(days);
        std::set<std::int64_t> reported;
        for (const QStringList& row : shown.tables.at(1).rows)
            reported.insert(row[0].toLongLong());
        std::set<std::int64_t> expected;
        for (const Case& c : cases())
            if (c.*within)
                expected.insert(c.record);
        // The window the work list is asked for: 30 when no days were given, else the number
        // passed.
        const int n = days.isEmpty() ? 30 : days.toInt();
        EXPECT_EQ(reported, expected) << n;
        EXPECT_EQ(reported, listed(connection, removalWithin(n))) << n;
        EXPECT_TRUE(shown.html.contains(QStringLiteral("Removal within %1 days").arg(n)));
    }
}

} // namespace
