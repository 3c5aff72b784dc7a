/*
 * Tests what a report writes: PDF pagination, page size and "Page N of M" lines, headings kept
 * with the first row of their table, CSV export, and errors for files that cannot be written. Each
 * test writes a definition into the temporary database's folder and runs it under the desk limits
 * through runJson. It then reads the PDF back through pdfinfo and pdftotext, or compares the CSV
 * with the whole expected text. With a template of plain text, the CSV holds the "rows" query's
 * columns. With a table template, it holds the printed listing.
 */
#include "fixture.h"
#include "report/report.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

using namespace vtr;

namespace {

class Output : public testing::Test
{
protected:
    // Each call overwrites out.rpt. The report opens the database file itself, so rows must be
    // committed before it runs.
    report::Report runJson(const QString& json)
    {
        return report::run(test::writeFile(database.folder(), "out.rpt", json), database.file(),
                           test::kTestKey, test::deskLimits());
    }

    const test::TempDatabase database;
    db::Connection connection = database.open();
};

// Every row lands on exactly one page, and every page says which of how many it is.
TEST_F(Output, PaginatesByHandWithPageNOfM)
{
    // Three hundred rows on A5 landscape with 10 margins need more than two pages.
    constexpr int kRows = 300;
    db::Transaction transaction(connection);
    for (int i = 1; i <= kRows; ++i)
        test::insertTracking(connection, 10000 + i,
                             {{"reference", u"ROW%1"_s.arg(i, 4, 10, QChar(u'0')).toStdString()}});
    transaction.commit();
    const report::Report r = runJson(test::definitionJson(
        u"SELECT reference FROM tracking ORDER BY tracking_id"_s,
        u"<table><thead><tr><th>Reference</th></tr></thead>{{#rows}}<tr><td>{{reference}}</td></"
        "tr>{{/rows}}</table>"_s,
        uR"("page": {"size": "A5", "orientation": "landscape", "margins": 10})"_s));
    const auto pdf = database.folder() / "out.pdf";
    report::writePdf(r, pdf);

    const int pages = test::pdfPageCount(pdf);
    ASSERT_GT(pages, 2);
    // pdfinfo reports A5 landscape as 595 by 420 points.
    EXPECT_EQ(test::pdfPageSize(pdf), u"595 x 420 pts (A5)"_s) << "A5 landscape";
    const QString text = test::pdfText(pdf);
    // Each "Page N of M" appears exactly once, so no number repeats and M matches pdfinfo's count.
    for (int page = 1; page <= pages; ++page)
        EXPECT_EQ(text.count(u"Page %1 of %2"_s.arg(page).arg(pages)), 1) << page;
    // The title repeats once on every page.
    EXPECT_EQ(text.count(u"Test Report"_s), pages);
    // The count equals kRows, so no row is printed twice across a page break.
    EXPECT_EQ(text.count(QRegularExpression(u"ROW\\d{4}"_s)), kRows);
    for (int i = 1; i <= kRows; ++i)
        ASSERT_TRUE(text.contains(u"ROW%1"_s.arg(i, 4, 10, QChar(u'0')))) << i;
    EXPECT_EQ(text.count(u"Reference"_s), pages) << "the table heading repeats on every page";
}

// Sections of different lengths put some heading near the foot of a page: none is left there
// without the first row of its table.
TEST_F(Output, KeepsAHeadingWithItsFirstRow)
{
    constexpr int kSections = 40;
    QString sections;
    for (int k = 1; k <= kSections; ++k) {
        sections += u"<h2>Section %1</h2><table><thead><tr><th>Ref</th></tr></thead>"_s.arg(k);
        // 1 + k % 4 gives 1 to 4 rows; k = 3 gives 4 and k = 4 gives 1, so headings fall at varied
        // heights on the page.
        for (int row = 1; row <= 1 + k % 4; ++row)
            sections += u"<tr><td>S%1R%2</td></tr>"_s.arg(k).arg(row);
        sections += u"</table>"_s;
    }
    const report::Report r =
        runJson(test::definitionJson(u"SELECT 1 AS a"_s, sections, uR"("page": {"size": "A5"})"_s));
    const auto pdf = database.folder() / "sections.pdf";
    report::writePdf(r, pdf);
    const QStringList pages = test::pdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GT(pages.size(), 2);
    for (int k = 1; k <= kSections; ++k) {
        // \b keeps "Section 1" from matching inside "Section 12".
        const QRegularExpression heading(u"Section %1\\b"_s.arg(k));
        // The first page showing the heading must also carry that section's first row.
        const auto page = std::find_if(pages.begin(), pages.end(),
                                       [&](const QString& p) { return p.contains(heading); });
        ASSERT_NE(page, pages.end()) << k;
        EXPECT_TRUE(page->contains(u"S%1R1"_s.arg(k)))
            << "section " << k << " on page " << page - pages.begin() + 1;
    }
}

TEST_F(Output, ExportsTheMainRowsAsCsv)
{
    // The description holds a comma, quotes and a newline. fee1, stored as 1250000, comes out as
    // 125.00 under the money format, and roughsdue keeps only its date.
    test::insertTracking(connection, 10001,
                         {{"description", "Gulls, \"terns\"\nand skuas"},
                          {"reference", "Café"},
                          {"fee1", std::int64_t{1250000}},
                          {"roughsdue", "2024-03-01 00:00:00"}});
    test::insertTracking(connection, 10002);
    // The query "other" is not written; only "rows" reaches the CSV.
    const report::Report r = runJson(QStringLiteral(R"({"title": "T", "queries": [
        {"name": "rows", "sql": "SELECT tracking_id, reference, description, fee1, roughsdue FROM tracking ORDER BY tracking_id",
         "formats": {"fee1": "money", "roughsdue": "date"}},
        {"name": "other", "sql": "SELECT 'not exported' AS x"}], "template": "x"})"));
    const auto csv = database.folder() / "rows.csv";
    report::writeCsv(r, csv);

    QFile in(QString::fromStdString(csv.string()));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Fields with a comma, quote or newline are quoted with inner quotes doubled, lines end in
    // CRLF, and the second row's null columns are empty fields.
    EXPECT_EQ(
        QString::fromUtf8(in.readAll()),
        QString::fromUtf8("\xEF\xBB\xBF"
                          "tracking_id,reference,description,fee1,roughsdue\r\n"
                          "10001,Café,\"Gulls, \"\"terns\"\"\nand skuas\",125.00,2024-03-01\r\n"
                          "10002,,,,\r\n"));
}

// A spreadsheet gets the page: printed headings, the heading a table stands under, the totals
// row, numbers and dates it can compute with, and no text it would run as a formula.
TEST_F(Output, ExportsTheListingAsPrintedAndSafeForSpreadsheets)
{
    // These values start with characters a spreadsheet could read as a formula.
    test::insertTracking(connection, 10001,
                         {{"reference", "=HYPERLINK(\"http://x\")"},
                          {"description", "-12.50"},
                          {"fee1", std::int64_t{-5000000}},
                          {"roughsdue", "2024-03-01 00:00:00"}});
    test::insertTracking(connection, 10002,
                         {{"reference", "@home"}, {"description", "+44 1632 960123"}});
    test::insertTracking(connection, 10003,
                         {{"reference", "Café"}, {"description", "-plain, with comma"}});
    const report::Report r = runJson(QStringLiteral(R"({"title": "T", "queries": [
        {"name": "rows", "sql": "SELECT reference, description, fee1, roughsdue FROM tracking ORDER BY tracking_id",
         "formats": {"fee1": "money", "roughsdue": "date"}}],
        "template": "<h1>{{title}}</h1><h2>Due &amp; today</h2><table><thead><tr><th>Reference</th><th>Note</th><th>Fee</th><th>Roughs Due</th></tr></thead>{{#rows}}<tr><td>{{reference}}</td><td>{{description}}</td><td>{{fee1}}</td><td>{{roughsdue}}</td></tr>{{/rows}}<tr><td colspan=\"2\">Total</td><td>£1,234,567.89</td><td></td></tr></table>"})"));
    const auto csv = database.folder() / "listing.csv";
    report::writeCsv(r, csv);

    QFile in(QString::fromStdString(csv.string()));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Each row's Group is the h2 heading above the table, with &amp; decoded. Text starting with
    // =, @, + or - gets a leading apostrophe, but -12.50, which reads as a number, stays bare. The
    // total £1,234,567.89 becomes 1234567.89, and its colspan leaves the Note field empty.
    EXPECT_EQ(QString::fromUtf8(in.readAll()),
              QString::fromUtf8("\xEF\xBB\xBF"
                                "Group,Reference,Note,Fee,Roughs Due\r\n"
                                "Due & today,\"'=HYPERLINK(\"\"http://x\"\")\",-12.50,-500.00,"
                                "2024-03-01\r\n"
                                "Due & today,'@home,'+44 1632 960123,,\r\n"
                                "Due & today,Café,\"'-plain, with comma\",,\r\n"
                                "Due & today,Total,,1234567.89,\r\n"));
}

TEST_F(Output, NamesAFileItCannotWrite)
{
    const report::Report r = runJson(test::definitionJson(u"SELECT 1 AS a"_s, u"x"_s));
    // The folder is never created, so both writers must fail.
    const auto nowhere = database.folder() / "no-such-folder" / "out.pdf";
    // Both writers share one signature, so one loop tries each.
    for (const auto write : {&report::writePdf, &report::writeCsv}) {
        try {
            write(r, nowhere);
            ADD_FAILURE() << "wrote into a missing folder";
        } catch (const report::Error& e) {
            // The error message must name the path it could not write.
            EXPECT_NE(std::string(e.what()).find(nowhere.string()), std::string::npos) << e.what();
        }
    }
}

} // namespace
