#include "fixture.h"
#include "scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vtr;

namespace {

class Viewer : public testing::Test
{
protected:
    void SetUp() override
    {
        db::Transaction transaction(connection);
        for (int i = 1; i <= 120; ++i)
            test::insertTracking(connection, 10000 + i,
                                 {{"reference", QString("R%1").arg(i).toStdString()}});
        transaction.commit();
        const auto file = test::writeFile(
            database.folder(), "list.rpt",
            test::definitionJson("SELECT tracking_id, reference FROM tracking ORDER BY tracking_id",
                                 "{{#rows}}<p>{{reference}}</p>{{/rows}}",
                                 R"("page": {"size": "A5"})"));
        report = report::run(file, database.file(), test::kTestKey, test::deskLimits());
    }

    QString path(const char* name) const
    {
        return QString::fromStdString((database.folder() / name).string());
    }

    static QString documents(const char* name)
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(name);
    }

    const test::TempDatabase database;
    const db::Connection connection = database.open();
    report::Report report;
    test::ScriptedViewerDialogs dialogs;
};

TEST_F(Viewer, PagesAndZooms)
{
    report::ReportViewer viewer(report, dialogs);
    const auto pdf = database.folder() / "same.pdf";
    report::writePdf(report, pdf);
    ASSERT_GT(viewer.pageCount(), 2);
    EXPECT_EQ(viewer.pageCount(), test::pdfPageCount(pdf));

    EXPECT_EQ(viewer.currentPage(), 1);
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

    const double start = viewer.zoomFactor();
    viewer.zoomIn();
    EXPECT_GT(viewer.zoomFactor(), start);
    viewer.zoomOut();
    viewer.zoomOut();
    EXPECT_LT(viewer.zoomFactor(), start);
}

TEST_F(Viewer, PrintsAndExportsThroughItsDialogs)
{
    report::ReportViewer viewer(report, dialogs);
    dialogs.printTo = path("printed.pdf");
    dialogs.fileNames = {path("exported.pdf"), path("rows.csv")};
    viewer.print();
    viewer.exportPdf();
    viewer.exportCsv();

    // The documents folder first, never the program's own; then where the last export went.
    EXPECT_EQ(dialogs.suggestions,
              QStringList({documents("Test Report.pdf"), path("Test Report.csv")}));
    for (const char* pdf : {"printed.pdf", "exported.pdf"}) {
        const QString text = test::pdfText(database.folder() / pdf);
        EXPECT_TRUE(text.contains("R120")) << pdf;
        EXPECT_TRUE(text.contains(QString("Page 1 of %1").arg(viewer.pageCount()))) << pdf;
    }
    QFile csv(path("rows.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count("\r\n"), 121);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
}

TEST_F(Viewer, CancelWritesNothingAndFailuresBecomeMessages)
{
    report::ReportViewer viewer(report, dialogs);
    viewer.print();
    viewer.exportPdf();
    EXPECT_TRUE(dialogs.errors.isEmpty());

    const QString nowhere = path("missing-folder/rows.csv");
    dialogs.fileNames = {nowhere};
    viewer.exportCsv();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(nowhere)) << dialogs.errors[0].toStdString();
    viewer.exportPdf();
    EXPECT_EQ(dialogs.suggestions.last(), documents("Test Report.pdf"))
        << "a folder that could not be written is not offered again";
}

} // namespace
