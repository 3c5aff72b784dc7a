/*
 * Checks that the SQL the dialect helpers write for each engine gives the same result on a file
 * database and on the test server. Each Fragment pairs a printed name, a builder that takes the
 * engine and returns an expression, and the expected text. The parameterised test selects the file
 * spelling on a temporary file database and the server spelling through psql, and compares both
 * with that text. A second test shows that the server refuses LIKE on a column of a
 * nondeterministic collation but accepts the folded spelling, which counts the same row as the
 * file.
 */
#include "db/dialect.h"
#include "support/pgserver.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace vtr;

namespace {

struct Fragment
{
    const char* what;
    std::function<std::string(db::Engine)> expression;
    const char* expected; // as text; "" for null
};

// googletest prints a failing parameter through this, so only the name shows and the std::function
// member is never printed.
void PrintTo(const Fragment& fragment, std::ostream* out)
{
    *out << fragment.what;
}

std::string onServer(const std::string& expression)
{
    // Created once, on the first call, and shared by every fragment run in this process.
    static const std::string database =
        test::PgServer::databaseName(test::pgServer().createDatabase("dialect"));
    std::string out = test::pgServer().psql(database, "SELECT " + expression);
    // psql ends its output with a newline, as the "1\n" below shows; trimming it lets the text
    // compare with the file's toText, and a null result stays empty.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class Fragments : public testing::TestWithParam<Fragment>
{
};

// Each engine's own spelling gives the same value from the same stored text.
TEST_P(Fragments, GiveTheSameValueOnBothEngines)
{
    // Each parameter gets its own fresh file database.
    const test::TempDatabase file;
    const std::string onFile =
        file.open().scalar("SELECT " + GetParam().expression(db::Engine::File)).toText();
    EXPECT_EQ(onFile, GetParam().expected);
    EXPECT_EQ(onServer(GetParam().expression(db::Engine::Server)), GetParam().expected);
}

std::function<std::string(db::Engine)> days(const char* from, const char* to)
{
    // The arguments are SQL expressions, quotes included, such as "'2024-02-28'"; the pointers are
    // to literals, so capturing them by value outlives this call.
    return [=](db::Engine engine) { return db::daysBetween(engine, from, to); };
}

std::function<std::string(db::Engine)> earliest(std::vector<std::string> values)
{
    // The vector is copied into the lambda, so it lives as long as the returned function.
    return [=](db::Engine engine) { return db::earliestOf(engine, values); };
}

// Worked cases: 2024 has a 29 February, so 28 February to 1 March is 2 days; 10 March at 10:00
// back to 1 March is -9 because the time of day is dropped.
INSTANTIATE_TEST_SUITE_P(
    Dialect, Fragments,
    testing::Values(Fragment{"days across a leap day", days("'2024-02-28'", "'2024-03-01'"), "2"},
                    Fragment{"days ignore the time of day",
                             days("'2023-12-31 23:59:59'", "'2024-01-01 00:00:00'"), "1"},
                    Fragment{"days before are negative",
                             days("'2024-03-10 10:00:00'", "'2024-03-01'"), "-9"},
                    Fragment{"days from nothing are null", days("NULL", "'2024-03-01'"), ""},
                    Fragment{"earliest passes over nulls",
                             earliest({"NULL", "'2024-01-02 00:00:00'", "'2024-01-01 10:00:00'"}),
                             "2024-01-01 10:00:00"},
                    Fragment{"earliest of nothing is null", earliest({"NULL", "NULL"}), ""}),
    [](const testing::TestParamInfo<Fragment>& info) {
        std::string name = info.param.what;
        // Test names may not contain spaces, so "days across a leap day" becomes
        // "days_across_a_leap_day".
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The server refuses LIKE on a column of the case-blind collation; the folded form is accepted
// there and finds the same rows as on the file, letter case aside.
TEST(Dialect, FoldedTextTakesLikeOnBothEngines)
{
    const std::string search = "SELECT count(*) FROM designer WHERE ";
    // The folded needle is wrapped in % wildcards, so it matches wherever it appears in the name.
    const std::string pattern = " LIKE '%' || vtr_fold('SMITH') || '%'";

    const test::TempDatabase file;
    db::Connection connection = file.open();
    connection.execute("INSERT INTO designer (designer) VALUES ('Ann Smith'), ('Bob Jones')");
    EXPECT_EQ(
        connection.scalar(search + db::folded(db::Engine::File, "designer") + pattern).toInt(), 1);

    // The collation as the server's schema has it, and a fold that only lowers the case.
    const std::string database =
        test::PgServer::databaseName(test::pgServer().createDatabase("folded"));
    test::pgServer().psql(
        database, "CREATE COLLATION vtr_nocase (provider = icu, locale = 'und-u-ks-level2', "
                  "deterministic = false); "
                  "CREATE FUNCTION vtr_fold(text) RETURNS text LANGUAGE sql IMMUTABLE "
                  "AS 'SELECT lower($1)'; "
                  "CREATE TABLE designer (designer text COLLATE vtr_nocase); "
                  "INSERT INTO designer VALUES ('Ann Smith'), ('Bob Jones')");
    // In PostgreSQL a function of a column takes the column's collation, so LIKE on
    // vtr_fold(designer) still meets the nondeterministic collation and fails; the failed psql run
    // surfaces as std::runtime_error.
    EXPECT_THROW(test::pgServer().psql(database, search + "vtr_fold(designer)" + pattern),
                 std::runtime_error);
    // Only 'Ann Smith' matches; psql output keeps its trailing newline here.
    EXPECT_EQ(test::pgServer().psql(database,
                                    search + db::folded(db::Engine::Server, "designer") + pattern),
              "1\n");
}

} // namespace
