/*
 * Tests that the created database matches the definitions in schema::tables and
 * schema::addedTables. It checks table order, column counts and names, required flags and keys,
 * and the positions of the tracking columns. It checks that only required columns refuse a missing
 * value, that text columns are limited to their declared size, and that keys ignore letter case.
 * It also covers the consecutive note and start-of-day counters, empty-string lock columns, and
 * engine checks on integers and dates. The helpers build rows from the definitions, so the tests
 * walk every table rather than listing columns. The SchemaTest fixture gives each test a fresh
 * TempDatabase.
 */
#include "db/connection.h"
#include "schema/tables.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <set>

using namespace vtr;

namespace {

// Text columns get "v" plus n, cut to the declared size, so a one-character column gets "v". Date
// columns get a day from 1 to 9 of March 2026 by n mod 9, so n=10 gives 2026-03-02. Every other
// type gets n itself.
db::Value sampleValue(const schema::ColumnDef& column, int n)
{
    if (column.type == "str")
        return ("v" + std::to_string(n)).substr(0, static_cast<std::size_t>(column.size));
    if (column.type == "dat")
        return "2026-03-0" + std::to_string(1 + n % 9) + " 10:00:00";
    return n;
}

// The tables from tables() come first, then those from addedTables().
std::vector<schema::TableDef> everyTable()
{
    std::vector<schema::TableDef> all(schema::tables().begin(), schema::tables().end());
    all.insert(all.end(), schema::addedTables().begin(), schema::addedTables().end());
    return all;
}

// Inserts a row holding every column except `skip`; true when the engine took it.
bool insertWithout(db::Connection& c, const schema::TableDef& t, std::string_view skip, int n)
{
    std::string names;
    std::string marks;
    db::Params params;
    for (const auto& column : t.columns) {
        // Auto-increment columns are left to the engine to number.
        if (column.name == skip || column.autoIncrement)
            continue;
        // Every name is quoted, since some columns, such as user, share names with SQL keywords.
        names += (names.empty() ? "" : ", ") + db::quoteName(column.name);
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(sampleValue(column, n));
    }
    // Any db::Error counts as a refusal, not only one for a missing required value.
    try {
        c.execute("INSERT INTO " + db::quoteName(t.name) + " (" + names + ") VALUES (" + marks +
                      ")",
                  params);
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

class SchemaTest : public ::testing::Test
{
protected:
    test::TempDatabase database;
    db::Connection c = database.open();
};

} // namespace

TEST_F(SchemaTest, TablesAreCreatedInOrderWithTheirColumnsAndKeys)
{
    struct Expected
    {
        const char* table;
        int columns;
        const char* key;
    };
    // Listed in creation order. An empty key means the table has no primary-key column, as for
    // sysinfo.
    const Expected expected[] = {
        {"sysinfo", 5, ""},
        {"userinfo", 6, "login"},
        {"source", 18, "name"},
        {"agent", 17, "agent_id"},
        {"targetranges", 1, "target"},
        {"designer", 1, "designer"},
        {"editor", 1, "editor"},
        {"graphictype", 1, "type"},
        {"passed", 1, "passedto"},
        {"publication", 1, "publication"},
        {"trackingstatus", 1, "status"},
        {"rights", 1, "rights"},
        {"usages", 1, "usages"},
        {"webtype", 1, "webtype"},
        {"notes", 5, "note_id"},
        {"tracking", 66, "tracking_id"},
        {"sodrpt", 3, "sod_id"},
        {"settings", 2, "name"},
        {"sessions", 7, "session_id"},
        {"recordlocks", 3, "tracking_id"},
        {"history", 9, "history_id"},
    };
    // The row counts are kept beside the tables, by triggers, not in the column table.
    const auto created =
        c.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                "NOT LIKE 'sqlite%' AND name NOT IN ('rowcounts', 'rowblocks') ORDER BY rowid");
    // Asserted, so a count mismatch stops before expected is indexed past its end.
    ASSERT_EQ(created.size(), std::size(expected));
    for (std::size_t i = 0; i < created.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.table);
        EXPECT_EQ(created[i][0].toText(), e.table);
        const auto info = c.query("PRAGMA table_info(" + db::quoteName(e.table) + ")");
        ASSERT_EQ(static_cast<int>(info.size()), e.columns);
        const auto& defs = schema::table(e.table).columns;
        std::string key;
        for (std::size_t col = 0; col < info.size(); ++col) {
            // table_info rows: cid, name, type, notnull, default, pk
            EXPECT_EQ(info[col][1].toText(), defs[col].name);
            // The column's not-null flag must match required in its definition.
            EXPECT_EQ(info[col][3].toInt() == 1, defs[col].required) << defs[col].name;
            // The column marked 1 in pk becomes the key; with none marked the key stays empty.
            if (info[col][5].toInt() == 1)
                key = info[col][1].toText();
        }
        EXPECT_EQ(key, e.key);
    }
}

TEST_F(SchemaTest, TrackingColumnsSitAtTheirOrdinals)
{
    // Ordinals count from 1, so one is subtracted to index the definitions.
    const std::pair<int, const char*> ordinals[] = {
        {1, "tracking_id"},   {4, "user"},      {18, "noofimages"}, {22, "source_id"},
        {28, "invno1"},       {31, "invrcvd1"}, {49, "fee6"},       {51, "invrcvd6"},
        {52, "prepressdate"}, {54, "hasnotes"}, {65, "recuser"},    {66, "recstatus"},
    };
    const auto& columns = schema::table("tracking").columns;
    for (const auto& [ordinal, name] : ordinals)
        EXPECT_EQ(columns[static_cast<std::size_t>(ordinal - 1)].name, name);
}

TEST_F(SchemaTest, RequiredColumnsRefuseAMissingValueAndOnlyThey)
{
    // The only tracking columns that must hold a value.
    const std::set<std::string_view> trackingRequired = {"tracking_id", "designer",   "user",
                                                         "publication", "noofimages", "source_id",
                                                         "status",      "complete",   "editor"};
    int n = 0;
    for (const auto& t : everyTable()) {
        for (const auto& column : t.columns) {
            if (column.autoIncrement)
                continue;
            SCOPED_TRACE(std::string(t.name) + "." + std::string(column.name));
            // A fresh n for each insert. Without the skipped column, the row is stored exactly
            // when that column is not required. Rows stay in place between inserts.
            const bool stored = insertWithout(c, t, column.name, ++n);
            EXPECT_EQ(stored, !column.required);
            if (t.name == "tracking") {
                EXPECT_EQ(column.required, trackingRequired.contains(column.name));
            }
        }
    }
}

TEST_F(SchemaTest, TextColumnsHoldTheirDeclaredSizeAndNoMore)
{
    int n = 0;
    for (const auto& t : everyTable()) {
        for (const auto& column : t.columns) {
            if (column.type != "str")
                continue;
            SCOPED_TRACE(std::string(t.name) + "." + std::string(column.name));
            // An empty skip name leaves no column out, so the row must be stored.
            ASSERT_TRUE(insertWithout(c, t, "", ++n));
            const std::string sql = "UPDATE " + db::quoteName(t.name) + " SET " +
                                    db::quoteName(column.name) + " = ? WHERE rowid = ?";
            const auto row = c.lastInsertRowid();
            // Exactly the declared size is accepted and one character more is refused; a size of
            // 15 takes 15 'y' and refuses 16.
            EXPECT_NO_THROW(
                c.execute(sql, {std::string(static_cast<std::size_t>(column.size), 'y'), row}));
            EXPECT_THROW(
                c.execute(sql, {std::string(static_cast<std::size_t>(column.size) + 1, 'y'), row}),
                db::Error);
            // The table is emptied, so the next column's full row starts from an empty table.
            c.execute("DELETE FROM " + db::quoteName(t.name));
        }
    }
    // Login is 15 characters, the password column holds a hash string.
    EXPECT_EQ(schema::table("userinfo").columns[2].size, 15);
    // Indexes 2 and 3 rely on the column order in the userinfo definition.
    EXPECT_EQ(schema::table("userinfo").columns[3].size, 128);
}

TEST_F(SchemaTest, KeysIgnoreLetterCaseWhereTheyExist)
{
    struct Case
    {
        std::string insert;
        bool unique;
    };
    // Where a parameter is bound, "Same Name" is inserted and then "SAME name", and the unique
    // cases must refuse the second. In the agent case the parameter is the company name beside a
    // random agent_id. The last case binds nothing and reuses source_id 7 with a random name, so
    // both show columns that are not keys.
    std::vector<Case> cases = {
        {"INSERT INTO userinfo VALUES ('a', 'b', ?, 'h', 0, '')", true},
        {"INSERT INTO source (source_id, name, add1, county, postcode, tel, agent_id, "
         "graphictype, agerange) VALUES (1, ?, 'a', 'c', 'p', 't', 1, 'g', 'r')",
         true},
        {"INSERT INTO agent (agent_id, company, add1, county, postcode, contact1, tel) "
         "VALUES (abs(random() % 100000), ?, 'a', 'c', 'p', 'n', 't')",
         false},
        {"INSERT INTO source (source_id, name, add1, county, postcode, tel, agent_id, "
         "graphictype, agerange) VALUES (7, 'n' || abs(random()), 'a', 'c', 'p', 't', 1, 'g', "
         "'r') -- ?",
         false},
    };
    // The ten single-column list tables of tables() each add a case, making fourteen with the four
    // above.
    for (const auto& t : schema::tables())
        if (t.columns.size() == 1)
            cases.push_back({"INSERT INTO " + db::quoteName(t.name) + " VALUES (?)", true});
    ASSERT_EQ(cases.size(), 14u);

    for (const Case& k : cases) {
        SCOPED_TRACE(k.insert);
        // A '?' counts as a parameter only when it is not the one in the " -- ?" marker.
        const bool hasParam =
            k.insert.find('?') != std::string::npos && k.insert.find("-- ?") == std::string::npos;
        const db::Params first = hasParam ? db::Params{"Same Name"} : db::Params{};
        const db::Params second = hasParam ? db::Params{"SAME name"} : db::Params{};
        // Cuts off the marker; with none, find gives npos and the whole statement is kept.
        const std::string sql = k.insert.substr(0, k.insert.find(" -- "));
        c.execute(sql, first);
        bool stored = true;
        try {
            c.execute(sql, second);
        } catch (const db::Error& e) {
            stored = false;
            // A refusal must be a constraint error, not some other failure.
            EXPECT_EQ(e.kind(), db::ErrorKind::Constraint);
        }
        EXPECT_EQ(stored, !k.unique);
    }
}

TEST_F(SchemaTest, CountersNumberNotesAndStartOfDayRowsConsecutively)
{
    for (int i = 0; i < 3; ++i) {
        c.execute("INSERT INTO notes (tracking_id, note_date, note_taker, note) VALUES (10001, "
                  "'2026-01-01 09:00:00', 'ann', 'n')");
        c.execute("INSERT INTO sodrpt (tracking_id, \"grouping\") VALUES (10001, 1)");
    }
    // Three rows each, inserted without ids, are numbered 1, 2 and 3.
    EXPECT_EQ(c.scalar("SELECT group_concat(note_id) FROM notes").toText(), "1,2,3");
    EXPECT_EQ(c.scalar("SELECT group_concat(sod_id) FROM sodrpt").toText(), "1,2,3");
}

TEST_F(SchemaTest, ClearedLockColumnsHoldTheEmptyString)
{
    // The user row is written with an empty workstation.
    c.execute("INSERT INTO userinfo VALUES ('a', 'b', 'ann', 'h', 0, '')");
    ASSERT_TRUE(insertWithout(c, schema::table("tracking"), "", 1));
    c.execute("UPDATE tracking SET recuser = '', recstatus = 0");
    EXPECT_EQ(c.scalar("SELECT workstation FROM userinfo").toText(), "");
    // A lock user cleared to '' stays an empty string rather than null.
    EXPECT_FALSE(c.scalar("SELECT recuser FROM tracking").isNull());
}

TEST_F(SchemaTest, DatesAndLongsAreCheckedByTheEngine)
{
    c.execute("INSERT INTO userinfo VALUES ('a', 'b', 'ann', 'h', 0, '')");
    // Text is refused, and so is 2147483648, one past the largest signed 32-bit value.
    EXPECT_THROW(c.execute("UPDATE userinfo SET status = 'one'"), db::Error);
    EXPECT_THROW(c.execute("UPDATE userinfo SET status = 2147483648"), db::Error);
    // A date written day/month/year, with a day February lacks, is refused by the engine.
    EXPECT_THROW(c.execute("INSERT INTO notes (tracking_id, note_date, note_taker, note) VALUES "
                           "(1, '31/02/2005', 'ann', 'n')"),
                 db::Error);
}
