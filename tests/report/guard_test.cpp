// What keeps a report to reading, on either engine: the password columns are refused wherever a
// query names them, writes are refused, and a caller's open transaction goes on unharmed.

#include "enginedatabase.h"
#include "fixture.h"
#include "report/report.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

using namespace vtr;

namespace {

// Runs once per engine: one user row with a password and an owner-made view over it, then every
// case runs a two-query definition on the same connection.
class ReportGuard : public test::EachEngine
{
protected:
    void SetUp() override
    {
        // status starts at 0, and the test counts its own updates on it.
        connection.execute("INSERT INTO userinfo (first_name, last_name, login, password, status) "
                           "VALUES ('Ann', 'Lee', 'ann', '$argon2id$hash', 0)");
        // Made by the database's owner: a report reading it still reaches the password.
        connection.executeScript("CREATE VIEW logins AS SELECT login, password FROM userinfo");
    }

    // The report's error, or "no error".
    std::string errorOf(const std::filesystem::path& file) const
    {
        // Any report::Error becomes its message; other exceptions escape and fail the test.
        try {
            report::run(report::loadDefinition(file), connection, test::deskLimits());
        } catch (const report::Error& e) {
            return e.what();
        }
        return "no error";
    }

    std::filesystem::path definition(const QString& sql) const
    {
        // The query "first" reads userinfo without the password, so only "rows" may be refused,
        // which the expected prefix naming query "rows" checks. The sql is spliced into a JSON
        // string as is, so the cases use single quotes only.
        return test::writeFile(database.folder(), "guarded.rpt",
                               QStringLiteral(R"({"title": "t", "template": "x", "queries": [
                {"name": "first", "sql": "SELECT login FROM userinfo"},
                {"name": "rows", "sql": "%1"}]})")
                                   .arg(sql));
    }

    const test::DeskDatabase database{GetParam()};
    db::Connection connection = database.open();
};

VTR_ON_EACH_ENGINE(ReportGuard);

TEST_P(ReportGuard, RefusesPasswordsAnywhereAndWritesAndLeavesTheCallersTransaction)
{
    const struct
    {
        QString sql;
        // What the desk is told, after the definition's name; empty: refused, in the engine's
        // own words.
        std::string said;
    } cases[] = {
        {u"SELECT upper(password) AS p FROM userinfo"_s, "reads userinfo.password"},
        {u"SELECT (SELECT password FROM userinfo LIMIT 1) AS p"_s, "reads userinfo.password"},
        {u"SELECT login FROM userinfo WHERE length(password) > 3"_s, "reads userinfo.password"},
        {u"SELECT * FROM sysinfo"_s, "reads sysinfo.password"},
        {u"WITH s AS (SELECT password AS p FROM sysinfo) SELECT count(p) AS n FROM s"_s,
         "reads sysinfo.password"},
        {u"SELECT password FROM logins"_s, ""},
        {u"WITH x AS (SELECT 1) DELETE FROM userinfo"_s, "failed: the database cannot be written"},
        {u"WITH x AS (SELECT 1) INSERT INTO notes (tracking_id, note_date, note_taker, note) "
         "SELECT 1, '2024-01-01 00:00:00', 'ann', 'n' FROM x"_s,
         "failed: the database cannot be written"},
    };
    // Each case runs twice: once with no transaction open, and once inside a transaction the
    // caller holds.
    for (const bool callersTransaction : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.sql.toStdString() + (callersTransaction ? " in a transaction" : ""));
            std::optional<db::Transaction> transaction;
            if (callersTransaction) {
                transaction.emplace(connection);
                // The caller writes before the report runs, so the transaction holds a change that
                // the report must not roll back or commit.
                connection.execute("UPDATE userinfo SET status = status + 1");
            }
            const auto file = definition(c.sql);
            const std::string error = errorOf(file);
            const std::string named =
                "Report definition \"" + file.string() + "\": query \"rows\" ";
            // An empty said checks only the prefix, so any wording the engine gives after the
            // query name passes.
            EXPECT_TRUE(error.starts_with(named + c.said)) << error;
            if (c.said.starts_with("reads")) {
                // A refused password read must end with this exact wording and nothing after it.
                EXPECT_EQ(error, named + c.said + ", a column no report may read");
            }
            if (transaction) {
                // The caller's change stands and the caller writes again.
                connection.execute("UPDATE userinfo SET status = status + 1");
                transaction->commit();
            }
        }
    }
    // status rises only in the transaction pass, twice per case, so the 8 cases give 16; a lost
    // update or a rollback would lower the count.
    EXPECT_EQ(connection.scalar("SELECT status FROM userinfo").toInt(),
              static_cast<std::int64_t>(2 * std::size(cases)));
    // notes stays empty because the INSERT case was refused in both passes.
    EXPECT_EQ(connection.scalar("SELECT count(*) FROM notes").toInt(), 0);
    EXPECT_EQ(connection.scalar("SELECT password FROM userinfo").toText(), "$argon2id$hash");
}

} // namespace
