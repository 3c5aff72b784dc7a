/*
 * Exercises vtrtool against databases on the shared PostgreSQL test server: create, check, copy
 * between file and server, refusal of file-only commands, and reports. Each test makes its own
 * empty server database through ServerDatabase. It drives vtrtool as a shell command with the test
 * key in its environment. It then checks the results both from the tool's output and by querying
 * the database with psql.
 */
#include "db/connection.h"
#include "rows.h"
#include "schema/copy.h"
#include "schema/tables.h"
#include "support/command.h"
#include "support/files.h"
#include "support/pgserver.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vtr;

namespace {

test::CommandRun vtrtool(const std::string& arguments)
{
    // VTRTOOL expands to a string literal that joins its neighbours at compile time; the key is
    // single-quoted for the shell.
    return test::runCommand("VTR_DB_KEY='" + test::kTestKey + "' " VTRTOOL " " + arguments);
}

std::string quoted(const std::string& word)
{
    // Single quotes keep the shell from splitting or expanding a server URI.
    return "'" + word + "'";
}

std::size_t lineCount(const std::string& text)
{
    // Counts newline characters, so a last line without one is not counted.
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::size_t tableCount()
{
    // Every table vtrtool works with: the original ones plus those schema version 2 added.
    return schema::tables().size() + schema::addedTables().size();
}

// A new empty database on the test server: its URI, and its name for psql.
struct ServerDatabase
{
    // uri is declared before name, so it is initialised first and name can be derived from it.
    explicit ServerDatabase(const std::string& name)
        : uri(test::pgServer().createDatabase(name)), name(test::PgServer::databaseName(uri))
    {
    }

    std::string psql(const std::string& sql) const
    {
        std::string out = test::pgServer().psql(name, sql);
        // Only the last newline is dropped, so a result like "8\n" compares equal to "8" while the
        // newlines between rows stay.
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    std::string uri;
    std::string name;
};

} // namespace

TEST(VtrtoolServer, CreateMakesTheSchemaAndDefaultsInAnEmptyDatabaseOnly)
{
    const ServerDatabase database("create");
    const test::TempDir dir;
    test::writeBytes(dir.path() / "pw", "Secret\n");
    const std::string create =
        "create " + quoted(database.uri) + " --admin-password-file " + (dir.path() / "pw").string();

    // The first create on an empty database must succeed, with the password file's content stored
    // as a hash in sysinfo.
    const test::CommandRun run = vtrtool(create);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(database.psql("SELECT value FROM settings WHERE name IN ('schemaversion', "
                            "'schemamarker') ORDER BY name"),
              "1448366641\n2");
    // The first ten characters of the stored password are compared with the argon2id prefix,
    // showing a hash is what is stored.
    EXPECT_EQ(database.psql(
                  "SELECT nextitem, nextsource, nextagent, substr(password, 1, 10) = '$argon2id$' "
                  "FROM sysinfo"),
              "10000|70000|80000|t");
    EXPECT_EQ(database.psql("SELECT count(*) FROM trackingstatus"), "8");
    // The desk role may insert into tracking but not truncate it.
    EXPECT_EQ(database.psql("SELECT has_table_privilege('vtr_desk', 'tracking', 'INSERT'), "
                            "has_table_privilege('vtr_desk', 'tracking', 'TRUNCATE')"),
              "t|f");
    // Reports read with the report role's rights, which the desk takes: every column but the
    // passwords, and no writing.
    EXPECT_EQ(database.psql("SELECT has_column_privilege('vtr_report', 'userinfo', 'login', "
                            "'SELECT'), has_column_privilege('vtr_report', 'userinfo', 'password', "
                            "'SELECT'), has_column_privilege('vtr_report', 'sysinfo', 'password', "
                            "'SELECT'), has_table_privilege('vtr_report', 'notes', 'SELECT'), "
                            "has_table_privilege('vtr_report', 'notes', 'INSERT, UPDATE, DELETE'), "
                            "pg_has_role('vtr_desk', 'vtr_report', 'MEMBER')"),
              "t|f|f|t|f|t");

    // The same create on the now-filled database must be refused with status 1 and leave sysinfo
    // at one row.
    const test::CommandRun again = vtrtool(create);
    EXPECT_EQ(again.status, 1);
    // The row counts and their blocks stand beside the tables that vtrtool checks and copies.
    EXPECT_EQ(again.output, "vtrtool: The database has " + std::to_string(tableCount() + 2) +
                                " tables already; the schema is made only in an empty database\n");
    EXPECT_EQ(database.psql("SELECT count(*) FROM sysinfo"), "1");
}

TEST(VtrtoolServer, CheckReadsEveryTableAndRefusesWhatIsNotWhole)
{
    const ServerDatabase database("check");
    ASSERT_EQ(vtrtool("create " + quoted(database.uri)).status, 0);

    const test::CommandRun sound = vtrtool("check " + quoted(database.uri));
    EXPECT_EQ(sound.status, 0) << sound.output;
    // One line per table plus the final ok line.
    EXPECT_EQ(lineCount(sound.output), tableCount() + 1) << sound.output;
    EXPECT_NE(sound.output.find("\ntrackingstatus: 0 rows\n"), std::string::npos) << sound.output;
    EXPECT_TRUE(sound.output.ends_with("ok\n")) << sound.output;

    // Renaming a column breaks the table's definition, which check must report as unreadable.
    database.psql("ALTER TABLE editor RENAME COLUMN editor TO name");
    const test::CommandRun broken = vtrtool("check " + quoted(database.uri));
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.output.find(
                  "vtrtool: The table editor cannot be read with the columns it is defined with"),
              std::string::npos)
        << broken.output;

    // A database with no tables at all also fails the check.
    const ServerDatabase empty("checkempty");
    EXPECT_EQ(vtrtool("check " + quoted(empty.uri)).status, 1);
}

// File to server to file, and server to server: every row and number survives each step.
TEST(VtrtoolServer, CopyRoundTripKeepsEveryRowAndNumber)
{
    const test::TempDir dir;
    const test::CommandRun demo = vtrtool("demo " + dir.path().string() + " --records 300");
    ASSERT_EQ(demo.status, 0) << demo.output;
    const auto original = dir.path() / "VTR.mdb";
    // The highest note is deleted so that, after the copies, the next note inserted on the last
    // server database must get highestNote + 1.
    std::int64_t highestNote = 0;
    {
        db::Connection c = db::Connection::open(original, test::kTestKey);
        highestNote = c.scalar("SELECT max(note_id) FROM notes").toInt();
        c.execute("DELETE FROM notes WHERE note_id = ?", {highestNote});
        // A name with a non-ASCII letter, which the last check expects in upper case after the
        // copies.
        c.execute("INSERT INTO designer VALUES ('Zoë Hart')");
    }
    const ServerDatabase server("copy");
    const ServerDatabase second("copysecond");
    const auto back = dir.path() / "back.mdb";

    // Three hops: file to server, server to server, server back to a new file.
    for (const auto& [from, to] :
         {std::pair{original.string(), server.uri}, std::pair{server.uri, second.uri},
          std::pair{second.uri, back.string()}}) {
        const test::CommandRun run = vtrtool("copy " + quoted(from) + " " + quoted(to));
        EXPECT_EQ(run.status, 0) << from << " -> " << to << "\n" << run.output;
        // copy prints one line per table.
        EXPECT_EQ(lineCount(run.output), tableCount()) << run.output;
    }

    // The checks of the round-tripped file must equal those of the source, table by table.
    EXPECT_EQ(schema::tableChecks(db::Connection::open(back, test::kTestKey)),
              schema::tableChecks(db::Connection::open(original, test::kTestKey)));
    EXPECT_EQ(second.psql("INSERT INTO notes (tracking_id, note_date, note_taker, note) VALUES "
                          "(10000, '2026-12-01 10:00:00', 'clerk', 'n') RETURNING note_id"),
              std::to_string(highestNote + 1))
        << "a deleted note's number was given again";
    EXPECT_EQ(second.psql("SELECT count(*) FROM designer WHERE designer = 'ZOË HART'"), "1");
}

TEST(VtrtoolServer, CommandsOnTheFileItselfRefuseAServer)
{
    const ServerDatabase database("refuse");
    ASSERT_EQ(vtrtool("create " + quoted(database.uri)).status, 0);
    // Each file-only command must name the server database in its refusal.
    for (const std::string command : {"compact", "upgrade", "lockcheck"}) {
        const test::CommandRun run = vtrtool(command + " " + quoted(database.uri));
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.output.find(command + " works on a database file; database " + database.name +
                                  " on server "),
                  std::string::npos)
            << run.output;
    }
}

// A desk report from a server's database as from a file: its parameter bound, its rows shown,
// and the password columns unread there too.
TEST(VtrtoolServer, ReportWritesADeskReportFromTheServer)
{
    const ServerDatabase database("report");
    ASSERT_EQ(vtrtool("create " + quoted(database.uri)).status, 0);
    {
        // An empty key is passed, since the location is a server URI.
        db::Connection c = db::Connection::open(db::Location::parse(database.uri), {});
        test::insertTracking(
            c, 10001, {{"publication", "Birds of Britain's Coasts"}, {"reference", "BB-001"}});
        test::insertTracking(c, 10002, {{"publication", "Trees"}, {"reference", "TR-002"}});
    }
    const test::TempDir dir;
    const std::string pdf = (dir.path() / "out.pdf").string();

    // The parameter holds an apostrophe and spaces; the double quotes pass it to vtrtool as one
    // argument.
    const test::CommandRun run =
        vtrtool("report " + quoted(database.uri) +
                " pubhist.rpt --param \"Birds of Britain's Coasts\" --pdf " + pdf);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string text = test::runCommand("pdftotext -layout " + pdf + " -").output;
    EXPECT_NE(text.find("Publication History"), std::string::npos) << text;
    EXPECT_NE(text.find("BB-001"), std::string::npos) << text;
    // TR-002 belongs to the other publication, so its absence shows the parameter filtered the
    // rows.
    EXPECT_EQ(text.find("TR-002"), std::string::npos) << text;

    const auto secret = dir.path() / "secret.rpt";
    // A query that reads userinfo.password inside an expression must still be refused.
    test::writeBytes(secret, R"({"title": "t", "template": "x", "queries": [
        {"name": "rows", "sql": "SELECT max(upper(password)) AS p FROM userinfo"}]})");
    const test::CommandRun refused =
        vtrtool("report " + quoted(database.uri) + " " + secret.string() + " --pdf " + pdf + "2");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("query \"rows\" reads userinfo.password, a column no report "
                                  "may read"),
              std::string::npos)
        << refused.output;
}
