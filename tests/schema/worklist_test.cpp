/*
 * Tests the work list: which records each filter keeps, how text search matches, sort order,
 * paging, the filter's description in words, and the outstanding and overdue rules. Desk holds a
 * temporary file database with two sources. Its add inserts a tracking row from defaults
 * overridden by the test's fields, and its ids runs a Query for kToday and checks that the count
 * agrees with the rows fetched. Dates are written at midnight through stored and daysAgo, so every
 * offset is counted in whole days from kToday.
 */
#include "schema/worklist.h"

#include "db/connection.h"
#include "db/error.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <map>

using namespace vtr;
using namespace std::chrono;
using schema::worklist::Column;
using schema::worklist::Day;
using schema::worklist::Filter;
using schema::worklist::Query;
using schema::worklist::Sort;

namespace {

using Fields = std::map<std::string, db::Value>;

// A fixed day, so due dates never move with the real calendar.
constexpr Day kToday{2026y, December, 14d};

// A database with two sources and the records a test adds.
struct Desk
{
    // The second source's name carries an accent and a quote, for the source and text searches.
    Desk()
    {
        for (const auto& [id, name] :
             {std::pair{1, "Coastline Photos"}, std::pair{2, "Musée d'Orsay"}})
            db.execute("INSERT INTO source (source_id, name, add1, county, postcode, tel, "
                       "agent_id, graphictype, agerange) VALUES (?, ?, 'a', 'b', 'c', 'd', 1, "
                       "'e', 'f')",
                       {id, name});
    }

    void add(int id, const Fields& fields = {})
    {
        // The defaults leave a record incomplete, at source 1, with no due dates set, so nothing
        // is outstanding unless a test adds a date.
        Fields row{{"tracking_id", id},      {"reference", "PD/" + std::to_string(id)},
                   {"designer", "Ann Lee"},  {"user", "jsmith"},
                   {"publication", "Atlas"}, {"noofimages", 1},
                   {"source_id", 1},         {"status", "Commissioned"},
                   {"complete", 0},          {"editor", "Cara Doyle"}};
        // A field replaces the default for the same column or adds a new column.
        for (const auto& [column, value] : fields)
            row[column] = value;
        test::insertRow(db, "tracking", row);
    }

    // A 1000-row page reaches every record these tests add, so the count check holds for each
    // filter case.
    std::vector<std::int64_t> ids(const Filter& filter, Sort sort = {}) const
    {
        const Query query(filter, sort, kToday);
        std::vector<std::int64_t> out;
        for (const auto& row : query.fetch(db, 0, 1000))
            out.push_back(row.record);
        EXPECT_EQ(query.count(db), static_cast<std::int64_t>(out.size()));
        return out;
    }

    test::TempDatabase file;
    db::Connection db = file.open();
};

std::string stored(Day day)
{
    return schema::worklist::isoDay(day) + " 00:00:00";
}

// Negative counts look ahead: daysAgo(1) is "2026-12-13 00:00:00" and daysAgo(-1) is "2026-12-15
// 00:00:00".
std::string daysAgo(int days)
{
    return stored(Day{sys_days{kToday} - std::chrono::days{days}});
}

struct RuleCase
{
    const char* name;
    Fields fields;
    Day today;
    std::string kind; // empty: nothing outstanding
    // Positive means late, zero means due today, and negative means the date is still ahead.
    int daysLate;
    std::vector<std::pair<std::string, int>> lateColumns; // what a window marks red
};

} // namespace

// The list and one record's judgement read the same rules; each case is checked both ways.
TEST(WorkList, OutstandingAndOverdueRules)
{
    // The earliest outstanding date sets the kind, so "earliest of several" is Images at 2 days
    // late, while both late columns are marked. A received date clears its due date even when it
    // came late, and complete clears the return. Of return and extended return, the later date
    // counts: "return extended beyond today" is −3 and "extended return earlier than the return"
    // is 1. Days are whole calendar days, so 15:30 today still gives 0.
    const std::vector<RuleCase> cases{
        {"nothing due", {}, kToday, "", 0, {}},
        {"roughs late", {{"roughsdue", daysAgo(1)}}, kToday, "Roughs", 1, {{"roughsdue", 1}}},
        {"roughs received",
         {{"roughsdue", daysAgo(5)}, {"roughsrecvd", daysAgo(6)}},
         kToday,
         "",
         0,
         {}},
        {"artwork due today, later that day",
         {{"artworkdue", schema::worklist::isoDay(kToday) + " 15:30:00"}},
         kToday,
         "Artwork",
         0,
         {}},
        {"images ahead", {{"imagesdue", daysAgo(-1)}}, kToday, "Images", -1, {}},
        {"images received late",
         {{"imagesdue", daysAgo(3)}, {"imagesrcvd", daysAgo(0)}},
         kToday,
         "",
         0,
         {}},
        {"return late", {{"returndate", daysAgo(4)}}, kToday, "Return", 4, {{"returndate", 4}}},
        {"return late but complete",
         {{"returndate", daysAgo(4)}, {"complete", 1}},
         kToday,
         "",
         0,
         {}},
        {"return extended beyond today",
         {{"returndate", daysAgo(4)}, {"extreturndate", daysAgo(-3)}},
         kToday,
         "Return",
         -3,
         {}},
        {"extended return late",
         {{"returndate", daysAgo(9)}, {"extreturndate", daysAgo(2)}},
         kToday,
         "Return",
         2,
         {{"extreturndate", 2}}},
        {"extended return earlier than the return",
         {{"returndate", daysAgo(1)}, {"extreturndate", daysAgo(8)}},
         kToday,
         "Return",
         1,
         {{"returndate", 1}}},
        {"extended return alone",
         {{"extreturndate", daysAgo(6)}},
         kToday,
         "Return",
         6,
         {{"extreturndate", 6}}},
        {"earliest of several",
         {{"roughsdue", daysAgo(-3)}, {"imagesdue", daysAgo(2)}, {"artworkdue", daysAgo(1)}},
         kToday,
         "Images",
         2,
         {{"artworkdue", 1}, {"imagesdue", 2}}},
        {"leap day: due the day before",
         {{"roughsdue", "2028-02-28 00:00:00"}},
         Day{2028y, February, 29d},
         "Roughs",
         1,
         {{"roughsdue", 1}}},
        {"leap day: due on it, a day after",
         {{"roughsdue", "2028-02-29 00:00:00"}},
         Day{2028y, March, 1d},
         "Roughs",
         1,
         {{"roughsdue", 1}}},
        {"leap day itself is due today",
         {{"artworkdue", "2028-02-29 00:00:00"}},
         Day{2028y, February, 29d},
         "Artwork",
         0,
         {}},
    };
    Desk desk;
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the table leaves exactly one record for each case on the shared Desk.
        desk.db.execute("DELETE FROM tracking");
        desk.add(1, c.fields);
        const auto rows = Query({}, {}, c.today).fetch(desk.db, 0, 10);
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].nextDueKind, c.kind);
        // With nothing outstanding there is no day count at all, not a count of zero.
        EXPECT_EQ(rows[0].daysLate, c.kind.empty() ? std::nullopt : std::optional(c.daysLate));
        EXPECT_EQ(rows[0].overdue(), !c.kind.empty() && c.daysLate > 0);
        EXPECT_EQ(rows[0].dueToday(), !c.kind.empty() && c.daysLate == 0);

        // overdueDates reads columns through the lambda. Map operator[] gives a default db::Value
        // for any column the case left unset, and complete starts at 0, as in the inserted row.
        Fields record{{"complete", 0}};
        for (const auto& [column, value] : c.fields)
            record[column] = value;
        std::vector<std::pair<std::string, int>> late;
        for (const auto& l : schema::worklist::overdueDates(
                 desk.db, [&](const std::string& column) { return record[column]; }, c.today))
            late.emplace_back(l.column, l.days);
        EXPECT_EQ(late, c.lateColumns);
    }
}

TEST(WorkList, FiltersCombineAndEachNarrows)
{
    Desk desk;
    desk.add(1, {{"roughsdue", daysAgo(3)}, {"publication", "Wild Britain"}});
    desk.add(2, {{"roughsdue", daysAgo(3)}, {"designer", "Bob Ray"}, {"user", "akhan"}});
    desk.add(3, {{"imagesdue", daysAgo(-2)}, {"publication", "Wild Britain"}, {"source_id", 2}});
    desk.add(4, {{"returndate", daysAgo(-10)}, {"status", "Received"}, {"complete", 1}});
    desk.add(5, {{"imageremovaldate", daysAgo(-30)}, {"editor", "Dan Moss"}});
    desk.add(6, {{"imageremovaldate", daysAgo(-31)}, {"returndate", daysAgo(20)}});
    desk.add(7, {{"imageremovaldate", daysAgo(1)}, {"artworkdue", daysAgo(-6)}});
    desk.add(8, {{"artworkdue", daysAgo(-7)}, {"publication", "wild britain"}});

    // range turns day offsets before kToday into a roughsdue date range, and nullopt leaves that
    // end open. So range(2, nullopt) means from two days ago onward, which excludes the roughs
    // dates three days back.
    const auto range = [](std::optional<int> from, std::optional<int> to) {
        const auto day = [](std::optional<int> ago) -> std::optional<Day> {
            if (!ago)
                return std::nullopt;
            return Day{sys_days{kToday} - std::chrono::days{*ago}};
        };
        return schema::worklist::DateRange{"roughsdue", day(from), day(to)};
    };
    // Overdue keeps 1 and 2, three days late on roughs, and 6, twenty days late on its return. It
    // does not keep 7, whose past date is only a removal date, or 4, which is complete.
    // Within-days counts only dates ahead: 8, seven days ahead, is outside this week but inside 7,
    // and late records never count. A removal window of 31 adds 6, whose removal is 31 days ahead.
    const std::vector<std::pair<Filter, std::vector<std::int64_t>>> cases{
        {{}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {{.overdue = true}, {1, 2, 6}},
        {{.publication = "Wild Britain", .overdue = true}, {1}},
        // Letter case aside, as the lists compare.
        {{.publication = "WILD BRITAIN"}, {1, 3, 8}},
        {{.designer = "Bob Ray"}, {2}},
        {{.user = "akhan", .overdue = true}, {2}},
        {{.editor = "Dan Moss"}, {5}},
        {{.status = "Received"}, {4}},
        {{.source = "Musée d'Orsay"}, {3}},
        {{.dueWithinDays = schema::worklist::kThisWeekDays}, {3, 7}},
        {{.dueWithinDays = 7}, {3, 7, 8}},
        {{.dueWithinDays = 2}, {3}},
        {{.dueWithinDays = 1}, {}},
        {{.removalWithinDays = 30}, {5}},
        {{.removalWithinDays = 31}, {5, 6}},
        {{.removalWithinDays = 31, .notComplete = true}, {5, 6}},
        {{.notComplete = true}, {1, 2, 3, 5, 6, 7, 8}},
        {{.dates = range(3, 3)}, {1, 2}},
        {{.dates = range(4, 2)}, {1, 2}},
        {{.dates = range(2, std::nullopt)}, {}},
        {{.dates = range(std::nullopt, 3)}, {1, 2}},
        {{.publication = "Wild Britain", .designer = "Bob Ray"}, {}},
    };
    for (const auto& [filter, expected] : cases) {
        // The filter's description labels each case, so describe runs on every filter as well.
        SCOPED_TRACE(schema::worklist::describe(filter));
        EXPECT_EQ(desk.ids(filter), expected);
    }
}

// Typed quotes, % and _ stand for themselves; letter case and accents are aside; the
// description, delivery note, supplier's reference, credit line, source name and notes count.
TEST(WorkList, TextMatchesLiterallyAnywhereCaseAndAccentsAside)
{
    Desk desk;
    desk.add(1, {{"reference", "O'Brien/1"}});
    desk.add(2, {{"description", "Grows 100% in May"}});
    desk.add(3, {{"deliverynote", "box_7"}});
    desk.add(4, {{"reference", "box17"}, {"description", "Grows 1000 in May"}});
    desk.add(5, {{"creditline", "© ÉCOLE Normale"}});
    desk.add(6, {{"supplierimgref", "ZX-42"}, {"source_id", 2}});
    desk.add(7, {{"reference", "back\\slash"}});
    desk.db.execute("INSERT INTO notes (tracking_id, note_date, note_taker, note) VALUES "
                    "(4, '2026-12-01 10:00:00', 'jsmith', 'Sent to the Köln office')");
    // "%" and "_" find only the record holding that character; as wildcards they would also match
    // other records, such as box17. "musee" and "KOLN" match through the source name and a note.
    // Fields are not joined, so "box17grows" finds nothing, even with a control character between
    // the parts. The quoted DROP text is searched as plain text and finds no record.
    const std::vector<std::pair<std::string, std::vector<std::int64_t>>> cases{
        {"o'brien", {1}},
        {"100%", {2}},
        {"%", {2}},
        {"_", {3}},
        {"box_", {3}},
        {"ecole normale", {5}},
        {"école", {5}},
        {"zx-4", {6}},
        {"musee", {6}},
        {"KOLN", {4}},
        {"\\", {7}},
        {"ck\\slash", {7}},
        {"'; DROP TABLE", {}},
        {"box17grows", {}},
        {"box17\x1fgrows", {}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(desk.ids({.text = text}), expected);
    }
}

TEST(WorkList, SortsStablyByAnyColumnEmptiesLast)
{
    Desk desk;
    desk.add(1, {{"publication", "Birds"}, {"imagesdue", daysAgo(2)}});
    desk.add(2, {{"publication", "atlas"}});
    desk.add(3, {{"publication", "Birds"}, {"roughsdue", daysAgo(10)}});
    desk.add(4, {{"publication", "Atlas"}, {"artworkdue", daysAgo(-5)}});
    desk.add(5, {{"publication", "Birds"}, {"reference", ""}, {"imagesdue", daysAgo(2)}});
    // Ties keep record order in both directions. atlas and Atlas sort as equals, so ascending
    // gives 2, 4 then 1, 3, 5, and descending gives 1, 3, 5 before 2, 4. Records without a value
    // stay last either way, such as 2 with no due date and 5 with an empty reference.
    const std::vector<std::pair<Sort, std::vector<std::int64_t>>> cases{
        {{Column::Record, true}, {5, 4, 3, 2, 1}},
        {{Column::Publication, false}, {2, 4, 1, 3, 5}},
        {{Column::Publication, true}, {1, 3, 5, 2, 4}},
        {{Column::NextDue, false}, {3, 1, 5, 4, 2}},
        {{Column::NextDue, true}, {4, 1, 5, 3, 2}},
        {{Column::DaysLate, true}, {3, 1, 5, 4, 2}},
        {{Column::Reference, true}, {4, 3, 2, 1, 5}},
    };
    for (const auto& [sort, expected] : cases) {
        SCOPED_TRACE(std::string(schema::worklist::heading(sort.column)) +
                     (sort.descending ? " descending" : ""));
        EXPECT_EQ(desk.ids({}, sort), expected);
    }
}

TEST(WorkList, PagesFollowOneAnother)
{
    Desk desk;
    // Even ids get Atlas and odd ids Birds, so the sort puts 2 first, and the many ties must split
    // across pages the same way every time.
    for (int id = 1; id <= 25; ++id)
        desk.add(id, {{"publication", id % 2 == 0 ? "Atlas" : "Birds"}});
    const Query query({}, {Column::Publication, false}, kToday);
    std::vector<std::int64_t> paged;
    // Offsets 0, 10 and 20 give pages of 10, 10 and 5 rows.
    for (std::int64_t offset = 0; offset < 25; offset += 10)
        for (const auto& row : query.fetch(desk.db, offset, 10))
            paged.push_back(row.record);
    std::vector<std::int64_t> whole;
    for (const auto& row : query.fetch(desk.db, 0, 100))
        whole.push_back(row.record);
    EXPECT_EQ(paged, whole);
    EXPECT_EQ(whole.size(), 25U);
    EXPECT_EQ(whole.front(), 2);
    EXPECT_EQ(schema::worklist::totalRecords(desk.db), 25);
}

TEST(WorkList, FilterInWords)
{
    // An empty filter is described as "".
    EXPECT_EQ(schema::worklist::describe({}), "");
    EXPECT_EQ(schema::worklist::describe({.publication = "Wild Britain", .overdue = true}),
              "overdue, publication Wild Britain");
    // The parts come in a fixed order whatever fields are set, and the date shows as
    // day/month/year under its column heading.
    EXPECT_EQ(schema::worklist::describe(
                  {.text = "fox",
                   .user = "jsmith",
                   .source = "Coastline Photos",
                   .dates = schema::worklist::DateRange{"roughsdue", kToday, std::nullopt},
                   .dueWithinDays = schema::worklist::kThisWeekDays,
                   .removalWithinDays = 14,
                   .notComplete = true}),
              "text \"fox\", due this week, removal within 14 days, not complete, desk user "
              "jsmith, source Coastline Photos, Roughs Due from 14/12/2026");
    EXPECT_EQ(schema::worklist::describe({.dueWithinDays = 3}), "due within 3 days");
}

TEST(WorkList, RefusesADateColumnItDoesNotOffer)
{
    // A date column name outside the offered set makes building the Query throw.
    EXPECT_THROW(
        Query({.dates = schema::worklist::DateRange{"note\"; --", kToday, kToday}}, {}, kToday),
        db::Error);
}
