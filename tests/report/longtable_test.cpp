#include "fixture.h"
#include "report/htmltable.h"
#include "report/report.h"
#include "scripteddialogs.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vtr;

namespace {

struct SplitCase
{
    const char* name;
    QString html;
    std::size_t tables;
};

const QString kHead = "<thead><tr><th>Record</th><th>Note</th></tr></thead>";

QString rows(const QString& row, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += row + "\n";
    return out;
}

// Only tables whose rows it can read leave the text; whatever stays is kept whole.
TEST(LongTableHtml, CutsOutOnlyTablesOfPlainTextRows)
{
    const QString plain = "<table>" + kHead + rows("<tr><td>1</td><td>a</td></tr>", 3) + "</table>";
    const std::vector<SplitCase> cases = {
        {"long enough", plain, 1},
        {"too short", "<table>" + kHead + rows("<tr><td>1</td><td>a</td></tr>", 2) + "</table>", 0},
        {"no head", "<table>" + rows("<tr><td>1</td><td>a</td></tr>", 3) + "</table>", 0},
        {"markup in a cell",
         "<table>" + kHead + rows("<tr><td>1</td><td><b>a</b></td></tr>", 3) + "</table>", 0},
        {"a table in a cell",
         "<table>" + kHead + rows("<tr><td>1</td><td>a</td></tr>", 3) +
             "<tr><td><table><tr><td>x</td></tr></table></td><td>b</td></tr></table>",
         0},
        {"rows spanned",
         "<table>" + kHead + rows("<tr><td rowspan=\"2\">1</td><td>a</td></tr>", 3) + "</table>",
         0},
        {"an entity it does not know",
         "<table>" + kHead + rows("<tr><td>1</td><td>&hellip;</td></tr>", 3) + "</table>", 0},
        {"text between rows",
         "<table>" + kHead + rows("<tr><td>1</td><td>a</td></tr>", 3) + "stray</table>", 0},
        {"two tables and text around", "<h1>Top</h1>" + plain + "<p>Between</p>" + plain + "<p/>",
         2},
    };
    for (const SplitCase& c : cases) {
        const report::HtmlFlow flow =
            report::splitLongTables(c.html, 3, [](const report::HtmlTable&) { return true; });
        EXPECT_EQ(flow.tables.size(), c.tables) << c.name;
        ASSERT_EQ(flow.texts.size(), flow.tables.size() + 1) << c.name;
        if (c.tables == 0) {
            EXPECT_EQ(flow.texts[0], c.html) << c.name;
        }
    }
    const report::HtmlFlow refused =
        report::splitLongTables(plain, 3, [](const report::HtmlTable&) { return false; });
    EXPECT_TRUE(refused.tables.empty());
    EXPECT_EQ(refused.texts, std::vector<QString>{plain});
}

TEST(LongTableHtml, ReadsCellTextsAsShown)
{
    const QString row = "<tr class=\"x\"><td align=\"right\">  Gulls &amp;\n  terns </td>"
                        "<td>O&#39;Neill &lt;b&gt; &#x263A;&nbsp;</td></tr>";
    const report::HtmlFlow flow = report::splitLongTables(
        "<p>Top</p><table width=\"100%\">" + kHead + rows(row, 3) + "</table><p>End</p>", 3,
        [](const report::HtmlTable&) { return true; });
    ASSERT_EQ(flow.tables.size(), 1u);
    const report::HtmlTable& table = flow.tables[0];
    EXPECT_EQ(flow.texts, (std::vector<QString>{"<p>Top</p>", "<p>End</p>"}));
    EXPECT_EQ(table.withHeadOnly(), "<table width=\"100%\">" + kHead + "</table>");
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0].texts,
              QStringList({"Gulls & terns", QString::fromUtf8("O'Neill <b> ☺\u00a0")}));
    EXPECT_EQ(table.rows[0].markup, row);
    EXPECT_EQ(table.rows[0].look, "<tr class=\"x\"><td align=\"right\"></td><td></td></tr>");
}

// Templates of two long tables with text before, between and after them: one the rows of
// which are painted cell by cell, and ones left to QTextDocument.
struct LongTemplate
{
    const char* name;
    const char* cell;
    const char* tableAttributes;
};

void PrintTo(const LongTemplate& shape, std::ostream* out)
{
    *out << shape.name;
}

class LongTables : public testing::TestWithParam<LongTemplate>
{
protected:
    static constexpr int kRows = 260;

    void SetUp() override
    {
        db::Transaction transaction(connection);
        for (int i = 1; i <= kRows; ++i) {
            // Some descriptions run to several lines, so rows differ in height.
            const QString description = i % 9 == 0 ? QString("A long description of the image "
                                                             "job that wraps onto more lines %1")
                                                         .arg(QString("word ").repeated(i % 5 * 6))
                                                   : QString("Job %1").arg(i);
            test::insertTracking(
                connection, 10000 + i,
                {{"reference", QString("ROW%1").arg(i, 4, 10, QChar('0')).toStdString()},
                 {"description", (i == 7 ? QString("Gulls & terns <at> dawn's light") : description)
                                     .toStdString()}});
        }
        transaction.commit();
    }

    report::Report runTemplate(const LongTemplate& shape)
    {
        const QString cell = shape.cell;
        const QString table =
            QString("<table %1 width=\"100%\"><thead><tr><th width=\"20%\">Reference</th>"
                    "<th width=\"80%\">Description</th></tr></thead>{{#rows}}<tr>%2%3</tr>"
                    "{{/rows}}</table>")
                .arg(QString(shape.tableAttributes), cell.arg("{{reference}}"),
                     cell.arg("{{description}}"));
        const QString templateText = "<h1>Top of the report</h1>" + table +
                                     "<h2>Between the tables</h2>" + table +
                                     "<p>After the tables</p>";
        const auto file = test::writeFile(
            database.folder(), "long.rpt",
            test::definitionJson("SELECT reference, description FROM tracking ORDER BY "
                                 "tracking_id",
                                 templateText, R"("page": {"size": "A5"})"));
        return report::run(file, database.file(), test::kTestKey, test::deskLimits());
    }

    const test::TempDatabase database;
    const db::Connection connection = database.open();
};

TEST_P(LongTables, ShowEveryRowOnceInOrderUnderItsHeadOnEveryPage)
{
    const report::Report r = runTemplate(GetParam());
    const auto pdf = database.folder() / "long.pdf";
    report::writePdf(r, pdf);
    const QString text = test::pdfText(pdf);

    QStringList shown;
    static const QRegularExpression reference("ROW\\d{4}");
    for (auto it = reference.globalMatch(text); it.hasNext();)
        shown.append(it.next().captured());
    QStringList expected;
    for (int i = 1; i <= kRows; ++i)
        expected.append(QString("ROW%1").arg(i, 4, 10, QChar('0')));
    EXPECT_EQ(shown, expected + expected);

    const qsizetype between = text.indexOf("Between the tables");
    EXPECT_LT(text.indexOf("Top of the report"), text.indexOf("ROW0001"));
    EXPECT_LT(text.indexOf(expected.last()), between);
    EXPECT_LT(between, text.indexOf("ROW0001", between));
    EXPECT_GT(text.indexOf("After the tables"), text.lastIndexOf(expected.last()));
    EXPECT_EQ(text.count("After the tables"), 1);
    EXPECT_TRUE(text.contains("Gulls & terns <at> dawn's light"));

    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    const int pageCount = test::pdfPageCount(pdf);
    ASSERT_GT(pageCount, 8);
    ASSERT_EQ(pages.size(), pageCount);
    for (int page = 0; page < pageCount; ++page) {
        const qsizetype firstRow = pages[page].indexOf(reference);
        if (firstRow < 0)
            continue;
        const qsizetype head = pages[page].indexOf("Reference");
        EXPECT_TRUE(head >= 0 && head < firstRow) << "no head above the rows on page " << page + 1;
        EXPECT_TRUE(pages[page].contains(QString("Page %1 of %2").arg(page + 1).arg(pageCount)));
    }
    test::ScriptedViewerDialogs dialogs;
    report::ReportViewer viewer(r, dialogs);
    ASSERT_TRUE(test::laidOut(viewer));
    EXPECT_EQ(viewer.pageCount(), pageCount);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LongTables,
    testing::Values(LongTemplate{"PaintedByCell", "<td>%1</td>",
                                 "cellspacing=\"0\" cellpadding=\"2\""},
                    LongTemplate{"SpacedCells", "<td>%1</td>", ""},
                    LongTemplate{"MarkupInCells", "<td><i>%1</i></td>", ""},
                    LongTemplate{"Bordered", "<td>%1</td>", "border=\"1\""},
                    LongTemplate{"EachRowItsOwnLook", "<td title=\"%1\">%1</td>", ""}),
    [](const testing::TestParamInfo<LongTemplate>& info) { return std::string(info.param.name); });

} // namespace
