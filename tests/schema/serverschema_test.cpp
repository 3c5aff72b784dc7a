/*
 * Checks that the server database built from the shared table definitions keeps the file
 * database's tables, indexes, refusals, money range and text folding, and that the desk role can
 * change rows but not the schema. In SetUp each test gets its own database from the shared test
 * server, filled with the server engine's create statements. The psql helper sends SQL to that
 * database and trims the answer, and refusal turns a thrown std::runtime_error into the server's
 * message. The index and folding checks open a temporary file database beside it and compare the
 * two sets of answers.
 */
#include "db/connection.h"
#include "schema/createdatabase.h"
#include "schema/tables.h"
#include "support/pgserver.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using namespace vtr;

namespace {

// Ends each statement with ";\n" so a list runs as one script. For example, {"A", "B"} gives
// "A;\nB;\n", and an empty list gives "".
std::string joined(const std::vector<std::string>& statements)
{
    std::string sql;
    for (const std::string& statement : statements)
        sql += statement + ";\n";
    return sql;
}

// Only one trailing newline is removed, so a single value such as "1\n" compares as "1" while the
// rows of a longer answer keep their separators.
std::string withoutLastNewline(std::string text)
{
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Splits on newlines into a set, dropping empty lines and repeats, so the order of rows in the
// server's answer does not matter; "b\n\na" gives {"a", "b"}.
std::set<std::string> lines(const std::string& text)
{
    std::set<std::string> out;
    std::string line;
    // The appended newline flushes a last line that has no newline of its own.
    for (const char ch : text + "\n") {
        if (ch != '\n') {
            line += ch;
        } else if (!line.empty()) {
            out.insert(line);
            line.clear();
        }
    }
    return out;
}

// A new server database with the schema the programs make.
class ServerSchema : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A separate database per test keeps the rows one test inserts out of the next test.
        database = test::PgServer::databaseName(test::pgServer().createDatabase("schema"));
        test::pgServer().psql(database, joined(schema::createStatements(db::Engine::Server)));
    }

    std::string psql(const std::string& sql) const
    {
        return withoutLastNewline(test::pgServer().psql(database, sql));
    }

    // The server's words when it refuses `sql`; empty when it takes it.
    std::string refusal(const std::string& sql) const
    {
        // Only std::runtime_error counts as a refusal. The message comes back whole, and callers
        // search it for a constraint name or other wording.
        try {
            psql(sql);
            return "";
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    }

    std::string database;
};

} // namespace

TEST_F(ServerSchema, HasTheFilesTablesColumnsAndIndexesAndARowIdentityLast)
{
    std::set<std::string> expected;
    for (const std::span<const schema::TableDef> set : {schema::tables(), schema::addedTables()})
        for (const schema::TableDef& t : set) {
            // For a table t with columns a and b this builds "t|a,b,rowid", the shape of the
            // query's two output fields, so every table must end with rowid after its defined
            // columns.
            std::string line = std::string(t.name) + "|";
            for (const schema::ColumnDef& c : t.columns)
                line += std::string(c.name) + ",";
            expected.insert(line + "rowid");
        }
    // Comparing sets ignores table order, but an extra table, a missing table or a table whose
    // columns are out of order fails the test.
    EXPECT_EQ(lines(psql("SELECT table_name, string_agg(column_name, ',' ORDER BY "
                         "ordinal_position) FROM information_schema.columns WHERE table_schema = "
                         "'public' GROUP BY table_name")),
              expected);

    // The index by block comes with the row counts, which are made beside the tables.
    std::set<std::string> fileIndexes;
    // The file's own index names are the reference; SQLite's automatic indexes and
    // tracking_block_reference are left out.
    const test::TempDatabase file;
    for (const db::Row& row :
         file.open().query("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE "
                           "'sqlite_autoindex%' AND name <> 'tracking_block_reference'"))
        fileIndexes.insert(row.front().toText());
    std::set<std::string> serverIndexes;
    std::set<std::string> keysAndIdentities;
    // Key and row-identity indexes are split off by the ends of their names; every other server
    // index must match a file index by name.
    for (const std::string& index :
         lines(psql("SELECT indexname FROM pg_indexes WHERE schemaname = 'public'")))
        (index.ends_with("_PrimaryKey") || index.ends_with("_rowid") ? keysAndIdentities
                                                                     : serverIndexes)
            .insert(index);
    EXPECT_EQ(serverIndexes, fileIndexes);
    // Each table has one row-identity index, and each table except sysinfo has one key: with 10
    // tables that is 2 × 10 − 1 = 19.
    EXPECT_EQ(keysAndIdentities.size(),
              2 * (schema::tables().size() + schema::addedTables().size()) - 1)
        << "every table has its row identity's index, and all but sysinfo a key";
}

TEST_F(ServerSchema, RefusesWhatTheFileRefusesAndComparesLetterCaseAside)
{
    struct Case
    {
        std::string sql;
        std::string refusedFor; // empty: taken
    };
    const std::string user = "INSERT INTO userinfo (first_name, last_name, login, password, "
                             "status) VALUES ('A', 'B', ";
    // Cases run in order against the same tables, so later rows collide with earlier ones. 'école'
    // hits the key held by 'École', so case is ignored, while 'ECOLE' is taken because its accents
    // still differ. The login limit counts letters, not bytes: fifteen are taken and sixteen
    // refused. 2147483648 is one above the largest 32-bit signed value, and February 30 is not a
    // date. An explicit note_id is kept, but rowid cannot be written directly.
    const Case cases[] = {
        {user + "'École', 'h', 0)", ""},
        {user + "'école', 'h', 0)", "userinfo_PrimaryKey"},
        {user + "'ECOLE', 'h', 0)", ""},           // accents still count
        {user + "'Zoëzoëzoëzoëzoë', 'h', 0)", ""}, // fifteen letters, more bytes
        {user + "'Zoëzoëzoëzoëzoëz', 'h', 0)", "userinfo_login_len"},
        {user + "'n', 'h', 2147483648)", "out of range"},
        {user + "'m', NULL, 0)", "not-null"},
        {"INSERT INTO sysinfo (startofdayrun, password, nextitem, nextsource, nextagent) "
         "VALUES ('2024-02-30 00:00:00', 'h', 1, 1, 1)",
         "out of range"},
        {"INSERT INTO sysinfo (startofdayrun, password, nextitem, nextsource, nextagent) "
         "VALUES ('2024-02-29 23:59:59', 'h', 1, 1, 1)",
         ""},
        {"INSERT INTO notes (note_id, tracking_id, note_date, note_taker, note) "
         "VALUES (500, 1, '2026-01-01 00:00:00', 'a', 'kept number')",
         ""},
        {"INSERT INTO notes (rowid, tracking_id, note_date, note_taker, note) "
         "VALUES (7, 1, '2026-01-01 00:00:00', 'a', 'n')",
         "rowid"},
        {"INSERT INTO designer VALUES ('Ann Lee')", ""},
        {"INSERT INTO designer VALUES ('ANN LEE')", "designer_PrimaryKey"},
    };
    for (const Case& c : cases) {
        const std::string said = refusal(c.sql);
        // A taken case must give no message. A refused case need only contain its fragment, so the
        // wording around it may vary.
        if (c.refusedFor.empty())
            EXPECT_EQ(said, "") << c.sql;
        else
            EXPECT_NE(said.find(c.refusedFor), std::string::npos) << c.sql << "\n" << said;
    }
    // Of the 'École' and 'ECOLE' rows, only 'École' matches 'ÉCOLE' under vtr_nocase, because
    // accents count.
    EXPECT_EQ(psql("SELECT count(*) FROM userinfo WHERE login = 'ÉCOLE' COLLATE vtr_nocase"), "1");
    EXPECT_EQ(psql("SELECT startofdayrun FROM sysinfo"), "2024-02-29 23:59:59")
        << "dates come back in the form the windows are given";
}

TEST_F(ServerSchema, MoneyKeepsItsStoredUnitBeyondThirtyTwoBits)
{
    psql("INSERT INTO tracking (tracking_id, designer, \"user\", publication, noofimages, "
         "source_id, status, complete, editor, fee1) VALUES (1, 'd', 'u', 'p', 0, 1, 's', 0, 'e', "
         "12345678901234)");
    EXPECT_EQ(psql("SELECT fee1 FROM tracking"), "12345678901234");
}

TEST_F(ServerSchema, FoldingGivesWhatTheFileGives)
{
    const test::TempDatabase file;
    const db::Connection c = file.open();
    // Dollar quoting with $t$ passes quotes, backslashes and percent signs to the server
    // unescaped, so both engines fold exactly the same text, the empty string included.
    for (const char* text : {"Plain ASCII 123", "École", "ÉCOLE D'ÉTÉ", "Straße", "GROẞE", "ΣΟΦΟΣ",
                             "İstanbul", "Ǆemal", "Ångström", "naïve café", "Zoë", "Œuvre", "Łódź",
                             "Crème Brûlée", "a\\_b%c", ""}) {
        EXPECT_EQ(psql("SELECT vtr_fold($t$" + std::string(text) + "$t$)"),
                  c.scalar("SELECT vtr_fold(?)", {text}).toText())
            << text;
    }
    // psql prints a true boolean as "t".
    EXPECT_EQ(psql("SELECT vtr_fold(NULL) IS NULL"), "t");
    // A pattern search over a column that compares letter case aside, as the programs write it
    // for a server: the folded text is matched byte for byte.
    psql("INSERT INTO designer VALUES ('ÉCOLE D''ÉTÉ'), ('Ecole'), ('Colette')");
    // Only 'ÉCOLE D''ÉTÉ' contains the folded 'école d'; 'Ecole' lacks the " d". Comparing under
    // "C" makes LIKE match the folded bytes as they are.
    EXPECT_EQ(psql("SELECT count(*) FROM designer WHERE vtr_fold(designer) COLLATE \"C\" LIKE "
                   "('%' || vtr_fold('École d') || '%') ESCAPE '\\'"),
              "1");
}

TEST_F(ServerSchema, TheDeskRoleReadsAndWritesRowsAndNothingMore)
{
    // Roles belong to the whole server, which other test programs share.
    psql("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'vtr_desk') THEN "
         "CREATE ROLE vtr_desk NOLOGIN; END IF; IF NOT EXISTS (SELECT FROM pg_roles WHERE "
         "rolname = 'desk_ann') THEN CREATE ROLE desk_ann LOGIN IN ROLE vtr_desk; END IF; END $$");
    // The grants are applied after both roles exist; desk_ann was created as a member of vtr_desk.
    psql(joined(schema::deskGrantStatements()));
    const std::string asDesk = "SET ROLE desk_ann;\n";
    // The insert leaves note_id unset, and the note gets 1. 'ANN' finds the note taken by 'ann',
    // so note_taker compares letter case aside.
    EXPECT_EQ(psql(asDesk +
                   "INSERT INTO notes (tracking_id, note_date, note_taker, note) VALUES (1, "
                   "'2026-01-01 00:00:00', 'ann', 'n');\n"
                   "UPDATE sysinfo SET nextitem = nextitem + 1;\n"
                   "DELETE FROM sessions;\n"
                   "SELECT note_id FROM notes WHERE note_taker = 'ANN'"),
              "1");
    // Each schema change must be refused when run as desk_ann.
    for (const char* refused :
         {"CREATE TABLE extra (a integer)", "DROP TABLE notes", "TRUNCATE sessions",
          "ALTER TABLE notes ADD COLUMN b integer", "CREATE INDEX extra ON notes (note)"})
        EXPECT_NE(refusal(asDesk + refused), "") << refused;
}
