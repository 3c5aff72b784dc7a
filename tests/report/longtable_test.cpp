/*
 * Tests splitLongTables, which lifts tables of plain-text rows out of HTML into HtmlTable objects
 * and keeps the remaining text around them. The tests also follow long tables all the way from a
 * tracking query through a template to a PDF and the viewer. The LongTables fixture stores 260
 * tracking rows and renders a definition holding two copies of one table, in five shapes.
 * pdftotext output must show each reference once per table and in order, with the head and "Page N
 * of M" on every page that has rows. The viewer must lay out as many pages as the PDF.
 */
#include "fixture.h"
#include "report/htmltable.h"
#include "report/report.h"
#include "scripteddialogs.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace vtr;

namespace {

// One HTML input and the number of tables the split should take out of it.
struct SplitCase
{
    const char* name;
    QString html;
    std::size_t tables;
};

const QString kHead = u"<thead><tr><th>Record</th><th>Note</th></tr></thead>"_s;

// Joins count copies of row, each followed by a newline.
QString rows(const QString& row, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += row + u"\n"_s;
    return out;
}

// Only tables whose rows it can read leave the text; whatever stays is kept whole.
TEST(LongTableHtml, CutsOutOnlyTablesOfPlainTextRows)
{
    // Three rows meet the 3 passed to splitLongTables below, while "too short" has only two and is
    // left in the text.
    const QString plain =
        u"<table>"_s + kHead + rows(u"<tr><td>1</td><td>a</td></tr>"_s, 3) + u"</table>"_s;
    const std::vector<SplitCase> cases = {
        {"long enough", plain, 1},
        {"too short",
         u"<table>"_s + kHead + rows(u"<tr><td>1</td><td>a</td></tr>"_s, 2) + u"</table>"_s, 0},
        {"no head", u"<table>"_s + rows(u"<tr><td>1</td><td>a</td></tr>"_s, 3) + u"</table>"_s, 0},
        {"markup in a cell",
         u"<table>"_s + kHead + rows(u"<tr><td>1</td><td><b>a</b></td></tr>"_s, 3) + u"</table>"_s,
         0},
        {"a table in a cell",
         u"<table>"_s + kHead + rows(u"<tr><td>1</td><td>a</td></tr>"_s, 3) +
             u"<tr><td><table><tr><td>x</td></tr></table></td><td>b</td></tr></table>"_s,
         0},
        {"rows spanned",
         u"<table>"_s + kHead + rows(u"<tr><td rowspan=\"2\">1</td><td>a</td></tr>"_s, 3) +
             u"</table>"_s,
         0},
        {"an entity it does not know",
         u"<table>"_s + kHead + rows(u"<tr><td>1</td><td>&hellip;</td></tr>"_s, 3) + u"</table>"_s,
         0},
        {"text between rows",
         u"<table>"_s + kHead + rows(u"<tr><td>1</td><td>a</td></tr>"_s, 3) + u"stray</table>"_s,
         0},
        {"two tables and text around",
         u"<h1>Top</h1>"_s + plain + u"<p>Between</p>"_s + plain + u"<p/>"_s, 2},
    };
    for (const SplitCase& c : cases) {
        // The callback accepts every table, so only the HTML decides what is cut.
        const report::HtmlFlow flow =
            report::splitLongTables(c.html, 3, [](const report::HtmlTable&) { return true; });
        EXPECT_EQ(flow.tables.size(), c.tables) << c.name;
        // texts holds the pieces before, between and after the cut tables, so it always has one
        // entry more than tables; with nothing cut, the single text is the whole input unchanged.
        ASSERT_EQ(flow.texts.size(), flow.tables.size() + 1) << c.name;
        if (c.tables == 0) {
            EXPECT_EQ(flow.texts[0], c.html) << c.name;
        }
    }
    // A callback that returns false keeps a qualifying table in the text.
    const report::HtmlFlow refused =
        report::splitLongTables(plain, 3, [](const report::HtmlTable&) { return false; });
    EXPECT_TRUE(refused.tables.empty());
    EXPECT_EQ(refused.texts, std::vector<QString>{plain});
}

TEST(LongTableHtml, ReadsCellTextsAsShown)
{
    // The row carries attributes, padding spaces, a newline inside a cell, named entities, decimal
    // and hex character references and a non-breaking space.
    const QString row = u"<tr class=\"x\"><td align=\"right\">  Gulls &amp;\n  terns </td>"
                        "<td>O&#39;Neill &lt;b&gt; &#x263A;&nbsp;</td></tr>"_s;
    const report::HtmlFlow flow = report::splitLongTables(
        u"<p>Top</p><table width=\"100%\">"_s + kHead + rows(row, 3) + u"</table><p>End</p>"_s, 3,
        [](const report::HtmlTable&) { return true; });
    ASSERT_EQ(flow.tables.size(), 1u);
    const report::HtmlTable& table = flow.tables[0];
    // The table's markup leaves the text entirely, and the pieces on either side are kept as
    // written.
    EXPECT_EQ(flow.texts, (std::vector<QString>{u"<p>Top</p>"_s, u"<p>End</p>"_s}));
    EXPECT_EQ(table.withHeadOnly(), u"<table width=\"100%\">"_s + kHead + u"</table>"_s);
    ASSERT_EQ(table.rows.size(), 3u);
    // Whitespace runs, the newline included, fold to one space and the ends are trimmed, while
    // entities are decoded; the non-breaking space from &nbsp; survives the trim.
    EXPECT_EQ(table.rows[0].texts,
              QStringList({u"Gulls & terns"_s, QString::fromUtf8("O'Neill <b> ☺\u00a0")}));
    // markup keeps the row's source as written, while look keeps the tags with their attributes
    // and drops the cell contents.
    EXPECT_EQ(table.rows[0].markup, row);
    EXPECT_EQ(table.rows[0].look, u"<tr class=\"x\"><td align=\"right\"></td><td></td></tr>"_s);
}

// Templates of two long tables with text before, between and after them: one the rows of
// which are painted cell by cell, and ones left to QTextDocument.
struct LongTemplate
{
    const char* name;
    const char* cell;
    const char* tableAttributes;
};

// gtest prints a failing parameter by its shape name.
void PrintTo(const LongTemplate& shape, std::ostream* out)
{
    *out << shape.name;
}

class LongTables : public testing::TestWithParam<LongTemplate>
{
protected:
    // This many rows makes the A5 output run past the eight pages the test requires.
    static constexpr int kRows = 260;

    void SetUp() override
    {
        // All inserts go in one transaction, committed before any report reads the file.
        db::Transaction transaction(connection);
        for (int i = 1; i <= kRows; ++i) {
            // Some descriptions run to several lines, so rows differ in height.
            const QString description =
                i % 9 == 0
                    ? u"A long description of the image "
                      "job that wraps onto more lines %1"_s.arg(u"word "_s.repeated(i % 5 * 6))
                    : u"Job %1"_s.arg(i);
            // Row 7 holds an ampersand, angle brackets and an apostrophe, and the PDF must show
            // them as typed.
            test::insertTracking(
                connection, 10000 + i,
                {{"reference", u"ROW%1"_s.arg(i, 4, 10, QChar(u'0')).toStdString()},
                 {"description",
                  (i == 7 ? u"Gulls & terns <at> dawn's light"_s : description).toStdString()}});
        }
        transaction.commit();
    }

    report::Report runTemplate(const LongTemplate& shape)
    {
        const QString cell = QString::fromUtf8(shape.cell);
        // %1 takes the shape's table attributes, and each cell pattern receives its template field
        // through arg.
        const QString table =
            u"<table %1 width=\"100%\"><thead><tr><th width=\"20%\">Reference</th>"
            "<th width=\"80%\">Description</th></tr></thead>{{#rows}}<tr>%2%3</tr>"
            "{{/rows}}</table>"_s.arg(QString::fromUtf8(shape.tableAttributes),
                                      cell.arg(u"{{reference}}"_s), cell.arg(u"{{description}}"_s));
        // The same table appears twice between three pieces of text, so the split must keep text
        // and tables in their order.
        const QString templateText = u"<h1>Top of the report</h1>"_s + table +
                                     u"<h2>Between the tables</h2>"_s + table +
                                     u"<p>After the tables</p>"_s;
        const auto file = test::writeFile(
            database.folder(), "long.rpt",
            test::definitionJson(u"SELECT reference, description FROM tracking ORDER BY "
                                 "tracking_id"_s,
                                 templateText, uR"("page": {"size": "A5"})"_s));
        // The report opens the database file with the test key itself, so it sees the rows SetUp
        // committed.
        return report::run(file, database.file(), test::kTestKey, test::deskLimits());
    }

    const test::TempDatabase database;
    db::Connection connection = database.open();
};

TEST_P(LongTables, ShowEveryRowOnceInOrderUnderItsHeadOnEveryPage)
{
    const report::Report r = runTemplate(GetParam());
    const auto pdf = database.folder() / "long.pdf";
    report::writePdf(r, pdf);
    const QString text = test::pdfText(pdf);

    QStringList shown;
    static const QRegularExpression reference(u"ROW\\d{4}"_s);
    // Collects every reference in reading order.
    for (auto it = reference.globalMatch(text); it.hasNext();)
        shown.append(it.next().captured());
    QStringList expected;
    for (int i = 1; i <= kRows; ++i)
        expected.append(u"ROW%1"_s.arg(i, 4, 10, QChar(u'0')));
    // Each table lists all 260 references once and in order, and the second table's list follows
    // the first.
    EXPECT_EQ(shown, expected + expected);

    // The headings must fall outside the tables: before the first table, between the last row of
    // the first table and the start of the second, and after the last row.
    const qsizetype between = text.indexOf(u"Between the tables"_s);
    EXPECT_LT(text.indexOf(u"Top of the report"_s), text.indexOf(u"ROW0001"_s));
    EXPECT_LT(text.indexOf(expected.last()), between);
    EXPECT_LT(between, text.indexOf(u"ROW0001"_s, between));
    EXPECT_GT(text.indexOf(u"After the tables"_s), text.lastIndexOf(expected.last()));
    EXPECT_EQ(text.count(u"After the tables"_s), 1);
    EXPECT_TRUE(text.contains(u"Gulls & terns <at> dawn's light"_s));

    // Pages are split on form feeds; dropping empty pieces lets the count match pdfinfo's.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    const int pageCount = test::pdfPageCount(pdf);
    ASSERT_GT(pageCount, 8);
    ASSERT_EQ(pages.size(), pageCount);
    for (int page = 0; page < pageCount; ++page) {
        const qsizetype firstRow = pages[page].indexOf(reference);
        // A page with no references is not checked for a head.
        if (firstRow < 0)
            continue;
        const qsizetype head = pages[page].indexOf(u"Reference"_s);
        // The column heading must come before the first reference on each page, so the table's
        // head repeats after every break.
        EXPECT_TRUE(head >= 0 && head < firstRow) << "no head above the rows on page " << page + 1;
        EXPECT_TRUE(pages[page].contains(u"Page %1 of %2"_s.arg(page + 1).arg(pageCount)));
    }
    // The viewer must lay out the same number of pages as the PDF it matches.
    test::ScriptedViewerDialogs dialogs;
    report::ReportViewer viewer(r, dialogs);
    ASSERT_TRUE(test::laidOut(viewer));
    EXPECT_EQ(viewer.pageCount(), pageCount);
}

// The last argument makes each shape's name the suffix of its test name.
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
