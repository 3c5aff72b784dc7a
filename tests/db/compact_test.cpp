/*
 * Tests db::compactDatabase, which shrinks a database file in place after running a
 * caller-supplied precondition on it. The fixture fills a temporary database with 500 designer
 * rows, deletes most of them to leave free pages, and adds a note. The cases then check several
 * things: compaction shrinks the file while db::contentDigest and the row count stay the same, a
 * throwing precondition leaves the bytes untouched, a connection left open during compaction keeps
 * working, and the digest changes under edits that keep every count.
 */
#include "db/compact.h"
#include "db/recordset.h"
#include "support/files.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace vtr;

namespace {

// Accepts every file, so compaction always goes ahead.
void noPrecondition(const db::Connection&) {}

class CompactTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db::Connection c = database.open();
        db::Transaction transaction(c);
        // One transaction keeps 500 inserts quick.
        for (int i = 0; i < 500; ++i)
            c.execute("INSERT INTO designer VALUES (?)", {"Designer " + std::to_string(i)});
        // Rows at or below 'Designer 2' remain: Designer 0, 1, 10 to 19, 100 to 199 and 2, which
        // makes 1+1+10+100+1 = 113, the count the tests expect.
        c.execute("DELETE FROM designer WHERE designer > 'Designer 2'");
        // The engine numbers the note, so sqlite_sequence holds a counter that the third digest
        // case changes.
        c.execute("INSERT INTO notes (tracking_id, note_date, note_taker, note) VALUES (1, "
                  "'2026-12-14 09:00:00', 'jsmith', 'numbered by the engine')");
        transaction.commit();
    }

    test::TempDatabase database;
};

} // namespace

TEST_F(CompactTest, ShrinksTheFileInPlaceKeepingEveryRowTheMarkerTheKeyAndTheCounters)
{
    // Size and digest are taken first so compaction must lower one and keep the other.
    const auto before = std::filesystem::file_size(database.file());
    const auto digest = db::contentDigest(database.open());
    db::compactDatabase(database.file(), test::kTestKey, noPrecondition);

    EXPECT_LT(std::filesystem::file_size(database.file()), before);
    // A new connection with the same key must succeed on the compacted file.
    const db::Connection c = database.open(); // same key, marker checked on open
    EXPECT_EQ(c.scalar("SELECT count(*) FROM designer").toInt(), 113);
    EXPECT_EQ(db::contentDigest(c), digest);
    EXPECT_EQ(c.scalar("PRAGMA quick_check").toText(), "ok");
    // Nothing is left beside the file: no copy, no journal.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(database.folder()), {}), 1);
}

TEST_F(CompactTest, ARefusingPreconditionLeavesTheFileAsItWas)
{
    // Raw bytes are compared, not just rows, so any write before the refusal would show.
    const std::string before = test::readBytes(database.file());
    EXPECT_THROW(
        db::compactDatabase(database.file(), test::kTestKey,
                            [](const db::Connection& c) {
                                // It runs on the file it guards.
                                EXPECT_EQ(c.scalar("SELECT count(*) FROM designer").toInt(), 113);
                                // Throwing from the precondition is the refusal; compactDatabase
                                // must pass on a db::Error.
                                throw db::Error(db::ErrorKind::Other, "refused");
                            }),
        db::Error);
    EXPECT_EQ(test::readBytes(database.file()), before);
    // A write after the refusal shows that compaction left the file writable.
    database.open().execute("INSERT INTO editor VALUES ('written after a refusal')");
}

TEST_F(CompactTest, AnotherProgramWithTheFileOpenSeesTheNewContentAndLosesNoWrite)
{
    // This connection and its open recordset stay alive across compaction, as another program's
    // would.
    db::Connection idle = database.open();
    db::Recordset rs = db::Recordset::open(idle, "SELECT * FROM editor");

    db::compactDatabase(database.file(), test::kTestKey, noPrecondition);

    // The write made through the old connection after compaction must land in the compacted file,
    // as the fresh connection below shows.
    idle.execute("INSERT INTO editor VALUES ('after compaction')");
    EXPECT_EQ(idle.scalar("SELECT count(*) FROM designer").toInt(), 113);
    EXPECT_EQ(database.open().scalar("SELECT editor FROM editor").toText(), "after compaction");
}

// Changes that leave every count as it was still change the digest.
TEST_F(CompactTest, TheDigestTellsContentApartWhereCountsDoNot)
{
    db::Connection c = database.open();
    c.execute("INSERT INTO editor VALUES ('ab')");
    c.execute("INSERT INTO editor VALUES ('c')");
    // Two editor rows are added so the second change can move letters between them while keeping
    // the row count and the combined text abc.
    const auto original = db::contentDigest(c);
    const char* const changes[][2] = {
        {"UPDATE designer SET designer = upper(designer) WHERE designer = 'Designer 1'",
         "UPDATE designer SET designer = 'Designer 1' WHERE designer = 'DESIGNER 1'"},
        {"UPDATE editor SET editor = CASE editor WHEN 'ab' THEN 'a' ELSE 'bc' END",
         "UPDATE editor SET editor = CASE editor WHEN 'a' THEN 'ab' ELSE 'c' END"},
        {"UPDATE sqlite_sequence SET seq = seq + 1", "UPDATE sqlite_sequence SET seq = seq - 1"},
    };
    // Each change is undone at once, so every case starts from the original digest and must return
    // to it.
    for (const auto& [change, undo] : changes) {
        c.execute(change);
        EXPECT_NE(db::contentDigest(c), original) << change;
        c.execute(undo);
        EXPECT_EQ(db::contentDigest(c), original) << undo;
    }
}
