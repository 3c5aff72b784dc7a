// The number of tracking records that the database keeps as records come and go, in all and by
// blocks of their numbers, and the record sets that take it instead of counting, place a record
// among many by its blocks and find the first reference that begins so by the index by block.

#include "db/recordset.h"
#include "schema/copy.h"
#include "schema/rowcounts.h"
#include "schema/upgrade.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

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
    // Renumbered into another block, and into the same one.
    connection.execute(
        "UPDATE tracking SET tracking_id = tracking_id + 5000 WHERE tracking_id < 20");
    connection.execute(
        "UPDATE tracking SET tracking_id = tracking_id + 1 WHERE tracking_id = 1000");
    EXPECT_EQ(connection.scalar("SELECT n FROM rowblocks WHERE block = 5000 >> 10").toInt(), 19);
    EXPECT_EQ(kept(connection), counted(connection));
    connection.execute("DELETE FROM tracking");
    EXPECT_EQ(kept(connection), 0);
    EXPECT_EQ(connection.scalar("SELECT sum(n) FROM rowblocks").toInt(), 0);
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
    addRecords(connection, 1, 600); // more than a record set reads at once
    const auto copied = dir.path() / "copy.mdb";
    schema::copyToFile(connection, copied, test::kTestKey);
    db::Connection copy = db::Connection::open(copied, test::kTestKey);
    EXPECT_EQ(kept(copy), 600);
    addRecords(copy, 1000, 2);
    EXPECT_EQ(kept(copy), 602);

    // A database that kept the blocks without their index gets it from an upgrade.
    copy.executeScript("DROP INDEX tracking_block_reference");
    EXPECT_FALSE(schema::keepsRowCounts(copy));
    EXPECT_EQ(schema::upgradeDatabase(copy, test::kTestKey), std::nullopt);
    EXPECT_TRUE(schema::keepsRowCounts(copy));

    // A database that kept only the number gets the blocks and the index from an upgrade; before
    // it, record sets take the number.
    copy.executeScript(
        "DROP TRIGGER tracking_counted_insert; DROP TRIGGER tracking_counted_delete; "
        "DROP TRIGGER tracking_counted_renumber; DROP TABLE rowblocks; "
        "DROP INDEX tracking_block_reference; "
        "CREATE TRIGGER tracking_counted_insert AFTER INSERT ON tracking BEGIN UPDATE rowcounts "
        "SET n = n + 1 WHERE tablename = 'tracking'; END; "
        "UPDATE rowcounts SET n = 601");
    db::Connection older = db::Connection::open(copied, test::kTestKey);
    EXPECT_EQ(
        db::Recordset::open(older, "SELECT * FROM tracking ORDER BY tracking_ID").recordCount(),
        601);
    EXPECT_EQ(schema::upgradeDatabase(older, test::kTestKey), std::nullopt);
    EXPECT_TRUE(schema::keepsRowCounts(db::Connection::open(copied, test::kTestKey)));
    EXPECT_EQ(kept(older), 602);
    addRecords(older, 2000, 1);
    EXPECT_EQ(kept(older), 603);
}

// Records numbered with gaps over several blocks, some blocks sparse: every record placed by the
// blocks stands where a full read in the set's order puts it, in either direction, with records
// added since the set was counted (by another station and by the set) set aside.
TEST_P(RowCounts, PlaceARecordAmongManyWhereAFullReadWould)
{
    addRecords(connection, 1, 4000);
    connection.execute("DELETE FROM tracking WHERE tracking_id % 3 = 0 OR tracking_id BETWEEN 1100 "
                       "AND 1990 OR tracking_id > 3500");
    connection.execute("UPDATE tracking SET reference = 'R' || tracking_id");
    db::Connection other = db::Connection::open(location, test::kTestKey);
    for (const char* order : {"tracking_ID", "tracking_ID DESC"}) {
        SCOPED_TRACE(order);
        std::vector<std::int64_t> expected;
        for (const db::Row& row :
             connection.query(std::string("SELECT tracking_id FROM tracking ORDER BY ") + order))
            expected.push_back(row[0].toInt());
        const auto opened = [&] {
            return db::Recordset::open(connection,
                                       {"tracking", {"reference", "tracking_id"}, "", order, {}});
        };
        const std::vector<std::size_t> indexes{0, 700, 1300, expected.size() / 2,
                                               expected.size() - 1};
        // Each opened afresh, so that no record is placed for having been read before, and
        // each counted before the records added below.
        std::vector<db::Recordset> found, typed, jumped;
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            found.push_back(opened());
            typed.push_back(opened());
            jumped.push_back(opened());
        }
        db::Recordset own = db::Recordset::open(connection, {"tracking", {}, "", order, {}});
        ASSERT_EQ(own.recordCount(), static_cast<int>(expected.size()));
        // Past the last record: in the first blocks going down.
        addRecords(other, 5000, 2);
        own.addNew();
        own.setField("tracking_id", 9000);
        for (const char* column : {"designer", "user", "publication", "status", "editor"})
            own.setField(column, "x");
        for (const char* column : {"noofimages", "source_id", "complete"})
            own.setField(column, 1);
        own.update();
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            const std::int64_t id = expected[indexes[i]];
            const int position = static_cast<int>(indexes[i]) + 1;
            ASSERT_TRUE(found[i].find("tracking_id", id)) << id;
            EXPECT_EQ(found[i].absolutePosition(), position) << id;
            own.moveFirst();
            ASSERT_TRUE(own.find("tracking_id", id)) << id;
            EXPECT_EQ(own.absolutePosition(), position) << id;
            jumped[i].setAbsolutePosition(position);
            EXPECT_EQ(jumped[i].field("tracking_id").toInt(), id) << position;
            const std::string prefix = std::to_string(id);
            const auto first = std::find_if(expected.begin(), expected.end(), [&](auto e) {
                return std::to_string(e).starts_with(prefix);
            });
            ASSERT_TRUE(typed[i].findPrefix("r" + prefix)) << id;
            EXPECT_EQ(typed[i].absolutePosition(), first - expected.begin() + 1) << id;
        }
        EXPECT_EQ(own.recordCount(), static_cast<int>(expected.size()) + 1);
        own.moveLast();
        EXPECT_EQ(own.field("tracking_id").toInt(), 9000);
        connection.execute("DELETE FROM tracking WHERE tracking_id >= 5000");
    }
    // The blocks are what places a record: one kept wrong moves every record after it.
    connection.execute("UPDATE rowblocks SET n = n + 5 WHERE block = 0");
    connection.execute("UPDATE rowcounts SET n = n + 5");
    const std::int64_t before2000 =
        connection.scalar("SELECT count(*) FROM tracking WHERE tracking_id < 2000").toInt();
    db::Recordset rs = db::Recordset::open(
        connection, {"tracking", {"reference", "tracking_id"}, "", "tracking_ID", {}});
    ASSERT_TRUE(rs.find("tracking_id", 2000));
    EXPECT_EQ(rs.absolutePosition(), before2000 + 1 + 5);
}

// More rows begin with the text typed than type-ahead takes as candidates: the first of them in
// the set's order is found whether it stands before or after the others that begin so, and
// whether fewer or more rows stand before it than begin so; with the index by block, and as a
// database without it is searched. Records another station adds after the count, in a block
// before all the others, are not the set's.
TEST_P(RowCounts, TypeAheadAmongManyFindsTheFirstInOrder)
{
    addRecords(connection, 1, 11000);
    connection.execute("UPDATE tracking SET reference = CASE WHEN tracking_id <= 6000 THEN 'A' "
                       "ELSE 'B' END || (20000 - tracking_id)");
    db::Connection other = db::Connection::open(location, test::kTestKey);
    for (const bool indexed : {true, false}) {
        if (!indexed)
            connection.executeScript("DROP INDEX tracking_block_reference");
        for (const char* order : {"tracking_ID", "tracking_ID DESC"}) {
            SCOPED_TRACE(std::string(order) + (indexed ? ", by block" : ", without the index"));
            std::vector<std::string> expected;
            for (const db::Row& row :
                 connection.query(std::string("SELECT reference FROM tracking ORDER BY ") + order))
                expected.push_back(row[0].toText());
            for (const char* prefix : {"a", "b", "b1"}) {
                db::Recordset rs = db::Recordset::open(
                    connection, {"tracking", {"reference", "tracking_id"}, "", order, {}});
                addRecords(other, -2000, 1);
                addRecords(other, 20000, 1);
                other.execute("UPDATE tracking SET reference = ? WHERE tracking_id IN (-2000, "
                              "20000)",
                              {std::string(prefix)});
                ASSERT_TRUE(rs.findPrefix(prefix)) << prefix;
                const auto first =
                    std::find_if(expected.begin(), expected.end(), [&](const auto& r) {
                        return r[0] == std::toupper(prefix[0]) &&
                               r.substr(1).starts_with(prefix + 1);
                    });
                EXPECT_EQ(rs.absolutePosition(), first - expected.begin() + 1) << prefix;
                other.execute("DELETE FROM tracking WHERE tracking_id IN (-2000, 20000)");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RowCounts,
                         ::testing::Values(db::Engine::File, db::Engine::Server), engineName);
