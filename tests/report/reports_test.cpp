/*
 * Renders each shipped report from a small desk on every engine and checks what lands in the PDF
 * text and the CSV export. The fixture inserts an agent, two sources under it, two tracking
 * records, one note and start-of-day entries. Every test then renders or runs a definition by the
 * database's location and key, not through the fixture's connection. Most checks search the PDF
 * text for strings. The layout checks compare character offsets within a line and count values per
 * page.
 */
#include "enginedatabase.h"
#include "fixture.h"
#include "report/report.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

using namespace vtr;

namespace {

// Folder of the shipped report definitions, set at build time through VTR_REPORTS_DIR.
const std::filesystem::path kReports = VTR_REPORTS_DIR;

// A small desk: one source with its agent, two records, notes, and a start-of-day list, on
// either engine.
class ShippedReports : public test::EachEngine
{
protected:
    void SetUp() override
    {
        // The agent goes in first, so the sources below can name it by id 80001.
        test::insertAgent(connection, 80001, "Lens & Co Agency",
                          {{"contact1", "Priya Shah"}, {"email", "desk@lens.example"}});
        test::insertSource(connection, 70001, "Harbour Images", 80001,
                           {{"tel", "01632 960123"}, {"postcode", "TR1 2AB"}});
        // The second source takes only default columns; the source sheet for the first must not
        // show it.
        test::insertSource(connection, 70002, "Moor Pictures", 80001);
        // Record 10001 uses the default source 70001. Its fee and invoiced amounts are stored in
        // ten-thousandths of a pound, so 1250000 prints as £125.00 and 1300000 as £130.00. Roughs
        // and images fall due today, which puts it under two start-of-day groups.
        test::insertTracking(connection, 10001,
                             {{"designer", "Ann O'Neill"},
                              {"publication", "Birds of Britain"},
                              {"reference", "BB-001"},
                              {"description", "Puffin on a cliff"},
                              {"status", "Commissioned"},
                              {"fee1", std::int64_t{1250000}},
                              {"invamt1", std::int64_t{1300000}},
                              {"invno1", "INV-77"},
                              {"roughsdue", test::storedDay(0)},
                              {"imagesdue", test::storedDay(0)},
                              {"returndate", test::storedDay(-1)},
                              {"creditline", "© Harbour"}});
        // Record 10002 sits under the second source, is complete and is published today, so it
        // shows only where that source or a start-of-day publication list is asked for.
        test::insertTracking(connection, 10002,
                             {{"designer", "Bob Marsh"},
                              {"publication", "Trees of Wales"},
                              {"reference", "TW-002"},
                              {"source_id", 70002},
                              {"complete", 1},
                              {"publicationdate", test::storedDay(0)}});
        connection.execute(
            "INSERT INTO notes (tracking_id, note_date, note_taker, note) "
            "VALUES (10001, '2024-05-06 09:30:00', 'ann', 'Rights cleared for print')");
        // 10001 is listed twice, under groupings 1 and 3, and 10002 once under 7. The start-of-day
        // checks expect these as "Roughs Due (1)", "Images Due (1)" and "Publication (1)", with no
        // artwork or return group.
        for (const auto& [record, grouping] : {std::pair{10001, 1}, {10001, 3}, {10002, 7}})
            connection.execute("INSERT INTO sodrpt (tracking_id, grouping) VALUES (?, ?)",
                               {record, grouping});
    }

    // GetParam picks the engine for this run of the fixture, so every test here runs once per
    // engine.
    const test::DeskDatabase database{GetParam()};
    db::Connection connection = database.open();
};

VTR_ON_EACH_ENGINE(ShippedReports);

// One report to render with the text parameter it is given, the strings its PDF must contain, and
// the strings it must not.
struct Expectation
{
    const char* file;
    const char* parameter;
    QStringList shown;
    QStringList absent;
};

TEST_P(ShippedReports, EachRendersItsRowsToPdf)
{
    // Record 10001 is the only one with its designer and incomplete, so the designer history
    // totals read "1 records, 0 complete". Record 10002 is the only one under its source and is
    // complete, so the supplier history reads "1 records, 1 complete" with "Yes".
    const Expectation cases[] = {
        {"recdets.rpt",
         "10001",
         {u"Tracking Record"_s, u"Record 10001"_s, u"BB-001"_s, u"Birds of Britain"_s,
          u"Ann O'Neill"_s, u"Puffin on a cliff"_s, test::shownDay(0), test::shownDay(-1),
          u"INV-77"_s, u"£125.00"_s, u"£130.00"_s, u"© Harbour"_s, u"Harbour Images"_s,
          u"01632 960123"_s, u"Lens & Co Agency"_s, u"Priya Shah"_s, u"06/05/2024 09:30"_s,
          u"Rights cleared for print"_s},
         {u"Trees of Wales"_s}},
        {"srcdts.rpt",
         "Harbour Images",
         {u"Source Details"_s, u"70001"_s, u"TR1 2AB"_s, u"01632 960123"_s, u"Lens & Co Agency"_s,
          u"Photograph"_s},
         {u"Moor Pictures"_s}},
        {"agdts.rpt",
         "Lens & Co Agency",
         {u"Agent Details"_s, u"80001"_s, u"Priya Shah"_s, u"desk@lens.example"_s},
         {}},
        {"sod.rpt",
         "",
         {u"Start Of Day"_s, u"Roughs Due (1)"_s, u"Images Due (1)"_s, u"Publication (1)"_s,
          u"10001"_s, u"10002"_s, u"Harbour Images"_s},
         {u"Artwork Due"_s, u"Return"_s}},
        {"designerhist.rpt",
         "Ann O'Neill",
         {u"Designer History"_s, u"10001"_s, u"BB-001"_s, u"£125.00"_s, u"£130.00"_s,
          u"1 records, 0 complete"_s},
         {u"10002"_s}},
        {"imagehist.rpt",
         "Moor Pictures",
         {u"Image Supplier History"_s, u"10002"_s, u"TW-002"_s, u"Yes"_s,
          u"1 records, 1 complete"_s},
         {u"10001"_s}},
        {"pubhist.rpt",
         "Birds of Britain",
         {u"Publication History"_s, u"10001"_s, u"BB-001"_s, u"£125.00"_s},
         {u"10002"_s}},
    };
    // SCOPED_TRACE tags every failure in the pass with the report file it came from.
    for (const Expectation& c : cases) {
        SCOPED_TRACE(c.file);
        const auto pdf = database.folder() / (std::string(c.file) + ".pdf");
        report::renderToPdf(kReports / c.file, database.location(), test::kTestKey,
                            test::deskLimits(), QString::fromUtf8(c.parameter), pdf);
        // `simplified` collapses line breaks and runs of spaces into single spaces, so a value
        // wrapped across lines still matches.
        const QString text = test::pdfText(pdf).simplified();
        // Besides its own strings, every report must carry today's printed day and "Page 1 of 1",
        // so each of these small reports must fit on one page.
        for (const QString& expected :
             c.shown + QStringList{u"Printed "_s + test::shownDay(0), u"Page 1 of 1"_s})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                                 << text.toStdString();
        for (const QString& unexpected : c.absent)
            EXPECT_FALSE(text.contains(unexpected)) << unexpected.toStdString();
    }
}

TEST_P(ShippedReports, SayWhenNothingMatches)
{
    // Empties the start-of-day list so that report has nothing to show either.
    connection.execute("DELETE FROM sodrpt");
    const struct
    {
        const char* file;
        const char* parameter;
        const char* shown;
    } cases[] = {
        {"recdets.rpt", "99999", "There is no tracking record 99999."},
        {"srcdts.rpt", "Nobody", "There is no source named Nobody."},
        {"agdts.rpt", "Nobody", "There is no agent named Nobody."},
        {"sod.rpt", "", "No tracking record has a date of interest today."},
        {"designerhist.rpt", "Nobody", "No tracking records."},
    };
    // Each parameter names nothing in the desk, and each report must print its own sentence for
    // that.
    for (const auto& c : cases) {
        const auto pdf = database.folder() / "none.pdf";
        report::renderToPdf(kReports / c.file, database.location(), test::kTestKey,
                            test::deskLimits(), QString::fromUtf8(c.parameter), pdf);
        EXPECT_TRUE(test::pdfText(pdf).simplified().contains(QString::fromUtf8(c.shown))) << c.file;
    }
}

// The record sheet prints the day a contract was sent under "Sent", not under "Due".
TEST_P(ShippedReports, RecordSheetShowsTheContractSentUnderSent)
{
    // Sets a sent day three days back, a day no other column of 10001 holds, so finding it locates
    // the contract's sent cell.
    connection.execute("UPDATE tracking SET contractsent = ? WHERE tracking_id = 10001",
                       {test::storedDay(-3)});
    const auto pdf = database.folder() / "sheet.pdf";
    report::renderToPdf(kReports / "recdets.rpt", database.location(), test::kTestKey,
                        test::deskLimits(), u"10001"_s, pdf);
    const QStringList lines = test::pdfText(pdf).split(u'\n');
    // Returns the first extracted line matching the pattern, or an empty string when none does;
    // then `indexOf` gives -1 and the ASSERT below stops the test.
    const auto lineWith = [&](const QRegularExpression& pattern) {
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const QString& line) {
            return line.contains(pattern);
        });
        return found == lines.end() ? QString() : *found;
    };
    const QString heads = lineWith(QRegularExpression(u"Sent\\s+Due\\s+Received"_s));
    const QString contract = lineWith(QRegularExpression(u"^\\s*Contract\\b"_s));
    // The comparison relies on the PDF text keeping column positions as offsets within a line: the
    // sent day must start nearer the "Sent" heading than the "Due" one.
    const qsizetype sent = contract.indexOf(test::shownDay(-3));
    ASSERT_GE(sent, 0) << contract.toStdString();
    EXPECT_LT(std::abs(sent - heads.indexOf(u"Sent"_s)), std::abs(sent - heads.indexOf(u"Due"_s)))
        << heads.toStdString() << "\n"
        << contract.toStdString();
    EXPECT_FALSE(contract.contains(u"(sent)"_s));
}

// Writes the report as CSV and reads the file back as UTF-8. A failed open only records a failure
// and returns empty text.
QString csvOf(const report::Report& r, const std::filesystem::path& file)
{
    report::writeCsv(r, file);
    QFile in(QString::fromStdString(file.string()));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return QString::fromUtf8(in.readAll());
}

TEST_P(ShippedReports, ExportTheirListingsAsPrinted)
{
    const auto run = [&](const char* file, const char* parameter) {
        return report::run(kReports / file, database.location(), test::kTestKey, test::deskLimits(),
                           QString::fromUtf8(parameter));
    };
    // CSV cells carry dates in ISO form, not the day/month/year form of the printed pages.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // The export starts with the byte prefix shown, uses CRLF line ends and leaves null dates as
    // empty cells. Money appears without the pound sign. The totals label is quoted because it
    // holds a comma.
    EXPECT_EQ(csvOf(run("designerhist.rpt", "Ann O'Neill"), database.folder() / "h.csv"),
              QString::fromUtf8("\xEF\xBB\xBF") +
                  u"Record,Reference,Publication,Designer,Source,Description,Roughs Due,Artwork "
                  "Due,Images Due,Pub. Date,Status,Fees,Invoiced,Complete\r\n"
                  "10001,BB-001,Birds of Britain,Ann O'Neill,Harbour Images,Puffin on a cliff,"_s +
                  today + u",,"_s + today +
                  u",,Commissioned,125.00,130.00,No\r\n"
                  "\"1 records, 0 complete\",,,,,,,,,,,125.00,130.00,\r\n"_s);
    // The start-of-day export puts the group label, with its count, at the head of every row, so
    // one header and three rows give four lines.
    const QString sod = csvOf(run("sod.rpt", ""), database.folder() / "s.csv");
    const QStringList lines = sod.split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << sod.toStdString();
    EXPECT_EQ(lines[0], QString::fromUtf8("\xEF\xBB\xBF") +
                            u"Group,Record,Reference,Publication,Designer,Editor,Source,"
                            "Description,Status,Date"_s);
    EXPECT_TRUE(lines[1].startsWith(u"Roughs Due (1),10001,BB-001,"_s)) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(u",Commissioned,"_s + today)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(u"Images Due (1),10001,"_s)) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(u"Publication (1),10002,"_s)) << lines[3].toStdString();
}

// A short history whose rows run to several lines: the page breaks fall inside the table, and
// its dates and amounts are as wide as they get.
TEST_P(ShippedReports, HistoryRowsStayWholeAndValuesUnbroken)
{
    // Sixty rows with long descriptions are enough to push the designer history past one page.
    constexpr int kRecords = 60;
    const QString longText = u"a commissioned picture of the coast at dusk with the harbour wall"_s;
    {
        // The inserts are committed before rendering because the render opens the database by its
        // location, not through this connection.
        db::Transaction transaction(connection);
        for (int i = 0; i < kRecords; ++i)
            test::insertTracking(
                connection, 20000 + i,
                {{"designer", "Cara Lund"},
                 {"description", u"%1 end%2"_s.arg(longText).arg(20000 + i).toStdString()},
                 {"status", "Returned"},
                 {"fee1", std::int64_t{371910300}},
                 {"invamt1", std::int64_t{371910300}},
                 {"roughsdue", test::storedDay(0)},
                 {"artworkdue", test::storedDay(0)},
                 {"imagesdue", test::storedDay(0)},
                 {"publicationdate", test::storedDay(0)}});
        transaction.commit();
    }
    const auto pdf = database.folder() / "history.pdf";
    report::renderToPdf(kReports / "designerhist.rpt", database.location(), test::kTestKey,
                        test::deskLimits(), u"Cara Lund"_s, pdf);
    // Pages are split on form feeds in the extracted text; empty pieces are dropped.
    const QStringList pages = test::pdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GT(pages.size(), 1) << "the table must cross a page break";

    int records = 0;
    for (qsizetype page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page + 1);
        const QString& text = pages[page];
        int here = 0;
        for (int i = 0; i < kRecords; ++i) {
            const QString record = QString::number(20000 + i);
            // A record number counts only as a whole token, so the "end20000" at the tail of a
            // description does not match 20000.
            const bool number = text.contains(QRegularExpression(u"(^|\\s)"_s + record + u"\\s"_s));
            // The row's number and the end of its description must sit on the same page, so no row
            // is split across a page break.
            EXPECT_EQ(number, text.contains(u"end"_s + record)) << "record " << i << " split";
            here += number ? 1 : 0;
        }
        records += here;
        // Each row on a page shows today four times: the roughs, artwork, images and publication
        // days. The first page carries one more. A count short of that means a date was broken
        // inside its cell.
        EXPECT_EQ(text.count(test::shownDay(0)), 4 * here + (page == 0 ? 1 : 0))
            << "a date broken in its cell\n"
            << text.toStdString();
        EXPECT_EQ(text.count(QString::fromUtf8("£37,191.03")), 2 * here) << "an amount broken";
        // The table heading must appear whole on every page, the first as well as each
        // continuation.
        EXPECT_TRUE(text.contains(QRegularExpression(u"\\bComplete\\b"_s))) << "heading broken";
    }
    EXPECT_EQ(records, kRecords);
    // Every page's rows must add up to the sixty inserted, and the grand totals appear on the last
    // page.
    EXPECT_TRUE(pages.last().contains(QString::fromUtf8("£2,231,461.80")))
        << "the totals' amounts, unbroken";
}

} // namespace
