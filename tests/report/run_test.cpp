/*
 * Tests the report runner itself on a temporary database, using small definitions written to files
 * in the database's folder. They cover parameter binding and defaults, engine-specific text,
 * grouping and supplied rows, and the errors. They also check the password-column refusal, the row
 * and time limits, and the value formatting. The `Run` fixture runs a definition either by file,
 * opening the database afresh, or on its own read-write connection. Several tests then use that
 * connection after the run to show that no restriction the run imposed is left on it.
 */
#include "fixture.h"
#include "report/format.h"
#include "report/report.h"
#include "schema/tables.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <chrono>

using namespace Qt::StringLiterals;

using namespace vtr;

namespace {

class Run : public testing::Test
{
protected:
    // Writes the SQL, template and extra JSON into "test.rpt" and runs it by file and key, so each
    // call reads the file and the database as they are at that moment.
    report::Report runText(const QString& sql, const QString& templateText,
                           const QString& parameter, const QString& extra)
    {
        const auto file = test::writeFile(database.folder(), "test.rpt",
                                          test::definitionJson(sql, templateText, extra));
        return report::run(file, database.file(), test::kTestKey, test::deskLimits(), parameter);
    }

    // Runs with a throwaway template and returns the report error's message, or "no error" when
    // the run succeeds.
    std::string errorOf(const QString& sql, const QString& parameter, const QString& extra)
    {
        try {
            runText(sql, u"x"_s, parameter, extra);
        } catch (const report::Error& e) {
            return e.what();
        }
        return "no error";
    }

    const test::TempDatabase database;
    db::Connection connection = database.open();
};

// JSON fragments for `definitionJson` that declare the parameter `firstparam` as text or as a
// number.
const QString kTextParameter = uR"("parameter": {"name": "firstparam", "type": "text"})"_s;
const QString kNumberParameter = uR"("parameter": {"name": "firstparam", "type": "number"})"_s;

// Quotes, markup and accents go to the query as one bound value and come out escaped.
TEST_F(Run, BindsTheParameterAndEscapesWhatItShows)
{
    const QString designer = u"O'Brien & Søn <b>"_s;
    test::insertTracking(connection, 10001, {{"designer", designer.toStdString()}});
    test::insertTracking(connection, 10002, {{"designer", "Other"}});
    const QString sql =
        u"SELECT tracking_id, designer FROM tracking WHERE designer = :firstparam"_s;
    const QString templateText =
        u"[{{firstparam}}]{{#rows}}({{tracking_id}} {{designer}}){{/rows}}"_s;

    // The template escapes an apostrophe as &#39;, an ampersand as &amp; and angle brackets as
    // &lt; and &gt;, in the echoed parameter and in the row alike.
    const report::Report found = runText(sql, templateText, designer, kTextParameter);
    EXPECT_EQ(found.html,
              u"[O&#39;Brien &amp; Søn &lt;b&gt;](10001 O&#39;Brien &amp; Søn &lt;b&gt;)"_s);

    // The quoted string is bound whole as the designer value, which matches no designer, so no row
    // comes back.
    const report::Report injected = runText(sql, templateText, u"x' OR 'a'='a"_s, kTextParameter);
    EXPECT_TRUE(injected.mainTable().rows.empty());
}

TEST_F(Run, ReadsNumberParameters)
{
    test::insertTracking(connection, 10001);
    test::insertTracking(connection, 10002);
    const QString sql = u"SELECT tracking_id FROM tracking WHERE tracking_id = :firstparam"_s;
    EXPECT_EQ(
        runText(sql, u"{{#rows}}{{tracking_id}}{{/rows}}"_s, u"10002"_s, kNumberParameter).html,
        u"10002"_s);
    // A number parameter that does not parse is refused with a message quoting what was given.
    EXPECT_NE(errorOf(sql, u"ten"_s, kNumberParameter).find("expects a number, not \"ten\""),
              std::string::npos);
}

// An empty parameter passes nothing: the definition's default stands, else the query sees null.
TEST_F(Run, EmptyParameterLeavesTheDefault)
{
    test::insertTracking(connection, 10001, {{"designer", "Ann"}});
    test::insertTracking(connection, 10002, {{"designer", "Bob"}});
    const QString sql = u"SELECT tracking_id FROM tracking WHERE designer = :firstparam OR "
                        ":firstparam IS NULL ORDER BY tracking_id"_s;
    const QString withDefault = uR"("parameter": {"name": "firstparam", "default": "Bob"})"_s;
    const struct
    {
        QString extra;
        QString given;
        QString expected;
    } cases[] = {
        {withDefault, u""_s, u"10002 "_s},
        {withDefault, u"Ann"_s, u"10001 "_s},
        {kTextParameter, u""_s, u"10001 10002 "_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runText(sql, u"{{#rows}}{{tracking_id}} {{/rows}}"_s, c.given, c.extra).html,
                  c.expected)
            << c.extra.toStdString() << " / " << c.given.toStdString();
}

TEST_F(Run, RefusesAParameterTheReportDoesNotDefine)
{
    // The empty extra declares no parameter, so passing one is an error that names the
    // definition's file.
    const std::string message = errorOf(u"SELECT 1"_s, u"10001"_s, {});
    EXPECT_NE(message.find("test.rpt"), std::string::npos) << message;
    EXPECT_NE(message.find("defines no parameter"), std::string::npos) << message;
}

TEST_F(Run, ReadsTheLiveFileOnEveryRun)
{
    const QString sql = u"SELECT count(*) AS n FROM tracking"_s;
    test::insertTracking(connection, 10001);
    // Each run counts the rows present at that moment; the second sees the row inserted between
    // them.
    EXPECT_EQ(runText(sql, u"{{#rows}}{{n}}{{/rows}}"_s, {}, {}).html, u"1"_s);
    test::insertTracking(connection, 10002);
    EXPECT_EQ(runText(sql, u"{{#rows}}{{n}}{{/rows}}"_s, {}, {}).html, u"2"_s);
}

// Start of day reads its rows on the caller's read-write connection, inside its transaction.
TEST_F(Run, QueriesCannotWriteThroughTheCallersConnection)
{
    connection.execute("INSERT INTO sodrpt (tracking_id, grouping) VALUES (10001, 1)");
    const auto file =
        test::writeFile(database.folder(), "writes.rpt",
                        test::definitionJson(u"WITH x AS (SELECT 1) DELETE FROM sodrpt"_s, u"x"_s));
    const report::Definition definition = report::loadDefinition(file);

    // The statement begins with WITH but deletes. The run throws, the row count stays at 1, and
    // the DELETE after the run shows the connection takes writes again.
    EXPECT_THROW(report::run(definition, connection, test::deskLimits()), report::Error);
    EXPECT_EQ(connection.scalar("SELECT count(*) FROM sodrpt").toInt(), 1);
    // The connection writes again once the report is done.
    connection.execute("DELETE FROM sodrpt");
    EXPECT_EQ(connection.scalar("SELECT count(*) FROM sodrpt").toInt(), 0);
}

// Each engine runs its own text, and a query is given only the values its own text names: here
// the server's text uses the parameter and the file's only the day of the run.
TEST_F(Run, RunsTheEnginesOwnTextWithTheValuesItNames)
{
    // The server text reads a table this database does not have, so the result shows the file
    // engine's text was the one run. `:today` binds the run's day in ISO form, matching
    // `report.printed`.
    const auto file = test::writeFile(database.folder(), "engines.rpt", uR"({
        "title": "t",
        "parameter": {"name": "firstparam"},
        "queries": [{"name": "rows", "sql": "SELECT :today AS day",
                     "serverSql": "SELECT :firstparam AS day FROM server_only"}],
        "template": "{{#rows}}{{day}}{{/rows}}"})"_s);

    const report::Report report =
        report::run(report::loadDefinition(file), connection, test::deskLimits(), u"given"_s);

    EXPECT_EQ(report.html, report.printed.toString(Qt::ISODate));
}

// The database's refusal passes through as the database layer gave it, so the windows say it
// as they say it everywhere; a fault of the definition's own SQL is still the definition's.
TEST_F(Run, PassesTheDatabasesRefusalThroughAndNamesTheDefinitionForItsOwnFaults)
{
    const auto file =
        test::writeFile(database.folder(), "test.rpt", test::definitionJson(u"SELECT 1"_s, u"x"_s));
    const auto missing = database.folder() / "missing.mdb";
    try {
        // A missing database file raises the database layer's CannotOpen error with the path, not
        // a report error.
        report::run(file, missing, test::kTestKey, test::deskLimits());
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), db::ErrorKind::CannotOpen) << e.what();
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
    const auto wrong =
        test::writeFile(database.folder(), "wrong.rpt",
                        test::definitionJson(u"SELECT nosuchcolumn FROM editor"_s, u"x"_s));
    // A bad column in the definition's own SQL raises a report error that names the definition's
    // file.
    try {
        report::run(wrong, database.file(), test::kTestKey, test::deskLimits());
        FAIL();
    } catch (const report::Error& e) {
        EXPECT_NE(std::string(e.what()).find(wrong.string()), std::string::npos) << e.what();
    }
}

TEST_F(Run, GroupsRowsInOrderOfFirstAppearance)
{
    // The groups appear in first-appearance order: 3, then 1, then 9. The labels map renames 3 and
    // 1, while 9, having no label, is shown as itself. Each group exposes its count and its own
    // nested rows.
    const QString sql = u"SELECT * FROM (SELECT 3 AS kind, 'a' AS item UNION ALL SELECT 1, 'b' "
                        "UNION ALL SELECT 3, 'c' UNION ALL SELECT 9, 'd')"_s;
    const auto file = test::writeFile(
        database.folder(), "grouped.rpt",
        QStringLiteral(
            R"({"title": "G", "queries": [{"name": "rows", "sql": "%1", "groupBy": "kind",
                          "groupLabels": {"1": "Roughs", "3": "Images"}}],
                          "template": "{{#rows}}{{label}}:{{count}}:{{#rows}}{{item}}{{/rows}};{{/rows}}"})")
            .arg(sql));
    const report::Report r = report::run(file, database.file(), test::kTestKey, test::deskLimits());
    EXPECT_EQ(r.html, u"Images:2:ac;Roughs:1:b;9:1:d;"_s);

    // Grouping by a column the query does not return is refused.
    const auto wrong = test::writeFile(
        database.folder(), "wrong.rpt",
        uR"({"title": "G", "queries": [{"name": "rows", "sql": "SELECT 1 AS a", "groupBy": "kind"}], "template": "x"})"_s);
    EXPECT_THROW(report::run(wrong, database.file(), test::kTestKey, test::deskLimits()),
                 report::Error);
}

// No query reads a password hash: not by name, through "*", in a condition or a sub-query.
// The refusal comes before any query runs, and the rest of those tables stays readable.
TEST_F(Run, RefusesToReadPasswordColumns)
{
    // Pins the list of protected columns, so a new one forces these cases to be revisited.
    ASSERT_EQ(schema::passwordColumns(), (std::vector<std::pair<std::string, std::string>>{
                                             {"sysinfo", "password"}, {"userinfo", "password"}}));
    connection.execute("INSERT INTO userinfo (first_name, last_name, login, password, status) "
                       "VALUES ('Ann', 'Lee', 'ann', '$argon2id$hash', 0)");
    const std::pair<QString, QString> cases[] = {
        {u"SELECT password FROM userinfo"_s, u"userinfo.password"_s},
        {u"SELECT * FROM sysinfo"_s, u"sysinfo.password"_s},
        {u"SELECT login FROM userinfo WHERE password LIKE '$argon2id$h%'"_s,
         u"userinfo.password"_s},
        {u"SELECT (SELECT u.PassWord FROM UserInfo AS u) AS p"_s, u"userinfo.password"_s},
        {u"WITH s AS (SELECT password AS p FROM sysinfo) SELECT length(p) FROM s"_s,
         u"sysinfo.password"_s},
    };
    for (const auto& [sql, column] : cases) {
        const auto file =
            test::writeFile(database.folder(), "secret.rpt",
                            QStringLiteral(R"({"title": "t", "template": "x", "queries": [
                {"name": "first", "sql": "SELECT tracking_id FROM tracking"},
                {"name": "rows", "sql": "%1"}]})")
                                .arg(sql));
        try {
            // The error names query "rows", not "first", even though "first" comes earlier and
            // reads only tracking.
            report::run(report::loadDefinition(file), connection, test::deskLimits());
            ADD_FAILURE() << "read " << sql.toStdString();
        } catch (const report::Error& e) {
            EXPECT_EQ(e.what(), "Report definition \"" + file.string() +
                                    "\": query \"rows\" reads " + column.toStdString() +
                                    ", a column no report may read");
        }
    }
    // Other columns of a protected table, and aggregates over it, still read normally.
    EXPECT_EQ(runText(u"SELECT login, count(*) AS n FROM userinfo"_s,
                      u"{{#rows}}{{login}} {{n}}{{/rows}}"_s, {}, {})
                  .html,
              u"ann 1"_s);
    // The caller's connection reads them again once the report is done.
    EXPECT_EQ(connection.scalar("SELECT password FROM userinfo").toText(), "$argon2id$hash");
}

// A query that never ends is stopped: by the row cap while it yields rows, by the time limit
// when it yields none. The cap counts the rows of all the queries.
TEST_F(Run, StopsQueriesPastTheRowCapAndTheTimeLimit)
{
    const QString counting = u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "_s;
    const auto definition = [&](const QString& first, const QString& second) {
        return report::loadDefinition(
            test::writeFile(database.folder(), "endless.rpt",
                            QStringLiteral(R"({"title": "t", "template": "x", "queries": [
                {"name": "first", "sql": "%1"}, {"name": "second", "sql": "%2"}]})")
                                .arg(first, second)));
    };
    const auto messageOf = [&](const report::Definition& d, const report::Limits& limits) {
        try {
            report::run(d, connection, limits);
        } catch (const report::Error& e) {
            return std::string(e.what());
        }
        return std::string("ran");
    };
    const std::string prefix =
        "Report definition \"" + (database.folder() / "endless.rpt").string() + "\": ";
    report::Limits limits = test::deskLimits();
    limits.maxRows = 1000;

    // 600 plus 400 rows is exactly 1000, which the cap allows; one more row on the second query
    // makes 1001 and stops it.
    const report::Definition atTheCap = definition(counting + u"SELECT x FROM n LIMIT 600"_s,
                                                   counting + u"SELECT x FROM n LIMIT 400"_s);
    EXPECT_EQ(report::run(atTheCap, connection, limits).tables[1].rows.size(), 400u);
    EXPECT_EQ(messageOf(definition(counting + u"SELECT x FROM n LIMIT 600"_s,
                                   counting + u"SELECT x FROM n LIMIT 401"_s),
                        limits),
              prefix + "its queries read more than 1000 rows, the most a report may lay out "
                       "(VTR_REPORT_MAX_ROWS); query \"second\" was stopped");
    // An endless query that yields rows is stopped by the cap, and the message names it.
    EXPECT_EQ(messageOf(definition(u"SELECT 1"_s, counting + u"SELECT x FROM n"_s), limits),
              prefix + "its queries read more than 1000 rows, the most a report may lay out "
                       "(VTR_REPORT_MAX_ROWS); query \"second\" was stopped");

    limits.maxTime = std::chrono::milliseconds(200);
    // `count(*)` over an endless sequence yields no row before the 200 ms limit, so only the clock
    // can stop it. The limit is printed as 0.2 s.
    EXPECT_EQ(messageOf(definition(counting + u"SELECT count(*) FROM n"_s, u"SELECT 1"_s), limits),
              prefix + "its queries took longer than 0.2 s, the most a report may take "
                       "(VTR_REPORT_SECONDS); query \"first\" was stopped");
    // Neither the clock nor the query-only switch outlives the run.
    connection.execute("INSERT INTO sodrpt (tracking_id, grouping) VALUES (10001, 1)");
    // After the run the connection both writes and finishes a 100000-row count, so neither the
    // clock nor the query-only switch remains.
    EXPECT_EQ(connection
                  .scalar("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                          "WHERE x < 100000) SELECT count(*) FROM n")
                  .toInt(),
              100000);
}

// A window's rows, read by its own bound query, take the place of a query's SQL: shown as given,
// grouped, and counted with the rows the other queries read.
TEST_F(Run, ShowsRowsTheProgramSupplies)
{
    test::insertTracking(connection, 10001);
    const auto definition = report::loadDefinition(
        test::writeFile(database.folder(), "listed.rpt",
                        uR"({"title": "Listed", "parameter": {"name": "firstparam"}, "queries": [
            {"name": "counted", "sql": "SELECT tracking_id FROM tracking"},
            {"name": "rows", "supplied": true, "groupBy": "kind"}],
            "template": "{{firstparam}}:{{#rows}}[{{label}}{{#rows}} {{ref}}{{/rows}}]{{/rows}}"})"_s));
    // Builds the supplied tables; each table has a name, columns "kind" and "ref", and the rows,
    // with its last member left empty.
    const auto supplied = [](std::vector<QStringList> rows, const QString& name = u"rows"_s) {
        return std::vector<report::Table>{{name, {u"kind"_s, u"ref"_s}, std::move(rows), {}}};
    };
    const std::vector<QStringList> rows{
        {u"late"_s, u"O'Neil & <b>"_s}, {u"due"_s, u"B"_s}, {u"late"_s, u"C"_s}};

    const report::Report shown =
        report::run(definition, connection, test::deskLimits(), u"overdue"_s, supplied(rows));
    // Supplied rows are grouped by first appearance ("late" before "due") and escaped like queried
    // rows.
    EXPECT_EQ(shown.html, u"overdue:[late O&#39;Neil &amp; &lt;b&gt; C][due B]"_s);
    EXPECT_EQ(shown.tables.at(1).rows, rows);

    const auto messageOf = [&](std::vector<report::Table> given, const report::Limits& limits) {
        try {
            report::run(definition, connection, limits, {}, std::move(given));
        } catch (const report::Error& e) {
            return std::string(e.what());
        }
        return std::string("ran");
    };
    report::Limits limits = test::deskLimits();
    limits.maxRows = 3;
    // The counted query reads one row and three are supplied, 4 rows against a cap of 3.
    EXPECT_NE(messageOf(supplied(rows), limits).find("read more than 3 rows"), std::string::npos);
    const struct
    {
        std::vector<report::Table> given;
        const char* expected;
    } refused[] = {
        {{},
         "query \"rows\" takes its rows from the program that runs the report, and none "
         "were given"},
        {supplied(rows, u"counted"_s),
         "it was given rows for \"counted\", which is not a query of it "
         "that takes its rows from the program"},
        {supplied({{u"late"_s}}),
         "it was given a row of 1 values for the 2 columns of query \"rows\""},
    };
    for (const auto& r : refused)
        EXPECT_NE(messageOf(r.given, test::deskLimits()).find(r.expected), std::string::npos)
            << r.expected;
}

// The desk sets the limits in the environment; a value that is no whole number above 0 is
// refused rather than read as no limit.
TEST(Limits, ComeFromTheEnvironment)
{
    // Sets both limit variables; an empty string counts as unset.
    const auto set = [](const char* rows, const char* seconds) {
        qputenv("VTR_REPORT_MAX_ROWS", rows);
        qputenv("VTR_REPORT_SECONDS", seconds);
    };
    // Unsets both variables when the test ends, pass or fail, so other tests see the defaults.
    const auto restore = qScopeGuard([] {
        qunsetenv("VTR_REPORT_MAX_ROWS");
        qunsetenv("VTR_REPORT_SECONDS");
    });
    set("", "");
    const report::Limits defaults = report::limitsFromEnvironment({{"userinfo", "password"}});
    EXPECT_EQ(defaults.maxRows, 200'000u);
    EXPECT_EQ(defaults.maxTime, std::chrono::seconds(60));
    // The given protected columns come back as the limits' unreadable list.
    EXPECT_EQ(defaults.unreadable.size(), 1u);
    set(" 50 ", "3");
    // Surrounding spaces are accepted around a whole number.
    EXPECT_EQ(report::limitsFromEnvironment({}).maxRows, 50u);
    EXPECT_EQ(report::limitsFromEnvironment({}).maxTime, std::chrono::seconds(3));
    // Zero, negative numbers, words and exponent notation are all refused with the same message.
    for (const char* bad : {"0", "-5", "lots", "1e9"}) {
        set(bad, "");
        try {
            report::limitsFromEnvironment({});
            ADD_FAILURE() << bad;
        } catch (const report::Error& e) {
            EXPECT_EQ(e.what(), "The setting VTR_REPORT_MAX_ROWS must be a whole number above 0, "
                                "not \"" +
                                    std::string(bad) + "\"");
        }
    }
}

TEST(Format, ShowsDatesAndMoneyTheUkWay)
{
    using report::ColumnFormat;
    const struct
    {
        db::Value stored;
        ColumnFormat format;
        QString shown;
    } cases[] = {
        {db::Value("2009-03-01 00:00:00"), ColumnFormat::Date, u"01/03/2009"_s},
        {db::Value("2009-03-01 14:05:00"), ColumnFormat::DateTime, u"01/03/2009 14:05"_s},
        {db::Value("not a date"), ColumnFormat::Date, u"not a date"_s},
        {db::Value(), ColumnFormat::Date, u""_s},
        {db::Value(std::int64_t{1250000}), ColumnFormat::Money, u"£125.00"_s},
        {db::Value(std::int64_t{12345678900}), ColumnFormat::Money, u"£1,234,567.89"_s},
        {db::Value(std::int64_t{-50000}), ColumnFormat::Money, u"-£5.00"_s},
        {db::Value(std::int64_t{12350}), ColumnFormat::Money, u"£1.24"_s},
        {db::Value(std::int64_t{0}), ColumnFormat::Money, u"£0.00"_s},
        {db::Value(), ColumnFormat::Money, u""_s},
        {db::Value(std::int64_t{10001}), ColumnFormat::Text, u"10001"_s},
    };
    // Money is stored in ten-thousandths of a pound and printed with thousands separators, for
    // example 1250000 as £125.00. 12350 is 1.235 and prints as £1.24. A negative amount puts the
    // sign before the pound sign, text that is not a date passes through unchanged, and null
    // prints as empty.
    for (const auto& c : cases)
        EXPECT_EQ(report::formatValue(c.stored, c.format), c.shown) << c.shown.toStdString();
}

} // namespace
