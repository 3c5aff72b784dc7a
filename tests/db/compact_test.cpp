#include "db/compact.h"
#include "db/recordset.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace vtr;

namespace {

class CompactTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const db::Connection c = database.open();
        db::Transaction transaction(c);
        for (int i = 0; i < 500; ++i)
            c.execute("INSERT INTO designer VALUES (?)", {"Designer " + std::to_string(i)});
        c.execute("DELETE FROM designer WHERE designer > 'Designer 2'");
        transaction.commit();
    }

    std::filesystem::path copy() const { return database.folder() / "VTRcomp.mdb"; }

    test::TempDatabase database;
};

} // namespace

TEST_F(CompactTest, KeepsEveryRowTheMarkerAndTheKeyAndRemovesTheCopy)
{
    const auto before = std::filesystem::file_size(database.file());
    db::compactDatabase(database.file(), copy(), test::kTestKey);

    EXPECT_FALSE(std::filesystem::exists(copy()));
    EXPECT_LT(std::filesystem::file_size(database.file()), before);
    const db::Connection c = database.open(); // same key, marker checked on open
    EXPECT_EQ(c.scalar("SELECT count(*) FROM designer").toInt(), 113);
    EXPECT_EQ(c.scalar("PRAGMA quick_check").toText(), "ok");
}

TEST_F(CompactTest, ReplacesAStaleCopyFromAnEarlierAttempt)
{
    std::ofstream(copy()) << "left over";
    db::compactDatabase(database.file(), copy(), test::kTestKey);
    EXPECT_FALSE(std::filesystem::exists(copy()));
    EXPECT_EQ(database.open().scalar("SELECT count(*) FROM designer").toInt(), 113);
}

TEST_F(CompactTest, AnotherProgramWithTheFileOpenSeesTheNewContentAndLosesNoWrite)
{
    const db::Connection idle = database.open();
    db::Recordset rs = db::Recordset::open(idle, "SELECT * FROM editor");

    db::compactDatabase(database.file(), copy(), test::kTestKey);

    idle.execute("INSERT INTO editor VALUES ('after compaction')");
    EXPECT_EQ(idle.scalar("SELECT count(*) FROM designer").toInt(), 113);
    EXPECT_EQ(database.open().scalar("SELECT editor FROM editor").toText(), "after compaction");
}
