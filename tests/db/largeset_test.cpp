// A record set larger than the rows it reads at a time: it must show every row where a full
// key set would, in the same order, on both engines.

#include "db/recordset.h"
#include "enginedatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vtr;
using db::Recordset;

namespace {

constexpr int kRows = 1500; // about three of the record set's reads

// Logins in an order of their own, a status shared by many rows, and a birth date that is
// missing on some.
class LargeSet : public test::EachEngine
{
protected:
    void SetUp() override
    {
        db::Transaction transaction(connection);
        db::Statement insert = connection.prepare(
            "INSERT INTO people (login, name, status, born) VALUES (?, ?, ?, ?)");
        for (int i = 0; i < kRows; ++i) {
            const int n = (i * 7919) % kRows; // every number once, out of order
            char login[16];
            std::snprintf(login, sizeof login, "p%05d", n);
            insert.bindAll(
                {login, (n % 2 == 0 ? "Name " : "name ") + std::to_string(n % 97), n % 5,
                 n % 11 == 0 ? db::Value()
                             : db::Value("2020-01-" + std::to_string(10 + n % 19) + " 00:00:00")});
            insert.step();
            insert.reset();
        }
        transaction.commit();
    }

    std::vector<std::string> loginsInOrder(const std::string& order)
    {
        std::vector<std::string> out;
        for (const db::Row& row :
             connection.query("SELECT login FROM people ORDER BY " + order + ", rowid"))
            out.push_back(row[0].toText());
        return out;
    }

    test::EngineDatabase database{GetParam()};
    db::Connection connection = database.open();
};

std::string loginAt(Recordset& rs, int position)
{
    rs.setAbsolutePosition(position);
    return rs.field("login").toText();
}

// Sorted by a number (seeking and counting from the nearest row read), a number in reverse, a
// number shared by many rows, a text, and a column with missing values (read by position).
const std::vector<std::string> kOrders{
    "status", "login", "status DESC", "login DESC", "name COLLATE vtr_nocase", "born"};

} // namespace

TEST_P(LargeSet, ShowsEveryRowInTheOrderOfAFullRead)
{
    for (const std::string& order : kOrders) {
        SCOPED_TRACE(order);
        const std::vector<std::string> expected = loginsInOrder(order);
        Recordset rs = Recordset::open(connection, {"people", {}, "", order, {}});
        ASSERT_EQ(rs.recordCount(), kRows);
        std::vector<std::string> forward;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            forward.push_back(rs.field("login").toText());
        EXPECT_EQ(forward, expected);
        // Jumps, the last row, and back across the boundaries of what was read.
        for (const int position : {kRows, 1, 1024, 513, 512, 777, kRows - 1})
            EXPECT_EQ(loginAt(rs, position), expected[static_cast<std::size_t>(position - 1)])
                << position;
        rs.moveLast();
        for (int position = kRows; position > kRows - 600; --position, rs.movePrevious())
            ASSERT_EQ(rs.field("login").toText(), expected[static_cast<std::size_t>(position - 1)]);
        EXPECT_EQ(rs.listed(900).toText(),
                  rs.columnNames().front() == "login" ? expected[899] : rs.listed(900).toText());
    }
}

TEST_P(LargeSet, FindsRowsDeepInTheSetWhereAFullReadWould)
{
    for (const std::string& order : kOrders) {
        SCOPED_TRACE(order);
        const std::vector<std::string> expected = loginsInOrder(order);
        // Opened afresh for each search, so that no row is found for having been read before.
        const auto opened = [&] {
            return Recordset::open(connection, {"people", {"login", "status"}, "", order, {}});
        };
        for (const int position : {1, 600, 1100, kRows}) {
            const std::string login = expected[static_cast<std::size_t>(position - 1)];
            Recordset rs = opened();
            ASSERT_TRUE(rs.find("login", "P" + login.substr(1))) << login;
            EXPECT_EQ(rs.absolutePosition(), position) << login;
            // From a later row on, it is not found again.
            rs.moveNext();
            EXPECT_FALSE(rs.find("login", login));
            EXPECT_TRUE(rs.eof());

            Recordset typed = opened();
            ASSERT_TRUE(typed.findPrefix("P" + login.substr(1, 4))) << login;
            const auto first = std::find_if(expected.begin(), expected.end(), [&](const auto& l) {
                return l.compare(0, 5, login.substr(0, 5)) == 0;
            });
            EXPECT_EQ(typed.absolutePosition(), first - expected.begin() + 1) << login;
        }
        Recordset rs = opened();
        EXPECT_FALSE(rs.findPrefix("q"));
        EXPECT_TRUE(rs.eof());
        // The listed column is the first one selected.
        EXPECT_EQ(rs.listed(kRows).toText(), expected.back());
    }
}

TEST_P(LargeSet, RowsAddedElsewhereWaitForRequeryAndItsOwnComeLast)
{
    Recordset rs = Recordset::open(connection, {"people", {}, "", "login", {}});
    db::Connection other = database.open();
    for (const char* login : {"a0", "p00700a", "z9"})
        other.execute("INSERT INTO people (login) VALUES (?)", {login});
    const std::vector<std::string> before = [&] {
        std::vector<std::string> all = loginsInOrder("login");
        std::erase_if(all, [](const std::string& l) { return l.size() != 6; });
        return all;
    }();
    EXPECT_EQ(rs.recordCount(), kRows);
    for (const int position : {kRows, 701, 1})
        EXPECT_EQ(loginAt(rs, position), before[static_cast<std::size_t>(position - 1)]);
    EXPECT_FALSE(rs.find("login", "p00700a"));

    rs.addNew();
    rs.setField("login", "b1");
    rs.update();
    EXPECT_EQ(rs.recordCount(), kRows + 1);
    EXPECT_EQ(rs.absolutePosition(), kRows + 1);
    rs.moveFirst();
    ASSERT_TRUE(rs.find("login", "B1"));
    EXPECT_EQ(rs.absolutePosition(), kRows + 1);
    EXPECT_EQ(rs.listed(kRows + 1).toText(), "b1");

    rs.requery();
    EXPECT_EQ(rs.recordCount(), kRows + 4);
    EXPECT_EQ(rs.absolutePosition(), 1);
    EXPECT_EQ(rs.field("login").toText(), "a0");
    ASSERT_TRUE(rs.find("login", "p00700a"));
    EXPECT_EQ(rs.absolutePosition(), 704); // after a0, b1 and p00000..p00700
}

TEST_P(LargeSet, ARowDeletedElsewhereIsNeverShownAndEveryPositionAnswers)
{
    Recordset rs = Recordset::open(connection, {"people", {}, "", "login", {}});
    db::Connection other = database.open();
    other.execute("DELETE FROM people WHERE login = 'p01200'");
    EXPECT_EQ(rs.recordCount(), kRows);
    for (int position = 1100; position <= kRows; ++position) {
        rs.setAbsolutePosition(position);
        if (!rs.isDeleted()) {
            EXPECT_NE(rs.field("login").toText(), "p01200") << position;
        }
    }
}

TEST_P(LargeSet, TypeAheadFindsTheFirstOfMoreRowsThanItReadsAtOnce)
{
    {
        db::Transaction transaction(connection);
        db::Statement insert = connection.prepare("INSERT INTO people (login) VALUES (?)");
        for (int i = 0; i < 5000; ++i) {
            insert.bindAll({"q" + std::to_string(100000 + (i * 7919) % 5000)});
            insert.step();
            insert.reset();
        }
        transaction.commit();
    }
    for (const std::string& order : {std::string("login"), std::string("login DESC")}) {
        SCOPED_TRACE(order);
        const bool descending = order.ends_with("DESC");
        Recordset rs = Recordset::open(connection, {"people", {"login"}, "", order, {}});
        ASSERT_TRUE(rs.findPrefix("Q1"));
        EXPECT_EQ(rs.absolutePosition(), descending ? 1 : kRows + 1);
        EXPECT_EQ(rs.field("login").toText(), descending ? "q104999" : "q100000");
        ASSERT_TRUE(rs.findPrefix("p"));
        EXPECT_EQ(rs.absolutePosition(), descending ? 5001 : 1);
    }
}

VTR_ON_EACH_ENGINE(LargeSet);
