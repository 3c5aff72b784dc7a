/*
 * Tests the report definition loader. Broken definitions must raise report::Error whose text names
 * the file and the fault. Files a definition names (template and style) are refused unless the
 * name is a bare file name of a regular file beside it, within the size limit. The definition file
 * itself gets the same type and size checks. A well-formed definition yields its page setup,
 * parameter, queries, formats and file contents. Two parameterized suites run one test body over a
 * table of cases each, and messageOf reduces a load to its error text so the cases can be compared
 * as strings.
 */
#include "fixture.h"
#include "report/definition.h"
#include "report/error.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

using namespace vtr;

namespace {

// One loader case. `what` labels the case in failure output and in the generated test name.
// `content` is written as broken.rpt before the load. `expected` is a fragment the error text must
// contain.
struct BadDefinition
{
    const char* what;
    std::optional<QString> content; // no file at all when empty
    const char* expected;
};

// A template that opens and closes the rows section. Cases built on it with definitionJson
// therefore fail only on the fault they set up, unlike "unclosed section", which passes a lone
// opening tag.
const QString kTemplate = u"{{#rows}}{{/rows}}"_s;

// Googletest finds this overload by argument lookup when printing a parameter; printing only the
// label keeps failure lines short instead of dumping the whole JSON.
void PrintTo(const BadDefinition& bad, std::ostream* out)
{
    *out << bad.what;
}

class DefinitionErrors : public testing::TestWithParam<BadDefinition>
{
};

// Because nothing is written when content is nullopt, the "missing" case loads a path that does
// not exist, while every other case loads a file it wrote.
TEST_P(DefinitionErrors, NameTheFileAndTheFault)
{
    const test::TempDir dir;
    const auto file = dir.path() / "broken.rpt";
    if (GetParam().content)
        test::writeFile(dir.path(), "broken.rpt", *GetParam().content);
    try {
        report::loadDefinition(file);
        // FAIL records a fatal failure and returns from the test body rather than throwing, so the
        // catch below cannot swallow it.
        FAIL() << "loaded " << GetParam().what;
    } catch (const report::Error& e) {
        const std::string message = e.what();
        // Both checks are substring searches, so `expected` can be a short fragment while the full
        // path must still appear somewhere in the message.
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loader, DefinitionErrors,
    testing::Values(
        BadDefinition{"missing", std::nullopt, "does not exist"},
        BadDefinition{"empty", u" \n"_s, "is empty"},
        BadDefinition{"malformed", uR"({"title": "x", )"_s, "not valid JSON"},
        BadDefinition{"not an object", u"[1, 2]"_s, "no JSON object"},
        BadDefinition{"unknown entry",
                      test::definitionJson(u"SELECT 1"_s, kTemplate, uR"("tempalte": "")"_s),
                      "unknown entry \"tempalte\""},
        BadDefinition{"unknown parameter",
                      test::definitionJson(u"SELECT 1"_s, kTemplate,
                                           uR"("parameter": {"name": "secondparam"})"_s),
                      "unknown parameter \"secondparam\""},
        BadDefinition{
            "unknown parameter type",
            test::definitionJson(u"SELECT 1"_s, kTemplate,
                                 uR"("parameter": {"name": "firstparam", "type": "date"})"_s),
            "\"type\": \"date\""},
        BadDefinition{"query uses another parameter",
                      test::definitionJson(u"SELECT 1 WHERE 1 = :other"_s, kTemplate,
                                           uR"("parameter": {"name": "firstparam"})"_s),
                      "unknown parameter \":other\""},
        BadDefinition{"query uses a parameter the report lacks",
                      test::definitionJson(u"SELECT 1 WHERE 1 = :firstparam"_s, kTemplate),
                      "defines no parameter"},
        BadDefinition{
            "server text uses another parameter",
            uR"({"title": "t", "queries": [{"name": "q", "sql": "SELECT 1", "serverSql": "SELECT :other"}], "template": "x"})"_s,
            "query \"q\" \"serverSql\" uses the unknown parameter \":other\""},
        BadDefinition{
            "server text not a select",
            uR"({"title": "t", "queries": [{"name": "q", "sql": "SELECT 1", "serverSql": "DELETE FROM sodrpt"}], "template": "x"})"_s,
            "query \"q\" \"serverSql\" is not a SELECT"},
        BadDefinition{
            "supplied with server text",
            uR"({"title": "t", "queries": [{"name": "q", "supplied": true, "serverSql": "SELECT 1"}], "template": "x"})"_s,
            "has no \"sql\""},
        BadDefinition{"two statements",
                      test::definitionJson(u"SELECT 1; DELETE FROM sodrpt"_s, kTemplate),
                      "more than one statement"},
        BadDefinition{"not a select", test::definitionJson(u"DELETE FROM sodrpt"_s, kTemplate),
                      "is not a SELECT"},
        BadDefinition{"no template",
                      uR"({"title": "t", "queries": [{"name": "q", "sql": "SELECT 1"}]})"_s,
                      "needs \"template\" or \"templateFile\""},
        BadDefinition{
            "template file missing",
            uR"({"title": "t", "queries": [{"name": "q", "sql": "SELECT 1"}], "templateFile": "gone.html"})"_s,
            "gone.html\" does not exist"},
        BadDefinition{"unclosed section", test::definitionJson(u"SELECT 1"_s, u"{{#rows}}"_s),
                      "template cannot be used"},
        BadDefinition{
            "unknown format",
            uR"({"title": "t", "queries": [{"name": "q", "sql": "SELECT 1", "formats": {"a": "currency"}}], "template": "x"})"_s,
            "\"a\": \"currency\""},
        BadDefinition{
            "supplied with sql",
            uR"({"title": "t", "queries": [{"name": "q", "supplied": true, "sql": "SELECT 1"}], "template": "x"})"_s,
            "query \"q\" takes its rows from the program that runs the report, as shown, and so "
            "has no \"sql\" and no \"formats\""},
        BadDefinition{
            "supplied with formats",
            uR"({"title": "t", "queries": [{"name": "q", "supplied": true, "formats": {"a": "date"}}], "template": "x"})"_s,
            "has no \"sql\" and no \"formats\""},
        BadDefinition{
            "supplied not a truth",
            uR"({"title": "t", "queries": [{"name": "q", "supplied": "yes"}], "template": "x"})"_s,
            "query \"q\" \"supplied\" must be true or false"},
        BadDefinition{
            "neither sql nor supplied",
            uR"({"title": "t", "queries": [{"name": "q", "supplied": false}], "template": "x"})"_s,
            "query \"q\" needs \"sql\" as a non-empty text"},
        BadDefinition{
            "unknown page size",
            test::definitionJson(u"SELECT 1"_s, kTemplate, uR"("page": {"size": "B9"})"_s),
            "\"size\": \"B9\""}),
    [](const testing::TestParamInfo<BadDefinition>& info) {
        // Test names must be unique and made of letters, digits and underscores, so spaces become
        // underscores; "unknown parameter type", for example, runs as
        // Loader/DefinitionErrors.NameTheFileAndTheFault/unknown_parameter_type.
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Returns the report::Error text, or "loaded" when the call returns normally. Either way the
// result compares as a string, so a definition that loads unexpectedly shows up as a mismatch.
// Exceptions of other types are not caught here.
std::string messageOf(const std::function<void()>& load)
{
    try {
        load();
    } catch (const report::Error& e) {
        return e.what();
    }
    return "loaded";
}

// ASSERT_EQ in a void helper only leaves the helper, so a failed mkfifo is recorded but the
// calling test carries on to its load.
void makeFifo(const std::filesystem::path& path)
{
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

// Writes `size` copies of 'x', splitting the path because writeFile takes a folder and a file
// name.
void makeBigFile(const std::filesystem::path& path, qsizetype size)
{
    test::writeFile(path.parent_path(), path.filename().string(), QString(size, u'x'));
}

// What a definition names beside it, and what the loader says of it.
struct NamedFile
{
    const char* what;
    const char* entry; // "templateFile" or "styleFile"
    const char* name;
    // Prepares the folder before the definition is written; left empty where the name is refused
    // for its form alone, so the named target need not exist.
    std::function<void(const std::filesystem::path& folder)> make;
    const char* expected;
};

void PrintTo(const NamedFile& named, std::ostream* out)
{
    *out << named.what;
}

class NamedFiles : public testing::TestWithParam<NamedFile>
{
};

// A definition may read only regular files of a bounded size lying beside it: no other
// folder, no link out of it, nothing that blocks or never ends.
TEST_P(NamedFiles, AreReadOnlyWhenRegularSmallAndBesideTheDefinition)
{
    const test::TempDir dir;
    // The key is written in the parent of the reports folder, so "../vtrdb.key" and the link below
    // point at a real file outside the definition's folder.
    test::writeFile(dir.path(), "vtrdb.key", u"the-desk-key"_s);
    const auto folder = dir.path() / "reports";
    std::filesystem::create_directory(folder);
    if (GetParam().make)
        GetParam().make(folder);
    // A styleFile case also gets an inline template, so the style name is the only fault; a
    // templateFile case supplies its name in place of any template.
    const QString entries =
        std::string_view(GetParam().entry) == "styleFile"
            ? QStringLiteral(R"("template": "x", "styleFile": "%1")")
                  .arg(QString::fromUtf8(GetParam().name))
            : QStringLiteral(R"("templateFile": "%1")").arg(QString::fromUtf8(GetParam().name));
    const auto file = test::writeFile(
        folder, "named.rpt",
        QStringLiteral(R"({"title": "t", "queries": [{"name": "q", "sql": "SELECT 1"}], %1})")
            .arg(entries));

    const std::string message = messageOf([&] { report::loadDefinition(file); });

    // rfind with position 0 only matches at the start, so this requires the message to begin with
    // the definition's quoted path and a colon.
    EXPECT_EQ(message.rfind("Report definition \"" + file.string() + "\": ", 0), 0) << message;
    EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Loader, NamedFiles,
    testing::Values(
        NamedFile{"absolute path",
                  "templateFile",
                  "/etc/passwd",
                  {},
                  "\"templateFile\" names \"/etc/passwd\"; it must be the name of a file beside "
                  "the definition, without a folder"},
        NamedFile{"parent folder", "styleFile", "../vtrdb.key", {}, "without a folder"},
        NamedFile{"sub folder", "templateFile", "sub/t.html",
                  [](const auto& folder) {
                      std::filesystem::create_directory(folder / "sub");
                      test::writeFile(folder / "sub", "t.html", u"x"_s);
                  },
                  "without a folder"},
        NamedFile{"backslash", "templateFile", "..\\\\vtrdb.key", {}, "without a folder"},
        NamedFile{"dot dot", "styleFile", "..", {}, "without a folder"},
        NamedFile{"link out", "styleFile", "key.css",
                  [](const auto& folder) {
                      // The relative target resolves from the reports folder to the key file
                      // beside it. The expected "not a regular file" means the loader refuses the
                      // link itself rather than following it to a regular file.
                      std::filesystem::create_symlink("../vtrdb.key", folder / "key.css");
                  },
                  "key.css\" is not a regular file"},
        NamedFile{"fifo", "templateFile", "pipe.html",
                  [](const auto& folder) { makeFifo(folder / "pipe.html"); },
                  "pipe.html\" is not a regular file"},
        NamedFile{
            "folder", "templateFile", "dir.html",
            [](const auto& folder) { std::filesystem::create_directory(folder / "dir.html"); },
            "dir.html\" is not a regular file"},
        NamedFile{
            "over a megabyte", "templateFile", "big.html",
            [](const auto& folder) { makeBigFile(folder / "big.html", report::kMaxFileBytes + 1); },
            "big.html\" holds more than 1048576 bytes, the most a report file may hold"}),
    [](const testing::TestParamInfo<NamedFile>& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The definition itself: a device, a FIFO or a huge file is refused before it is read.
TEST(Definition, IsReadOnlyWhenARegularFileOfAtMostAMegabyte)
{
    // /dev/zero is a character device whose reads never end, and the FIFO would block with no
    // writer. Each message is compared in full, prefix included.
    const test::TempDir dir;
    makeFifo(dir.path() / "pipe.rpt");
    // Sixty times the limit, so a loader that read the whole file before checking its size would
    // have to take in tens of megabytes.
    makeBigFile(dir.path() / "big.rpt", 60 * report::kMaxFileBytes);
    const std::vector<std::pair<std::filesystem::path, std::string>> cases{
        {"/dev/zero", "the file is not a regular file"},
        {dir.path() / "pipe.rpt", "the file is not a regular file"},
        {dir.path() / "big.rpt",
         "the file holds more than 1048576 bytes, the most a report file may hold"}};
    for (const auto& [file, expected] : cases)
        EXPECT_EQ(messageOf([&] { report::loadDefinition(file); }),
                  "Report definition \"" + file.string() + "\": " + expected);
}

TEST(Definition, ReadsATemplateOfExactlyTheLargestSize)
{
    const test::TempDir dir;
    // Exactly the limit, which pairs with the kMaxFileBytes + 1 case refused among NamedFiles to
    // pin the boundary on both sides.
    makeBigFile(dir.path() / "full.html", report::kMaxFileBytes);
    const auto file = test::writeFile(
        dir.path(), "full.rpt",
        uR"({"title": "t", "queries": [{"name": "q", "sql": "SELECT 1"}], "templateFile": "full.html"})"_s);
    // An equal length shows the template was read whole, not cut at the limit.
    EXPECT_EQ(report::loadDefinition(file).templateText.size(), report::kMaxFileBytes);
}

TEST(Definition, ReadsPageSetupParameterQueriesAndFilesBesideIt)
{
    const test::TempDir dir;
    test::writeFile(dir.path(), "sheet.html", u"<p>{{title}}</p>"_s);
    test::writeFile(dir.path(), "sheet.css", u"p { color: red; }"_s);
    const auto file = test::writeFile(dir.path(), "sheet.rpt", uR"({
        "title": "Sheet",
        "page": {"size": "A5", "orientation": "landscape", "margins": {"left": 20, "top": 5}},
        "parameter": {"name": "firstparam", "type": "number", "default": 7},
        "queries": [{"name": "items", "sql": "SELECT grouping FROM sodrpt WHERE tracking_id = :firstparam",
                     "groupBy": "grouping", "groupLabels": {"1": "Roughs"},
                     "formats": {"due": "date", "fee": "money"}}],
        "templateFile": "sheet.html",
        "styleFile": "sheet.css"})"_s);

    const report::Definition d = report::loadDefinition(file);

    EXPECT_EQ(d.title, u"Sheet"_s);
    EXPECT_EQ(d.pageLayout.pageSize().id(), QPageSize::A5);
    EXPECT_EQ(d.pageLayout.orientation(), QPageLayout::Landscape);
    // Only left 20 and top 5 are given, so right and bottom must come out as 15 each, the loader's
    // own margin.
    EXPECT_EQ(d.pageLayout.margins(), QMarginsF(20, 5, 15, 15));
    ASSERT_TRUE(d.parameter.has_value());
    EXPECT_EQ(d.parameter->type, report::ParameterType::Number);
    // The number default 7 is kept as the text "7".
    EXPECT_EQ(d.parameter->defaultValue, u"7"_s);
    ASSERT_EQ(d.queries.size(), 1u);
    // True because the query's SQL refers to :firstparam.
    EXPECT_TRUE(d.queries[0].usesParameter);
    EXPECT_EQ(d.queries[0].groupBy, u"grouping"_s);
    EXPECT_EQ(d.queries[0].groupLabels.value(u"1"_s), u"Roughs"_s);
    EXPECT_EQ(d.queries[0].format(u"due"_s), report::ColumnFormat::Date);
    EXPECT_EQ(d.queries[0].format(u"fee"_s), report::ColumnFormat::Money);
    // A column missing from "formats" falls back to Text.
    EXPECT_EQ(d.queries[0].format(u"other"_s), report::ColumnFormat::Text);
    EXPECT_EQ(d.templateText, u"<p>{{title}}</p>"_s);
    EXPECT_EQ(d.styleSheet, u"p { color: red; }"_s);
}

// Colons, semicolons and parameter-like words inside literals, quoted names and comments
// are text, not parameters or statements.
TEST(Definition, LooksPastLiteralsAndComments)
{
    const test::TempDir dir;
    // The literal '10:30; :x', the quoted name "a:b", the bracketed [c;d], the line comment up to
    // \n and the block comment all hold colons or semicolons. Only :firstparam is a real
    // parameter, and the final semicolon ends the one statement.
    const auto file = test::writeFile(
        dir.path(), "quoted.rpt",
        test::definitionJson(u"SELECT '10:30; :x' AS \"a:b\", [c;d] -- :y; DROP\n"
                             "FROM tracking /* @z; */ WHERE designer = :firstparam;"_s,
                             kTemplate, uR"("parameter": {"name": "firstparam"})"_s));
    // Loading at all shows :x, :y and @z were not taken as unknown parameters and no semicolon
    // counted as a second statement; usesParameter then shows :firstparam was still found.
    EXPECT_TRUE(report::loadDefinition(file).queries[0].usesParameter);
}

} // namespace
