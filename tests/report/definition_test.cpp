#include "fixture.h"
#include "report/definition.h"
#include "report/error.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vtr;

namespace {

struct BadDefinition
{
    const char* what;
    std::optional<QString> content; // no file at all when empty
    const char* expected;
};

const QString kTemplate = "{{#rows}}{{/rows}}";

void PrintTo(const BadDefinition& bad, std::ostream* out)
{
    *out << bad.what;
}

class DefinitionErrors : public testing::TestWithParam<BadDefinition>
{
};

TEST_P(DefinitionErrors, NameTheFileAndTheFault)
{
    const test::TempDir dir;
    const auto file = dir.path() / "broken.rpt";
    if (GetParam().content)
        test::writeFile(dir.path(), "broken.rpt", *GetParam().content);
    try {
        report::loadDefinition(file);
        FAIL() << "loaded " << GetParam().what;
    } catch (const report::Error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loader, DefinitionErrors,
    testing::Values(
        BadDefinition{"missing", std::nullopt, "does not exist"},
        BadDefinition{"empty", QString(" \n"), "is empty"},
        BadDefinition{"malformed", QString(R"({"title": "x", )"), "not valid JSON"},
        BadDefinition{"not an object", QString("[1, 2]"), "no JSON object"},
        BadDefinition{"unknown entry",
                      test::definitionJson("SELECT 1", kTemplate, R"("tempalte": "")"),
                      "unknown entry \"tempalte\""},
        BadDefinition{
            "unknown parameter",
            test::definitionJson("SELECT 1", kTemplate, R"("parameter": {"name": "secondparam"})"),
            "unknown parameter \"secondparam\""},
        BadDefinition{
            "unknown parameter type",
            test::definitionJson("SELECT 1", kTemplate,
                                 R"("parameter": {"name": "firstparam", "type": "date"})"),
            "\"type\": \"date\""},
        BadDefinition{"query uses another parameter",
                      test::definitionJson("SELECT 1 WHERE 1 = :other", kTemplate,
                                           R"("parameter": {"name": "firstparam"})"),
                      "unknown parameter \":other\""},
        BadDefinition{"query uses a parameter the report lacks",
                      test::definitionJson("SELECT 1 WHERE 1 = :firstparam", kTemplate),
                      "defines no parameter"},
        BadDefinition{"two statements",
                      test::definitionJson("SELECT 1; DELETE FROM sodrpt", kTemplate),
                      "more than one statement"},
        BadDefinition{"not a select", test::definitionJson("DELETE FROM sodrpt", kTemplate),
                      "is not a SELECT"},
        BadDefinition{"no template",
                      QString(R"({"title": "t", "queries": [{"name": "q", "sql": "SELECT 1"}]})"),
                      "needs \"template\" or \"templateFile\""},
        BadDefinition{
            "template file missing",
            QString(
                R"({"title": "t", "queries": [{"name": "q", "sql": "SELECT 1"}], "templateFile": "gone.html"})"),
            "gone.html\" does not exist"},
        BadDefinition{"unclosed section", test::definitionJson("SELECT 1", "{{#rows}}"),
                      "template cannot be used"},
        BadDefinition{
            "unknown format",
            QString(
                R"({"title": "t", "queries": [{"name": "q", "sql": "SELECT 1", "formats": {"a": "currency"}}], "template": "x"})"),
            "\"a\": \"currency\""},
        BadDefinition{"unknown page size",
                      test::definitionJson("SELECT 1", kTemplate, R"("page": {"size": "B9"})"),
                      "\"size\": \"B9\""}),
    [](const testing::TestParamInfo<BadDefinition>& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(Definition, ReadsPageSetupParameterQueriesAndFilesBesideIt)
{
    const test::TempDir dir;
    test::writeFile(dir.path(), "sheet.html", "<p>{{title}}</p>");
    test::writeFile(dir.path(), "sheet.css", "p { color: red; }");
    const auto file = test::writeFile(dir.path(), "sheet.rpt", R"({
        "title": "Sheet",
        "page": {"size": "A5", "orientation": "landscape", "margins": {"left": 20, "top": 5}},
        "parameter": {"name": "firstparam", "type": "number", "default": 7},
        "queries": [{"name": "items", "sql": "SELECT grouping FROM sodrpt WHERE tracking_id = :firstparam",
                     "groupBy": "grouping", "groupLabels": {"1": "Roughs"},
                     "formats": {"due": "date", "fee": "money"}}],
        "templateFile": "sheet.html",
        "styleFile": "sheet.css"})");

    const report::Definition d = report::loadDefinition(file);

    EXPECT_EQ(d.title, "Sheet");
    EXPECT_EQ(d.pageLayout.pageSize().id(), QPageSize::A5);
    EXPECT_EQ(d.pageLayout.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(d.pageLayout.margins(), QMarginsF(20, 5, 15, 15));
    ASSERT_TRUE(d.parameter.has_value());
    EXPECT_EQ(d.parameter->type, report::ParameterType::Number);
    EXPECT_EQ(d.parameter->defaultValue, "7");
    ASSERT_EQ(d.queries.size(), 1u);
    EXPECT_TRUE(d.queries[0].usesParameter);
    EXPECT_EQ(d.queries[0].groupBy, "grouping");
    EXPECT_EQ(d.queries[0].groupLabels.value("1"), "Roughs");
    EXPECT_EQ(d.queries[0].format("due"), report::ColumnFormat::Date);
    EXPECT_EQ(d.queries[0].format("fee"), report::ColumnFormat::Money);
    EXPECT_EQ(d.queries[0].format("other"), report::ColumnFormat::Text);
    EXPECT_EQ(d.templateText, "<p>{{title}}</p>");
    EXPECT_EQ(d.styleSheet, "p { color: red; }");
}

// Colons, semicolons and parameter-like words inside literals, quoted names and comments
// are text, not parameters or statements.
TEST(Definition, LooksPastLiteralsAndComments)
{
    const test::TempDir dir;
    const auto file = test::writeFile(
        dir.path(), "quoted.rpt",
        test::definitionJson("SELECT '10:30; :x' AS \"a:b\", [c;d] -- :y; DROP\n"
                             "FROM tracking /* @z; */ WHERE designer = :firstparam;",
                             kTemplate, R"("parameter": {"name": "firstparam"})"));
    EXPECT_TRUE(report::loadDefinition(file).queries[0].usesParameter);
}

} // namespace
