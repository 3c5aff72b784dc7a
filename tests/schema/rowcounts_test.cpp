// The number of tracking records that the database keeps as records come and go, and the
// record sets that take it instead of counting.

#include "db/recordset.h"
#include "schema/copy.h"
#include "schema/rowcounts.h"
#include "schema/upgrade.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

using namespace vtr;

namespace {

class RowCounts : public ::testing::TestWithParam<db::Engine>
{
protected:
    // `count` records numbered from `first`, in one statement.
    void addRecords(db::Connection& c, int first, int count)
    {
        c.execute("WITH RECURSIVE n(i) AS (SELECT CAST(? AS INTEGER) UNION ALL SELECT i + 1 FROM n "
                  "WHERE i < ?) "
                  "INSERT INTO tracking (tracking_id, designer, \"user\", publication, noofimages, "
                  "source_id, status, complete, editor) "
                  "SELECT i, 'Ann', 'clerk', 'Atlas', 1, 1, 'Roughs', 0, 'Bo' FROM n",
                  {first, first + count - 1});
    }

    static std::int64_t kept(db::Connection& c)
    {
        return c.scalar("SELECT n FROM rowcounts WHERE tablename = 'tracking'").toInt();
    }

    static std::int64_t counted(db::Connection& c)
    {
        return c.scalar("SELECT count(*) FROM tracking").toInt();
    }

    test::TempDir dir;
    db::Location location = test::createDeskDatabase(dir.path(), GetParam());
    db::Connection connection = db::Connection::open(location, test::kTestKey);
};

std::string engineName(const ::testing::TestParamInfo<db::Engine>& info)
{
    return info.param == db::Engine::Server ? "Server" : "File";
}

} // namespace

TEST_P(RowCounts, FollowEveryWayRecordsComeAndGo)
{
    db::Connection other = db::Connection::open(location, test::kTestKey);
    EXPECT_EQ(kept(connection), 0);
    addRecords(connection, 1, 250);
    addRecords(other, 1000, 1);
    EXPECT_EQ(kept(connection), 251);
    {
        db::Transaction undone(other);
        addRecords(other, 2000, 10);
        other.execute("DELETE FROM tracking WHERE tracking_id <= 5");
    }
    EXPECT_EQ(kept(connection), 251);
    connection.execute("DELETE FROM tracking WHERE tracking_id BETWEEN 100 AND 149");
    EXPECT_EQ(kept(connection), counted(connection));
    connection.execute("DELETE FROM tracking");
    EXPECT_EQ(kept(connection), 0);
    if (GetParam() == db::Engine::Server) {
        addRecords(connection, 1, 3);
        connection.executeScript("TRUNCATE tracking");
        EXPECT_EQ(kept(connection), 0);
    }
}

TEST_P(RowCounts, ARecordSetOfEveryRecordTakesTheKeptNumber)
{
    addRecords(connection, 1, 600); // more than a record set reads at once
    // Set apart from the truth, the kept number shows which one the record set took.
    connection.execute("UPDATE rowcounts SET n = 599");
    EXPECT_EQ(db::Recordset::open(connection, "SELECT * FROM tracking ORDER BY tracking_ID")
                  .recordCount(),
              599);
    // A record set of some records counts them.
    EXPECT_EQ(
        db::Recordset::open(
            connection, "SELECT * FROM tracking WHERE tracking_id > ? ORDER BY tracking_ID", {10})
            .recordCount(),
        590);
    connection.execute("DROP TABLE rowcounts");
    db::Connection fresh = db::Connection::open(location, test::kTestKey);
    EXPECT_EQ(
        db::Recordset::open(fresh, "SELECT * FROM tracking ORDER BY tracking_ID").recordCount(),
        600);
}

TEST_P(RowCounts, ACopyAndAnUpgradeKeepThemFromTheirFirstRecord)
{
    addRecords(connection, 1, 40);
    const auto copied = dir.path() / "copy.mdb";
    schema::copyToFile(connection, copied, test::kTestKey);
    db::Connection copy = db::Connection::open(copied, test::kTestKey);
    EXPECT_EQ(kept(copy), 40);
    addRecords(copy, 100, 2);
    EXPECT_EQ(kept(copy), 42);

    // A database made before the counts gets them from an upgrade.
    copy.executeScript(
        "DROP TRIGGER tracking_counted_insert; DROP TRIGGER tracking_counted_delete; "
        "DROP TABLE rowcounts");
    db::Connection older = db::Connection::open(copied, test::kTestKey);
    EXPECT_EQ(schema::upgradeDatabase(older, test::kTestKey), std::nullopt);
    EXPECT_EQ(kept(older), 42);
    addRecords(older, 200, 1);
    EXPECT_EQ(kept(older), 43);
}

INSTANTIATE_TEST_SUITE_P(Engines, RowCounts,
                         ::testing::Values(db::Engine::File, db::Engine::Server), engineName);
