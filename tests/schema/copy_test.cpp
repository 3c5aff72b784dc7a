/*
 * Tests schema::copyToFile and schema::tableChecks. SetUp fills a source database with a small set
 * of rows. copy() writes it to a new file and opens that file with the test key, and the tests
 * compare the two table by table through the digests tableChecks returns. They cover row order,
 * large integers, note numbers that carry on past a deleted row, a settings marker row left out of
 * both copy and comparison, digests that catch single changes, refusal of an older schema without
 * leaving a file, and a Damaged error naming a table whose columns do not match.
 */
#include "db/connection.h"
#include "db/error.h"
#include "schema/copy.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

using namespace vtr;

namespace {

// 12,345,678,901,234 is far above 2,147,483,647, so it survives only if fees are copied as 64-bit
// integers.
constexpr std::int64_t kLargeFee = 12'345'678'901'234; // beyond 32 bits, as a fee may be

void addTracking(db::Connection& c, int id, const std::string& description)
{
    // Every column is set; only the id and description vary, so the two rows differ in an accented
    // text with an apostrophe and an empty one.
    test::insertRow(c, "tracking",
                    {{"tracking_id", id},
                     {"designer", "Ann Lee"},
                     {"user", "clerk"},
                     {"publication", "Atlas"},
                     {"description", description},
                     {"contractsent", "2026-11-30 09:15:00"},
                     {"noofimages", 3},
                     {"source_id", 99999},
                     {"status", "Roughs"},
                     {"complete", 0},
                     {"editor", "Bo"},
                     {"fee1", kLargeFee}});
}

// A desk's database in small: every kind of value, lists in an order that is not alphabetical,
// and a deleted note whose number must not be given again.
void fill(db::Connection& c)
{
    test::insertRow(c, "sysinfo",
                    {{"startofdayrun", "2026-12-01 08:00:00"},
                     {"password", "$argon2id$hash"},
                     {"nextitem", 10002},
                     {"nextsource", 70001},
                     {"nextagent", 80001}});
    // The statuses go in out of alphabetical order, so a copy that sorted them would not match.
    for (const char* status : {"Roughs", "Awaiting Return", "Cancelled"})
        test::insertRow(c, "trackingstatus", {{"status", status}});
    addTracking(c, 10000, "École d'été");
    addTracking(c, 10001, "");
    // The three notes get ids 1, 2 and 3, then note 3 is deleted and a history row records its old
    // value.
    for (int n = 1; n <= 3; ++n)
        test::insertRow(c, "notes",
                        {{"tracking_id", 10000},
                         {"note_date", "2026-12-02 10:00:00"},
                         {"note_taker", "clerk"},
                         {"note", "note " + std::to_string(n)}});
    c.execute("DELETE FROM notes WHERE note_id = 3");
    test::insertRow(c, "history",
                    {{"tablename", "notes"},
                     {"keyvalue", "3"},
                     {"columnname", "note"},
                     {"oldvalue", "note 3"},
                     {"login", "clerk"},
                     {"changed", "2026-12-02 10:05:00"}});
}

std::vector<db::Value> column(const db::Connection& c, const std::string& sql)
{
    std::vector<db::Value> out;
    // Keeps the first column of each row, in the order the query returns them.
    for (const db::Row& row : c.query(sql))
        out.push_back(row.front());
    return out;
}

class CopyTest : public ::testing::Test
{
protected:
    void SetUp() override { fill(source); }

    db::Connection copy()
    {
        schema::copyToFile(source, target, test::kTestKey);
        return db::Connection::open(target, test::kTestKey);
    }

    test::TempDatabase database;
    db::Connection source = database.open();
    test::TempDir folder;
    // The fixture members are built in the order they are declared: the database before the
    // connection to it, and the folder before the target path inside it.
    std::filesystem::path target = folder.path() / "copy.mdb";
};

} // namespace

TEST_F(CopyTest, TheCopyHoldsEveryRowInItsOrderAndNumbersCarryOn)
{
    db::Connection copied = copy();

    EXPECT_EQ(schema::tableChecks(copied), schema::tableChecks(source));
    EXPECT_EQ(copied.schemaVersion(), db::Connection::kSchemaVersion);
    // There is no ORDER BY, so the rows come back in stored order, which must match insertion
    // order.
    EXPECT_EQ(column(copied, "SELECT status FROM trackingstatus"),
              (std::vector<db::Value>{"Roughs", "Awaiting Return", "Cancelled"}));
    EXPECT_EQ(column(copied, "SELECT fee1 FROM tracking ORDER BY tracking_id"),
              (std::vector<db::Value>{kLargeFee, kLargeFee}));
    // No note_id is given, so the copy assigns the next one: 4, after the deleted 3, rather than
    // 3, one past the highest left.
    test::insertRow(copied, "notes",
                    {{"tracking_id", 10001},
                     {"note_date", "2026-12-03 10:00:00"},
                     {"note_taker", "clerk"},
                     {"note", "after the copy"}});
    EXPECT_EQ(copied.scalar("SELECT max(note_id) FROM notes").toInt(), 4)
        << "the deleted note's number was given again";
}

TEST_F(CopyTest, AServersSchemaMarkerRowIsNeitherCopiedNorCompared)
{
    // A settings row named schemamarker must be left out of the copy and skipped by tableChecks,
    // so the digests still match.
    test::insertRow(source, "settings", {{"name", "schemamarker"}, {"value", "1448366641"}});
    const db::Connection copied = copy();
    EXPECT_EQ(schema::tableChecks(copied), schema::tableChecks(source));
    EXPECT_EQ(copied.scalar("SELECT count(*) FROM settings WHERE name = 'schemamarker'").toInt(),
              0);
    // The copy keeps the two settings rows the database already holds.
    EXPECT_EQ(copied.scalar("SELECT count(*) FROM settings").toInt(), 2);
}

TEST_F(CopyTest, AChecksumTellsAChangedValueFromTheOriginal)
{
    struct Case
    {
        const char* change;
        const char* table;
    };
    // Each change touches one table: an accent's case, empty text becoming NULL, a counter, a
    // renumbered key and a deleted row.
    const Case cases[] = {
        {"UPDATE tracking SET description = 'école d''été' WHERE tracking_id = 10000", "tracking"},
        {"UPDATE tracking SET description = NULL WHERE tracking_id = 10001", "tracking"},
        {"UPDATE sysinfo SET nextitem = 10003", "sysinfo"},
        {"UPDATE notes SET note_id = 5 WHERE note_id = 2", "notes"},
        {"DELETE FROM trackingstatus WHERE status = 'Cancelled'", "trackingstatus"},
    };
    const std::vector<db::TableDigest> original = schema::tableChecks(source);
    for (const Case& c : cases) {
        // Removing the last copy makes each case start from a fresh copy of the unchanged source.
        std::filesystem::remove(target);
        db::Connection copied = copy();
        copied.execute(c.change);
        const std::vector<db::TableDigest> changed = schema::tableChecks(copied);
        ASSERT_EQ(changed.size(), original.size());
        // A table's digest must differ exactly when it is the table the case changed.
        for (std::size_t i = 0; i < changed.size(); ++i)
            EXPECT_EQ(changed[i] == original[i], changed[i].table != c.table)
                << c.change << " / " << changed[i].table;
    }
}

TEST(Copy, AnOlderSchemaIsRefusedAndNoFileIsLeft)
{
    const test::TempDatabase database;
    // The database is turned back to schema version 1; the copy must be refused with that version
    // in the message, and no target file may be created.
    test::toVersionOne(database.file());
    const test::TempDir folder;
    const auto target = folder.path() / "copy.mdb";
    try {
        schema::copyToFile(database.open(), target, test::kTestKey);
        FAIL() << "an older schema was copied";
    } catch (const db::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The database to copy is schema version 1; upgrade it first");
    }
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(Copy, ATableWithoutItsColumnsIsNamed)
{
    const test::TempDatabase database;
    db::Connection c = database.open();
    // The editor table is replaced by one holding only a name column, so reading it with its
    // defined columns fails.
    c.executeScript("DROP TABLE editor");
    c.executeScript("CREATE TABLE editor (name TEXT)");
    try {
        schema::tableChecks(c);
        FAIL() << "a table without its column was read";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), db::ErrorKind::Damaged);
        EXPECT_EQ(e.reason(),
                  "The table editor cannot be read with the columns it is defined with");
        EXPECT_NE(std::string(e.what()).find("editor"), std::string::npos) << e.what();
    }
}
