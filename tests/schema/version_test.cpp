/*
 * Tests how a file database's schema version is read and raised. A new file opens at version two
 * with its settings and its added tables. test::toVersionOne turns a file back so it can be raised
 * again, either by upgradeToVersionTwo inside a transaction or by upgradeDatabase, which first
 * copies the file aside. Opening a file whose version is above two, or whose version is not a
 * number, throws a db::Error of the matching kind.
 */
#include "db/connection.h"
#include "db/error.h"
#include "schema/tables.h"
#include "schema/upgrade.h"
#include "schema/version.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vtr;

namespace {

// The table name goes through db::quoteName. Counting a table that is absent throws, which the
// first test uses to check that each added table exists.
std::int64_t count(const db::Connection& c, const std::string& table)
{
    return c.scalar("SELECT count(*) FROM " + db::quoteName(table)).toInt();
}

TEST(SchemaVersion, ANewFileIsVersionTwoWithItsSettings)
{
    const test::TempDatabase database;
    const db::Connection c = database.open();
    EXPECT_EQ(c.schemaVersion(), 2);
    EXPECT_EQ(schema::staleAfter(c), std::chrono::seconds(180));
    for (const schema::TableDef& t : schema::addedTables())
        EXPECT_NO_THROW(count(c, std::string(t.name))) << t.name;
}

TEST(SchemaVersion, UpgradeAddsTheTablesAndKeepsEveryRow)
{
    const test::TempDatabase database;
    {
        db::Connection c = database.open();
        c.execute("INSERT INTO designer VALUES ('Ann Lee')");
        c.execute("UPDATE sysinfo SET nextitem = 417");
    }
    // The first connection has gone out of scope before the file is rewritten at version one.
    test::toVersionOne(database.file());
    db::Connection c = database.open();
    ASSERT_EQ(c.schemaVersion(), 1);

    db::Transaction transaction(c);
    schema::upgradeToVersionTwo(c);
    transaction.commit();

    EXPECT_EQ(c.schemaVersion(), 2);
    EXPECT_EQ(count(c, "history"), 0);
    EXPECT_EQ(c.scalar("SELECT designer FROM designer").toText(), "Ann Lee");
    // A second upgrade finds nothing to do rather than failing on tables that exist.
    EXPECT_NO_THROW(schema::upgradeToVersionTwo(c));
    EXPECT_EQ(count(c, "settings"), 2);
}

TEST(SchemaVersion, AFileFromNewerProgramsIsRefusedSayingSo)
{
    const test::TempDatabase database;
    // Version 3 is one above the highest version these programs know.
    database.open().execute("UPDATE settings SET value = '3' WHERE name = 'schemaversion'");
    try {
        // Even a read-only open checks the version first.
        database.open(db::OpenMode::ReadOnly);
        FAIL() << "opened";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), db::ErrorKind::NewerSchema);
        EXPECT_EQ(e.reason(), database.file().string() +
                                  " was made by a newer version of Vantrel (schema version 3); "
                                  "these programs know versions up to 2. Install the newer "
                                  "programs to use it");
    }
}

TEST(SchemaVersion, AVersionThatIsNotANumberIsDamage)
{
    // Each of these values, "1" included, must make opening fail as damage rather than as an old
    // or a newer version.
    for (const char* text : {"two", "", "1", "2x"}) {
        SCOPED_TRACE(text);
        const test::TempDatabase database;
        database.open().execute("UPDATE settings SET value = ? WHERE name = 'schemaversion'",
                                {std::string(text)});
        try {
            database.open();
            FAIL() << "opened";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), db::ErrorKind::Damaged);
        }
    }
}

} // namespace

namespace {

TEST(SchemaUpgrade, AFailedCopyLeavesTheFileAtVersionOneWithNothingBesideIt)
{
    const test::TempDatabase database;
    test::toVersionOne(database.file());
    // Something of the desk's own already has the copy's name, and is not to be replaced.
    std::filesystem::create_directory(schema::upgradeBackupOf(database.file()));
    std::filesystem::create_directory(schema::upgradeBackupOf(database.file()) / "kept");

    db::Connection c = database.open();
    EXPECT_THROW(schema::upgradeDatabase(c, test::kTestKey), db::Error);
    EXPECT_EQ(c.schemaVersion(), 1);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(database.folder()))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    // The copy's name is VTR.mdb.v1.bak, and nothing else is left beside the file.
    EXPECT_EQ(names, (std::vector<std::string>{"VTR.mdb", "VTR.mdb.v1.bak"}));

    // Once the way is clear, the same file upgrades.
    std::filesystem::remove_all(schema::upgradeBackupOf(database.file()));
    // A successful upgrade returns where it copied the file, and a file that is already current
    // returns nothing.
    EXPECT_EQ(schema::upgradeDatabase(c, test::kTestKey), schema::upgradeBackupOf(database.file()));
    EXPECT_EQ(c.schemaVersion(), 2);
    EXPECT_EQ(schema::upgradeDatabase(c, test::kTestKey), std::nullopt);
}

} // namespace
