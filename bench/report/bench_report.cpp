// Times a 5,000-record designer history, from the queries to PDF and to the viewer, against
// its plain queries (the floor), on a 100,000-record file.
#include "report/viewer.h"
#include "support/benchtable.h"
#include "support/tempdatabase.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

using namespace vtr;
using bench::measure;
using bench::row;

namespace {

constexpr int kRecords = 100000;
constexpr int kDesignerEvery = 20; // 5,000 records for the chosen designer
constexpr int kRuns = 3;
const QString kDesigner = "Ann Designer";
const std::filesystem::path kHistory = std::filesystem::path(VTR_REPORTS_DIR) / "designerhist.rpt";

void fill(const db::Connection& c)
{
    db::Transaction transaction(c);
    c.execute("INSERT INTO source (source_id, name, add1, county, postcode, tel, agent_id, "
              "graphictype, agerange) VALUES (70001, 'Harbour Images', '1 Quay', 'Kent', "
              "'CT1 1AA', '01227 000000', 999999, 'Photograph', 'Adult')");
    db::Statement insert = c.prepare(
        "INSERT INTO tracking (tracking_id, reference, designer, user, publication, description, "
        "roughsdue, artworkdue, imagesdue, publicationdate, noofimages, source_id, status, "
        "complete, editor, fee1, invamt1) VALUES (?, ?, ?, 'ann', 'Birds of Britain', "
        "'A description of the image job', '2026-01-05 00:00:00', '2026-02-05 00:00:00', "
        "'2026-03-05 00:00:00', '2026-06-01 00:00:00', 3, 70001, 'Commissioned', ?, 'Editor', "
        "1250000, 1300000)");
    for (int i = 0; i < kRecords; ++i) {
        insert.reset();
        const std::string designer = i % kDesignerEvery == 0 ? kDesigner.toStdString()
                                                             : "Designer " + std::to_string(i % 97);
        insert.bindAll({10001 + i, "REF" + std::to_string(i), designer, i % 2});
        insert.step();
    }
    transaction.commit();
}

// Reads every column of every row of the report's own queries, and nothing more.
void plainQueries(const report::Definition& definition, const db::Connection& c)
{
    std::size_t cells = 0;
    for (const report::Query& query : definition.queries) {
        db::Statement s = c.prepare(query.sql.toStdString());
        s.bind(":firstparam", db::Value(kDesigner.toStdString()));
        while (s.step())
            for (int i = 0; i < s.columnCount(); ++i)
                cells += s.column(i).isNull() ? 0 : 1;
    }
    if (cells == 0)
        std::puts("no rows");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const test::TempDatabase database;
    fill(database.open());
    const db::Connection c = database.open(db::OpenMode::ReadOnly);
    const report::Definition definition = report::loadDefinition(kHistory);
    const auto pdf = database.folder() / "history.pdf";

    const double floor = bench::medianMs(kRuns, [&] { plainQueries(definition, c); });
    const bench::Timing run = measure(kRuns, [&] { report::run(definition, c, kDesigner); });
    const report::Report report = report::run(definition, c, kDesigner);
    const bench::Timing toPdf = measure(kRuns, [&] { report::writePdf(report, pdf); });
    const bench::Timing viewer = measure(
        kRuns, [&] { const report::ReportViewer shown(report::run(definition, c, kDesigner)); });

    std::printf("%d tracking records, %zu in the history, median of %d runs\n", kRecords,
                report.mainTable().rows.size(), kRuns);
    std::printf("%-44s %13s %13s %8s %10s\n", "operation", "report", "floor", "ratio", "peak");
    row("queries and template (run)", run, floor);
    row("PDF of the run report (layout + write)", toPdf, floor);
    row("run + PDF (vtrtool report)",
        {run.medianMs + toPdf.medianMs, std::max(run.peakMb, toPdf.peakMb)}, floor);
    row("run + open in the viewer (goal 3000 ms)", viewer, floor);
}
