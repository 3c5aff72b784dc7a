// Times the Work List window on the 100,000-record demo database: opening it with no filter
// until the first screen of rows is shown, and each filter change, through the real window and
// its model, against the plain query that reads the same first screen's rows and stored columns
// (the floor) with the same condition written on the stored columns.
#include "client/frmworklist.h"
#include "client/worklistmodel.h"

#include "support/benchapp.h"
#include "support/benchdesk.h"
#include "support/benchtable.h"
#include "support/plaindatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

#include <cstdio>
#include <memory>

using namespace vtr;
using bench::measure;
using bench::row;

namespace {

constexpr int kRuns = 9;

// The list's stored columns for one screen of rows, in record order, with nothing derived.
std::size_t plainScreen(const bench::PlainDatabase& plain, const std::string& where,
                        const db::Params& params = {})
{
    return plain.run(
        "SELECT t.tracking_id, t.reference, t.publication, t.designer, t.editor, t.\"user\", "
        "s.name, t.status, t.roughsdue, t.roughsrecvd, t.artworkdue, t.artworkrecvd, "
        "t.imagesdue, t.imagesrcvd, t.returndate, t.extreturndate, t.imageremovaldate, "
        "t.complete FROM tracking t LEFT JOIN source s ON s.source_id = t.source_id" +
            (where.empty() ? std::string() : " WHERE " + where) + " ORDER BY t.tracking_id LIMIT " +
            std::to_string(client::WorkListModel::kPage),
        params);
}

// The later of the return dates, as each engine writes it plainly.
std::string latestReturn(db::Engine engine)
{
    return engine == db::Engine::Server ? "GREATEST(t.returndate, t.extreturndate)"
                                        : "max(t.returndate, coalesce(t.extreturndate, ''))";
}

// The column holds the typed text, letter case aside; the server takes no pattern on a column
// of its case-blind collation, so its plain form names a deterministic one.
std::string caseBlindLike(db::Engine engine, const std::string& column)
{
    return engine == db::Engine::Server ? column + " COLLATE \"C\" ILIKE $1" : column + " LIKE $1";
}

std::string today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// A filter change timed from the control's change to the list's first screen painted; the
// count that follows it, and `undo`, are not timed.
bench::Timing change(client::frmworklist& list, const std::function<void()>& apply,
                     const std::function<void()>& undo)
{
    return measure(
        kRuns,
        [&] {
            apply();
            list.grdlist->viewport()->repaint();
        },
        [&] {
            QCoreApplication::processEvents();
            undo();
            QCoreApplication::processEvents();
        });
}

} // namespace

int main(int argc, char** argv)
{
    const bench::BenchApplication app(argc, argv);
    bench::BenchDesk desk;
    const bench::PlainDatabase plain(desk.database);
    const db::Engine engine = plain.engine();

    const double openFloor = bench::medianMs(kRuns, [&] { plainScreen(plain, ""); });
    std::unique_ptr<client::frmworklist> list;
    const bench::Timing open = measure(kRuns, [&] {
        list = std::make_unique<client::frmworklist>(desk.program);
        list->show();
        QCoreApplication::processEvents();
    });
    std::printf("%d of %lld records listed, the first page %d rows; median of %d runs\n",
                static_cast<int>(list->model().matching().value_or(-1)), desk.database.records(),
                list->model().rowCount(), kRuns);
    bench::heading("work list");
    row("work list: open, no filter, first screen shown", open, openFloor,
        "within 3x, under 300 ms");

    // Each change is timed to its first screen painted, against the plain query of that screen.
    const std::string late =
        "((t.roughsdue < $1 AND t.roughsrecvd IS NULL) OR (t.artworkdue < $1 AND "
        "t.artworkrecvd IS NULL) OR (t.imagesdue < $1 AND t.imagesrcvd IS NULL) OR "
        "(t.complete = 0 AND " +
        latestReturn(engine) + " < $1))";
    const double overdueFloor =
        bench::medianMs(kRuns, [&] { plainScreen(plain, late, {today()}); });
    row("work list: overdue ticked, first screen shown",
        change(
            *list, [&] { list->chkoverdue->setChecked(true); },
            [&] { list->chkoverdue->setChecked(false); }),
        overdueFloor, "within 3x");

    const double publicationFloor =
        bench::medianMs(kRuns, [&] { plainScreen(plain, "t.publication = $1", {"Wild Britain"}); });
    QComboBox* publications = list->cmblist[0];
    row("work list: publication chosen, first screen shown",
        change(
            *list,
            [&] {
                publications->setCurrentIndex(
                    publications->findText(QStringLiteral("Wild Britain")));
            },
            [&] { publications->setCurrentIndex(0); }),
        publicationFloor, "within 3x");

    const std::string text = "%chapter 7%";
    std::string anyText;
    for (const char* column :
         {"t.reference", "t.description", "t.deliverynote", "t.supplierimgref", "t.creditline"})
        anyText += (anyText.empty() ? "" : " OR ") + caseBlindLike(engine, column);
    const double textFloor = bench::medianMs(kRuns, [&] { plainScreen(plain, anyText, {text}); });
    row("work list: text search \"chapter 7\", first screen shown",
        change(
            *list,
            [&] {
                list->txtsearch->setText(QStringLiteral("chapter 7"));
                Q_EMIT list->txtsearch->returnPressed();
            },
            [&] {
                list->txtsearch->clear();
                Q_EMIT list->txtsearch->returnPressed();
            }),
        textFloor, "within 3x, under 200 ms; memory under 150 MB");
}
