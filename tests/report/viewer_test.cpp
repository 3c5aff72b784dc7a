/*
 * Tests the report viewer widget on a 300-row list laid out on A5 pages: page navigation and zoom,
 * printing and export through ScriptedViewerDialogs, layout that shows pages as they are ready
 * with a progress label and cancel button, and closing the window mid-layout. The Viewer fixture
 * fills the tracking table, writes a list.rpt definition into the database folder and runs it into
 * `report`, which each test hands to a new viewer with the scripted dialogs. allPages writes the
 * report whole to a PDF and counts its pages, giving the count that the viewer, print and export
 * are compared with.
 */
#include "fixture.h"
#include "scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

using namespace vtr;

namespace {

// Enough rows on A5 pages for the report to span several pages; the tests require more than two
// and at least four.
constexpr int kRows = 300;

class Viewer : public testing::Test
{
protected:
    void SetUp() override
    {
        // All 300 inserts are committed together in one transaction.
        db::Transaction transaction(connection);
        // Ids run from 10001 to 10300 with references R1 to R300, so the last row's reference is
        // R300.
        for (int i = 1; i <= kRows; ++i)
            test::insertTracking(connection, 10000 + i,
                                 {{"reference", u"R%1"_s.arg(i).toStdString()}});
        transaction.commit();
        const auto file = test::writeFile(
            database.folder(), "list.rpt",
            test::definitionJson(
                u"SELECT tracking_id, reference FROM tracking ORDER BY tracking_id"_s,
                u"<table><thead><tr><th>Reference</th></tr></thead>"
                "{{#rows}}<tr><td>{{reference}}</td></tr>{{/rows}}</table>"_s,
                uR"("page": {"size": "A5"})"_s));
        // The report is run once per test, before any viewer is made, and every viewer in the test
        // shares it.
        report = report::run(file, database.file(), test::kTestKey, test::deskLimits());
    }

    QString path(const char* name) const
    {
        return QString::fromStdString((database.folder() / name).string());
    }

    // The number of pages of the report written whole, as print and export must give it.
    int allPages() const
    {
        const auto pdf = database.folder() / "whole.pdf";
        report::writePdf(report, pdf);
        return test::pdfPageCount(pdf);
    }

    static QString documents(const char* name)
    {
        // Builds a path in the documents folder that QStandardPaths reports, matching what the
        // viewer first suggests.
        return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QString::fromUtf8(name));
    }

    const test::TempDatabase database;
    db::Connection connection = database.open();
    report::Report report;
    // The scripted dialogs are a fixture member, so they outlive every viewer a test body creates.
    test::ScriptedViewerDialogs dialogs;
};

TEST_F(Viewer, PagesAndZooms)
{
    report::ReportViewer viewer(report, dialogs);
    ASSERT_TRUE(test::laidOut(viewer));
    // More than two pages make first, next and last distinct moves.
    ASSERT_GT(viewer.pageCount(), 2);
    EXPECT_EQ(viewer.pageCount(), allPages());

    EXPECT_EQ(viewer.currentPage(), 1);
    // Stepping back from the first page, or forward from the last, leaves the current page where
    // it is.
    viewer.previousPage();
    EXPECT_EQ(viewer.currentPage(), 1);
    viewer.nextPage();
    EXPECT_EQ(viewer.currentPage(), 2);
    viewer.lastPage();
    EXPECT_EQ(viewer.currentPage(), viewer.pageCount());
    viewer.nextPage();
    EXPECT_EQ(viewer.currentPage(), viewer.pageCount());
    viewer.firstPage();
    EXPECT_EQ(viewer.currentPage(), 1);

    // One step in followed by two steps out must end below the starting zoom.
    const double start = viewer.zoomFactor();
    viewer.zoomIn();
    EXPECT_GT(viewer.zoomFactor(), start);
    viewer.zoomOut();
    viewer.zoomOut();
    EXPECT_LT(viewer.zoomFactor(), start);
}

TEST_F(Viewer, PrintsAndExportsThroughItsDialogs)
{
    // Asked before any page is laid out for the window, they still give every page.
    report::ReportViewer viewer(report, dialogs);
    // print takes its destination from printTo; the two exports take the queued file names in
    // order, PDF first and then CSV.
    dialogs.printTo = path("printed.pdf");
    dialogs.fileNames = {path("exported.pdf"), path("rows.csv")};
    viewer.print();
    viewer.exportPdf();
    viewer.exportCsv();

    // The documents folder first, never the program's own; then where the last export went.
    EXPECT_EQ(dialogs.suggestions,
              QStringList({documents("Test Report.pdf"), path("Test Report.csv")}));
    const int pages = allPages();
    for (const char* pdf : {"printed.pdf", "exported.pdf"}) {
        const QString text = test::pdfText(database.folder() / pdf);
        // R300 in the text shows that the last row reached the file.
        EXPECT_TRUE(text.contains(QStringLiteral("R%1").arg(kRows))) << pdf;
        EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of %1").arg(pages))) << pdf;
        EXPECT_EQ(test::pdfPageCount(database.folder() / pdf), pages) << pdf;
    }
    QFile csv(path("rows.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // 301 CRLF line ends are a header line plus one per row.
    EXPECT_EQ(csv.readAll().count("\r\n"), kRows + 1);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
}

TEST_F(Viewer, CancelWritesNothingAndFailuresBecomeMessages)
{
    report::ReportViewer viewer(report, dialogs);
    // With printTo empty and no names queued, setUpPrinter returns false and saveFileName returns
    // an empty string, both taken as cancel, so no error is recorded.
    viewer.print();
    viewer.exportPdf();
    EXPECT_TRUE(dialogs.errors.isEmpty());

    // The folder does not exist, so writing fails, and the failure must reach showError with the
    // path in it.
    const QString nowhere = path("missing-folder/rows.csv");
    dialogs.fileNames = {nowhere};
    viewer.exportCsv();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(nowhere)) << dialogs.errors[0].toStdString();
    viewer.exportPdf();
    EXPECT_EQ(dialogs.suggestions.last(), documents("Test Report.pdf"))
        << "a folder that could not be written is not offered again";
}

// The first page is shown while the rest are laid out, and more join it until all are shown.
TEST_F(Viewer, ShowsTheFirstPageWhileTheRestAreLaidOut)
{
    report::ReportViewer viewer(report, dialogs);
    const auto* progress = viewer.findChild<QLabel*>(QStringLiteral("layoutProgress"));
    std::vector<int> shown;
    bool finishedAtFirst = true;
    QString progressAtFirst;
    // Every pagesShown count is recorded; at the first one, the layout state and progress text are
    // also kept, to show that page 1 appeared while layout went on.
    QObject::connect(&viewer, &report::ReportViewer::pagesShown, [&](int pages) {
        if (shown.empty()) {
            finishedAtFirst = viewer.layoutFinished();
            progressAtFirst = progress->text();
        }
        shown.push_back(pages);
    });
    // Shown here, unlike the earlier tests, so pages are displayed as they are laid out.
    viewer.show();

    ASSERT_TRUE(test::laidOut(viewer));
    const int pages = allPages();
    ASSERT_GE(pages, 4);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 1);
    EXPECT_FALSE(finishedAtFirst);
    EXPECT_EQ(progressAtFirst, QStringLiteral("Laying out page 2\u2026"));
    // Strictly increasing: sorted, with no two neighbours equal.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()) &&
                std::adjacent_find(shown.begin(), shown.end()) == shown.end());
    EXPECT_EQ(shown.back(), pages);
    EXPECT_EQ(viewer.pageCount(), pages);
    // Once layout completes, the progress label and the cancel button are both hidden.
    EXPECT_TRUE(progress->isHidden());
    EXPECT_TRUE(viewer.findChild<QPushButton*>(QStringLiteral("cancelLayout"))->isHidden());
}

// Cancel leaves the pages laid out so far to read; print and export still give every page.
TEST_F(Viewer, CancelKeepsWhatIsLaidOutAndPrintAndExportGiveEveryPage)
{
    report::ReportViewer viewer(report, dialogs);
    auto* cancel = viewer.findChild<QPushButton*>(QStringLiteral("cancelLayout"));
    QObject::connect(&viewer, &report::ReportViewer::pagesShown, [&](int pages) {
        // Clicking cancel inside the handler for the first page stops layout after page 1.
        if (pages == 1)
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    viewer.show();

    // The cancel button is hidden once layout has ended, here by the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->isHidden(); }, 60000));
    QTest::qWait(200); // layout steps would run here, were they not stopped
    EXPECT_FALSE(viewer.layoutFinished());
    EXPECT_EQ(viewer.pageCount(), 1);
    EXPECT_EQ(
        viewer.findChild<QLabel*>(QStringLiteral("layoutProgress"))->text(),
        QStringLiteral("Layout stopped after page 1; print and export still give every page."));
    // Only one page is laid out, so the viewer cannot move past it.
    viewer.nextPage();
    EXPECT_EQ(viewer.currentPage(), 1);

    dialogs.printTo = path("printed.pdf");
    dialogs.fileNames = {path("exported.pdf")};
    viewer.print();
    viewer.exportPdf();
    // The reference count comes from the whole report, not from what the viewer laid out.
    const int pages = allPages();
    ASSERT_GE(pages, 4);
    for (const char* pdf : {"printed.pdf", "exported.pdf"})
        EXPECT_EQ(test::pdfPageCount(database.folder() / pdf), pages) << pdf;
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
}

TEST_F(Viewer, ClosingMidLayoutEndsIt)
{
    // The viewer is made on the heap with delete-on-close, and the QPointer turns null when it is
    // deleted, which ends the wait.
    auto* viewer = new report::ReportViewer(report, dialogs);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<report::ReportViewer> open(viewer);
    // It closes at the first page shown, while the other pages are still to be laid out.
    QObject::connect(viewer, &report::ReportViewer::pagesShown, viewer, &QWidget::close);
    viewer->show();

    ASSERT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 60000));
    // There is no further check; getting through this wait without a crash is the test.
    QTest::qWait(200); // a layout step that outlived the window would run here
}

} // namespace
