#include "db/connection.h"
#include "db/location.h"
#include "schema/copy.h"
#include "schema/tables.h"
#include "support/command.h"
#include "support/pgserver.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vtr;

namespace {

test::CommandRun vtrtool(const std::string& arguments)
{
    return test::runCommand("VTR_DB_KEY='" + test::kTestKey + "' " VTRTOOL " " + arguments);
}

std::string quoted(const std::string& word)
{
    return "'" + word + "'";
}

std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::size_t tableCount()
{
    return schema::tables().size() + schema::addedTables().size();
}

// A server database with the programs' tables, version and marker, and no rows besides.
struct ServerDatabase
{
    ServerDatabase()
        : uri(test::pgServer().createDatabase("tool")), name(test::PgServer::databaseName(uri))
    {
        std::string sql;
        for (const std::string& statement : schema::createStatements(db::Engine::Server))
            sql += statement + ";\n";
        psql(sql +
             "INSERT INTO settings (name, value) VALUES ('schemaversion', '2'), "
             "('schemamarker', '" +
             std::to_string(db::Connection::kSchemaMarker) + "')");
    }

    db::Connection open() const { return db::Connection::open(db::Location::parse(uri), {}); }

    std::string psql(const std::string& sql) const
    {
        std::string out = test::pgServer().psql(name, sql);
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    std::string uri;
    std::string name;
};

} // namespace

TEST(VtrtoolServer, CheckReadsEveryTableAndRefusesOneThatIsNotWhole)
{
    const ServerDatabase database;
    const test::CommandRun sound = vtrtool("check " + quoted(database.uri));
    EXPECT_EQ(sound.status, 0) << sound.output;
    EXPECT_EQ(lineCount(sound.output), tableCount() + 1) << sound.output;
    EXPECT_NE(sound.output.find("\nsettings: 1 rows\n"), std::string::npos) << sound.output;
    EXPECT_TRUE(sound.output.ends_with("ok\n")) << sound.output;

    database.psql("ALTER TABLE editor RENAME COLUMN editor TO name");
    const test::CommandRun broken = vtrtool("check " + quoted(database.uri));
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.output,
              "vtrtool: The table editor cannot be read with the columns it is defined with\n");
}

// The file's rows go onto the server and come back through vtrtool: every row and number
// survives both steps.
TEST(VtrtoolServer, CopyFromFileToServerAndBackKeepsEveryRowAndNumber)
{
    const test::TempDir dir;
    const test::CommandRun demo = vtrtool("demo " + dir.path().string() + " --records 300");
    ASSERT_EQ(demo.status, 0) << demo.output;
    const auto original = dir.path() / "VTR.mdb";
    const db::Connection file = db::Connection::open(original, test::kTestKey);
    const std::int64_t highestNote = file.scalar("SELECT max(note_id) FROM notes").toInt();
    file.execute("DELETE FROM notes WHERE note_id = ?", {highestNote});
    file.execute("INSERT INTO designer VALUES ('Zoë Hart')");

    const ServerDatabase server;
    {
        const db::Connection c = server.open();
        db::Transaction transaction(c);
        // The copy brings the file's own settings.
        c.execute("DELETE FROM settings WHERE name = 'schemaversion'");
        schema::copyRows(file, c);
        transaction.commit();
    }
    const auto back = dir.path() / "back.mdb";
    const test::CommandRun run = vtrtool("copy " + quoted(server.uri) + " " + back.string());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(lineCount(run.output), tableCount()) << run.output;
    EXPECT_EQ(run.output.find("; the copy has"), std::string::npos) << run.output;

    EXPECT_EQ(schema::tableChecks(db::Connection::open(back, test::kTestKey)),
              schema::tableChecks(file));
    EXPECT_EQ(server.psql("INSERT INTO notes (tracking_id, note_date, note_taker, note) VALUES "
                          "(10000, '2026-12-01 10:00:00', 'clerk', 'n') RETURNING note_id"),
              std::to_string(highestNote + 1))
        << "a deleted note's number was given again";
    EXPECT_EQ(server.psql("SELECT count(*) FROM designer WHERE designer = 'ZOË HART'"), "1");
}

TEST(VtrtoolServer, CommandsOnTheFileItselfRefuseAServer)
{
    const ServerDatabase database;
    const test::TempDatabase file;
    for (const std::string command : {"compact", "upgrade", "lockcheck", "create"}) {
        const test::CommandRun run = vtrtool(command + " " + quoted(database.uri));
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.output.find(command + " works on a database file; database " + database.name +
                                  " on server "),
                  std::string::npos)
            << run.output;
    }
    const test::CommandRun copy =
        vtrtool("copy " + file.file().string() + " " + quoted(database.uri));
    EXPECT_EQ(copy.status, 1);
    EXPECT_NE(copy.output.find("the copy goes into a new file; database " + database.name),
              std::string::npos)
        << copy.output;
}
