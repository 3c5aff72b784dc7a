// Times a designer history of about 5,000 records, from the queries to PDF and to the viewer
// (its first page shown, and all), against its plain queries (the floor), on the
// 100,000-record demo database.
#include "reportviewer/viewer.h"
#include "schema/tables.h"
#include "support/benchapp.h"
#include "support/benchtable.h"
#include "support/demodatabase.h"
#include "support/installedreports.h"
#include "support/plaindatabase.h"

#include <QEventLoop>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

using namespace vtr;
using bench::measure;
using bench::row;

namespace {

constexpr int kRuns = 3;
const QString kDesigner = u"Anna Reid"_s; // about 5,000 of the demo's records

// Reads every column of every row of the report's own queries, and nothing more; the report's
// one parameter is written as both engines' C APIs number it.
void plainQueries(const report::Definition& definition, const bench::PlainDatabase& plain)
{
    std::size_t rows = 0;
    for (const report::Query& query : definition.queries)
        rows += plain.run(QString(query.sql).replace(u":firstparam"_s, u"$1"_s).toStdString(),
                          {kDesigner.toStdString()});
    if (rows == 0)
        std::puts("no rows");
}

// The runs only open the viewer, which asks nothing of the user.
class NoDialogs final : public report::ViewerDialogs
{
public:
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    bool setUpPrinter(QWidget*, QPrinter&) override { return false; }
    void showError(QWidget*, const QString& message) override
    {
        std::printf("viewer error: %s\n", qPrintable(message));
    }
};

// Opens the report in the viewer and runs its events until the first page is shown, or all.
void showInViewer(report::Report report, report::ViewerDialogs& dialogs, bool allPages)
{
    report::ReportViewer viewer(std::move(report), dialogs);
    QEventLoop shown;
    QObject::connect(&viewer, &report::ReportViewer::pagesShown, [&] {
        if (!allPages || viewer.layoutFinished())
            shown.quit();
    });
    viewer.show();
    shown.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const bench::BenchApplication app(argc, argv);
    const bench::DemoDatabase database;
    const db::Connection c = database.open(db::OpenMode::ReadOnly);
    const bench::PlainDatabase plain(database);
    const report::Definition definition =
        report::loadDefinition(bench::installedReport("designerhist.rpt"));
    const report::Limits limits{schema::passwordColumns()};
    const auto pdf = database.folder() / "history.pdf";

    const double floor = bench::medianMs(kRuns, [&] { plainQueries(definition, plain); });
    const bench::Timing run =
        measure(kRuns, [&] { report::run(definition, c, limits, kDesigner); });
    const report::Report report = report::run(definition, c, limits, kDesigner);
    const bench::Timing toPdf = measure(kRuns, [&] { report::writePdf(report, pdf); });
    NoDialogs dialogs;
    const auto viewer = [&](bool allPages) {
        return measure(kRuns, [&] {
            showInViewer(report::run(definition, c, limits, kDesigner), dialogs, allPages);
        });
    };
    const bench::Timing firstPage = viewer(false);
    const bench::Timing allPages = viewer(true);

    std::printf("%lld tracking records, %zu in the history, median of %d runs\n",
                database.records(), report.mainTable().rows.size(), kRuns);
    bench::heading("report");
    row("queries and template (run)", run, floor);
    row("PDF of the run report (layout + write)", toPdf, floor);
    row("run + PDF (vtrtool report)",
        {run.medianMs + toPdf.medianMs, std::max(run.peakMb, toPdf.peakMb)}, floor);
    row("run + viewer, first page shown (goal 3000 ms)", firstPage, floor);
    row("run + viewer, all pages shown", allPages, floor);
}
