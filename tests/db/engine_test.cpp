// The database layer's behaviour that windows and tools rely on, run alike on the file and on
// a server database.

#include "db/recordset.h"
#include "enginedatabase.h"
#include "support/stations.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace vtr;
using db::ErrorKind;
using db::Recordset;

namespace {

// Each test gets a fresh database of the parameter's engine, a connection to it, and the rows ann,
// bob and cat with status 0.
class Engine : public test::EachEngine
{
protected:
    void SetUp() override
    {
        for (const char* login : {"ann", "bob", "cat"})
            connection.execute("INSERT INTO people (login, name) VALUES (?, ?)",
                               {login, std::string("Name ") + login});
    }

    // Members are built in declaration order, so the database exists before the connection opens
    // it; swapping these two lines would open an unbuilt database.
    test::EngineDatabase database{GetParam()};
    db::Connection connection = database.open();
};

// Returns the kind of the db::Error that the action throws; any other exception propagates to the
// test.
ErrorKind kindOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const db::Error& e) {
        return e.kind();
    }
    // Nothing was thrown: the failure is recorded here, and Other is returned so the caller's
    // comparison fails too unless it expected Other.
    ADD_FAILURE() << "no error";
    return ErrorKind::Other;
}

} // namespace

TEST_P(Engine, ReusedStatementCountsItsChangesAndReadsDoNot)
{
    EXPECT_EQ(connection.engine(), GetParam());
    db::Statement insert =
        connection.prepare("INSERT INTO people (login, status) VALUES (:login, :status)");
    for (const char* login : {"dan", "eve"}) {
        insert.bind(":login", login);
        // Names bind with or without the leading colon.
        insert.bind("status", 2);
        // step returns false because an INSERT yields no row.
        EXPECT_FALSE(insert.step());
        EXPECT_EQ(connection.changes(), 1);
        insert.reset();
    }
    // execute returns the rows changed: dan and eve both hold status 2, so 2.
    EXPECT_EQ(connection.execute("UPDATE people SET status = 3 WHERE status = ?", {2}), 2);
    EXPECT_EQ(connection.scalar("SELECT count(*) FROM people").toInt(), 5);
    EXPECT_EQ(connection.changes(), 2); // a read leaves the last write's figure

    // reset() clears the bindings: an unbound parameter is null.
    insert.bind(":login", "fay");
    insert.reset();
    // login is NOT NULL, so the null left by the reset is refused as a constraint.
    EXPECT_EQ(kindOf([&] { insert.step(); }), ErrorKind::Constraint);
}

TEST_P(Engine, ValuesComeBackAsTheyWent)
{
    // Quotes, a question mark, ":x" and "--" all carry meaning in SQL text; bound as a value they
    // must come back unchanged, as must the non-ASCII letters.
    const std::string text = "it's \"quoted\" ? :x -- é ✓ 漢字";
    connection.execute("INSERT INTO people (login, name, status, born) VALUES (?, ?, ?, ?)",
                       {"values", text, std::int64_t{-2'147'483'648}, "2026-03-04 05:06:07"});
    // 0.25 times 2 gives 0.5; Value() binds a null; "'?'" is a value, so its question mark is no
    // placeholder.
    const db::Row row = connection
                            .query("SELECT name, status, born, CAST(? AS double precision) "
                                   "* 2, ?, ? FROM people WHERE login = ?",
                                   {0.25, db::Value(), "'?'", "values"})
                            .at(0);
    EXPECT_EQ(row.at(0), db::Value(text));
    EXPECT_EQ(row.at(1), db::Value(std::int64_t{-2'147'483'648}));
    EXPECT_EQ(row.at(2), db::Value("2026-03-04 05:06:07"));
    EXPECT_EQ(row.at(3), db::Value(0.5));
    EXPECT_TRUE(row.at(4).isNull());
    EXPECT_EQ(row.at(5), db::Value("'?'"));
}

TEST_P(Engine, RulesRefuseAsConstraintsAndTransactionsRollBack)
{
    struct Case
    {
        const char* name;
        const char* sql;
    };
    const Case cases[] = {
        {"a key in another letter case", "INSERT INTO people (login) VALUES ('ANN')"},
        {"a required value left out", "INSERT INTO people (name) VALUES ('no login')"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindOf([&] { connection.execute(c.sql); }), ErrorKind::Constraint) << c.name;

    {
        db::Transaction transaction(connection);
        EXPECT_TRUE(connection.inTransaction());
        connection.execute("DELETE FROM people");
    }
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(connection.scalar("SELECT count(*) FROM people").toInt(), 3);
}

TEST_P(Engine, AFailedStatementLeavesTheTransactionAsItWas)
{
    db::Transaction transaction(connection);
    connection.execute("INSERT INTO people (login) VALUES ('dan')");
    db::Statement reused = connection.prepare("INSERT INTO people (login) VALUES (?)");
    // eve and fay are added; ANN and EVE collide case-blind with ann and eve and are refused, and
    // the reused statement keeps working after each refusal.
    for (const char* login : {"eve", "ANN", "fay", "EVE"}) {
        reused.bind(1, login);
        try {
            reused.step();
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Constraint) << login;
        }
        reused.reset();
    }
    struct Case
    {
        const char* name;
        std::function<void()> action;
    };
    const Case failures[] = {
        {"a read",
         [&] {
             // The magnitude of the smallest bigint does not fit in a bigint, so abs fails on a
             // read.
             connection.scalar("SELECT abs(CAST(? AS bigint))",
                               {std::numeric_limits<std::int64_t>::min()});
         }},
        {"a statement that does not parse", [&] { connection.execute("INSERT INTO nowhere"); }},
        {"a script", [&] { connection.executeScript("UPDATE people SET login = NULL"); }},
        {"a write that fails part way",
         [&] {
             // cat's row would get a null status, which NOT NULL refuses; the final check shows no
             // row kept the 9.
             connection.execute(
                 "UPDATE people SET status = CASE WHEN login = 'cat' THEN NULL ELSE 9 END");
         }},
    };
    for (const Case& c : failures) {
        EXPECT_THROW(c.action(), db::Error) << c.name;
        EXPECT_TRUE(connection.inTransaction()) << c.name;
    }
    connection.execute("UPDATE people SET status = 1 WHERE login = 'dan'");
    transaction.commit();

    // A second connection reads only committed data: dan has status 1, eve and fay were kept, ANN
    // and EVE never appeared, and no failed statement left a trace.
    const auto rows = database.open().query("SELECT login, status FROM people ORDER BY login");
    std::vector<std::string> logins;
    for (const db::Row& row : rows)
        logins.push_back(row.at(0).toText() + ":" + row.at(1).toText());
    EXPECT_EQ(logins,
              (std::vector<std::string>{"ann:0", "bob:0", "cat:0", "dan:1", "eve:0", "fay:0"}));
}

TEST_P(Engine, AConstConnectionOnlyReads)
{
    const db::Connection& reader = connection;
    std::vector<std::pair<const char*, std::string>> writes = {
        {"a delete", "DELETE FROM people"},
        {"an update", "UPDATE people SET status = 1"},
        {"an insert", "INSERT INTO people (login) VALUES ('dan')"},
    };
    // On the server, a read that locks rows and a data-modifying WITH are also writes in a read's
    // form.
    if (GetParam() == db::Engine::Server) {
        writes.emplace_back("a read that locks rows", "SELECT login FROM people FOR UPDATE");
        writes.emplace_back("a write inside a read",
                            "WITH gone AS (DELETE FROM people RETURNING login) "
                            "SELECT count(*) FROM gone");
    }
    // Each write is tried outside a transaction and then inside one.
    for (const bool inTransaction : {false, true}) {
        std::optional<db::Transaction> transaction;
        if (inTransaction)
            transaction.emplace(connection);
        for (const auto& [name, sql] : writes) {
            EXPECT_EQ(kindOf([&] { reader.query(sql); }), ErrorKind::ReadOnly) << name;
            EXPECT_EQ(kindOf([&] { reader.scalar(sql); }), ErrorKind::ReadOnly) << name;
            EXPECT_EQ(kindOf([&] { reader.prepare(sql).step(); }), ErrorKind::ReadOnly) << name;
        }
        // The same connection still writes where it is not const, and reads through const
        // see what its own transaction wrote.
        connection.execute("INSERT INTO people (login) VALUES (?)",
                           {inTransaction ? "inside" : "outside"});
        // Three rows plus "outside" make 4; the insert inside the open transaction makes 5.
        EXPECT_EQ(reader.scalar("SELECT count(*) FROM people").toInt(), inTransaction ? 5 : 4);
        if (transaction)
            transaction->commit();
    }
    // All five rows still hold status 0, so none of the refused UPDATEs took effect.
    EXPECT_EQ(database.open().scalar("SELECT count(*) FROM people WHERE status = 0"), db::Value(5));
}

TEST_P(Engine, RecordsetKeepsTheTablesOwnColumnsAndFindsLetterCaseAside)
{
    Recordset rs = Recordset::open(connection, "SELECT * FROM people ORDER BY login DESC");
    // The server's people table also has a rowid identity column, yet both engines list only these
    // four.
    EXPECT_EQ(rs.columnNames(), (std::vector<std::string>{"login", "name", "status", "born"}));
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_EQ(rs.field("login"), db::Value("cat"));
    // Descending order puts cat, bob, ann at 1, 2, 3; find is case-blind and searches from the
    // current row on, so "NAME BOB" lands on bob at 2.
    EXPECT_TRUE(rs.find("name", "NAME BOB"));
    EXPECT_EQ(rs.absolutePosition(), 2);
    connection.execute("UPDATE people SET name = 'Ærø École' WHERE login = 'ann'");
    EXPECT_TRUE(rs.find("name", "æRØ éCOLE")); // every letter's case, accents kept
    EXPECT_EQ(rs.absolutePosition(), 3);
    rs.moveFirst();
    // Accents are not folded, so the plain-letter spelling finds nothing.
    EXPECT_FALSE(rs.find("name", "aero ecole"));
    rs.moveFirst();
    // The search includes the current row, so after moveFirst cat matches at once.
    EXPECT_TRUE(rs.find("status", 0)); // a number compares as a number
    EXPECT_EQ(rs.absolutePosition(), 1);

    Recordset structured = Recordset::open(
        connection,
        db::RecordsetQuery{"people", {"login", "status"}, "login <> ?", "login", {"bob"}});
    EXPECT_EQ(structured.recordCount(), 2);
    EXPECT_EQ(structured.columnNames().size(), 2u);
    structured.moveLast();
    EXPECT_EQ(structured.field("login"), db::Value("cat"));
}

TEST_P(Engine, RecordsetAddsAndRefusesToOverwriteAnotherStationsChange)
{
    db::Connection other = database.open();
    // An empty column list gives all columns, so status can be read back below.
    Recordset rs = Recordset::open(connection, db::RecordsetQuery{"people", {}, "", "login", {}});
    rs.addNew();
    rs.setField("login", "dan");
    rs.update();
    EXPECT_EQ(rs.recordCount(), 4);
    EXPECT_EQ(rs.absolutePosition(), 4);
    EXPECT_EQ(rs.field("status"), db::Value(0)); // the new row as stored, default included

    rs.moveFirst();
    // Only the letter case changes; the case-blind column counts it as equal, yet the update below
    // must still see it as another station's change.
    other.execute("UPDATE people SET name = 'NAME ANN' WHERE login = 'ann'"); // case alone
    rs.setField("status", 1);
    EXPECT_EQ(kindOf([&] { rs.update(); }), ErrorKind::Conflict);
    rs.cancelUpdate();
    // cancelUpdate drops the pending edit, and refresh rereads the row so the next update starts
    // from the stored values.
    rs.refresh();
    rs.setField("status", 1);
    rs.update();
    EXPECT_EQ(other.scalar("SELECT status FROM people WHERE login = 'ann'"), db::Value(1));

    rs.moveNext();
    other.execute("DELETE FROM people WHERE login = 'bob'");
    rs.setField("status", 1);
    // bob was deleted by the other connection, so the edit is refused as Deleted rather than
    // recreating the row.
    EXPECT_EQ(kindOf([&] { rs.update(); }), ErrorKind::Deleted);
}

TEST_P(Engine, GuardedReadsRefuseHiddenColumnsAndStopAtTheDeadline)
{
    using namespace std::chrono_literals;
    const std::string slow = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                             "WHERE n < 1000000000) SELECT count(*) FROM r";
    // The rules hide people.name, and reads stop at a deadline 300 ms from now.
    const db::ReadRules rules{[](std::string_view table, std::string_view column) {
                                  return table == "people" && column == "name";
                              },
                              std::chrono::steady_clock::now() + 300ms};
    if (GetParam() == db::Engine::Server) {
        // The server keeps to the report role's rights, which must hide what the rules hide.
        connection.executeScript(
            "DO $$ BEGIN CREATE ROLE vtr_report NOLOGIN; EXCEPTION WHEN duplicate_object OR "
            "unique_violation THEN NULL; END $$; GRANT SELECT ON people, counter, settings TO "
            "vtr_report");
        // With full SELECT on people the role could see name, so the guard is refused and no
        // transaction is left open.
        EXPECT_THROW(connection.guardReads(rules), db::Error);
        EXPECT_FALSE(connection.inTransaction());
        connection.executeScript("REVOKE SELECT ON people FROM vtr_report; GRANT SELECT (rowid, "
                                 "login, status, born) ON people TO vtr_report");
    }
    db::Transaction transaction(connection); // the caller's, as start of day's is
    connection.execute("INSERT INTO people (login) VALUES ('dan')");
    connection.guardReads(rules);
    // The guard is set after a write in the same transaction, and the guarded read still sees dan:
    // 4 rows.
    EXPECT_EQ(connection.query("SELECT login FROM people").size(), 4u);
    // The hidden column is refused whether it is named, reached through *, wrapped in a function
    // or read in a subquery, and every write is refused as well.
    for (const char* refused :
         {"SELECT name FROM people", "SELECT * FROM people", "SELECT upper(name) FROM people",
          "SELECT (SELECT max(name) FROM people) AS n", "INSERT INTO counter (n) VALUES (1)",
          "UPDATE people SET status = 1", "DELETE FROM counter"}) {
        EXPECT_THROW(connection.query(refused), db::Error) << refused;
        // A refusal ends the guard's reads on the server until the guard is lifted.
        connection.unguardReads();
        connection.guardReads(rules);
    }
    // Counting to a billion runs past the deadline and is stopped with an error.
    EXPECT_THROW(connection.scalar(slow), db::Error);
    connection.unguardReads();

    // The caller's transaction goes on as before the guard.
    EXPECT_EQ(connection.query("SELECT name FROM people").size(), 4u);
    connection.execute("INSERT INTO people (login) VALUES ('eve')");
    transaction.commit();
    // ann, bob, cat, dan and eve were committed together.
    EXPECT_EQ(database.open().scalar("SELECT count(*) FROM people"), db::Value(5));
}

namespace {

// Each station is a separate workstation: its own process and connection.
void raiseCounter(const test::EngineDatabase& database, int times)
{
    // Every station opens its own connection to the shared database.
    db::Connection connection = database.open();
    for (int i = 0; i < times; ++i)
        test::retryWhileBusy([&] {
            db::Transaction transaction(connection);
            // The UPDATE's lock holds to the commit: no other station reads the count between.
            connection.execute("UPDATE counter SET n = n + 1");
            const auto now = connection.scalar("SELECT n FROM counter").toInt();
            // Logins are unique, so if two stations read the same count, the second insert fails.
            connection.execute("INSERT INTO people (login) VALUES (?)",
                               {"n" + std::to_string(now)});
            transaction.commit();
        });
}

} // namespace

TEST_P(Engine, StationsCountingAtOnceLoseNoIncrement)
{
    constexpr int kProcesses = 4;
    constexpr int kIncrements = 100;
    connection.execute("INSERT INTO counter (n) VALUES (0)");
    // runStations returns how many stations failed.
    const int failures =
        test::runStations(kProcesses, [&] { raiseCounter(database, kIncrements); });
    EXPECT_EQ(failures, 0);
    // Four stations of 100 increments each give 400.
    EXPECT_EQ(connection.scalar("SELECT n FROM counter").toInt(), kProcesses * kIncrements);
    // Every number was handed out once: the unique logins took them all.
    EXPECT_EQ(connection.scalar("SELECT count(*) FROM people").toInt(),
              3 + kProcesses * kIncrements);
}

// Runs every Engine test once on a file database and once on the server.
VTR_ON_EACH_ENGINE(Engine);
