// Times start of day on the demo database: emptying sodrpt, the eight
// collections and the report's read in their write transaction, against the eight plain date
// queries that find the same records (the floor).
#include "deskreports/limits.h"
#include "deskreports/startofday.h"

#include "support/benchtable.h"
#include "support/demodatabase.h"
#include "support/installedreports.h"
#include "support/plaindatabase.h"

#include <QCoreApplication>

#include <cstdio>

using namespace vtr;
using bench::measure;
using bench::row;

namespace {

constexpr int kRuns = 15;

// Reads the records of the day for each date column, and nothing more.
std::size_t plainQueries(const bench::PlainDatabase& plain, const deskreports::DayRange& day)
{
    std::size_t found = 0;
    for (const char* column : deskreports::kStartOfDayColumns) {
        const std::string name = db::quoteName(column);
        found += plain.run("SELECT tracking_id FROM tracking WHERE " + name + " >= $1 AND " + name +
                               " < $2",
                           {day.from, day.before});
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    const bench::DemoDatabase database;
    db::Connection c = database.open();
    const bench::PlainDatabase plain(database);
    const report::Definition sod = report::loadDefinition(bench::installedReport("sod.rpt"));
    const QDate today = QDate::currentDate();

    std::size_t found = 0;
    const double floor =
        bench::medianMs(kRuns, [&] { found = plainQueries(plain, deskreports::dayrange(today)); });
    std::size_t listed = 0;
    const bench::Timing ours = measure(
        kRuns, [&] { listed = deskreports::startofday(c, sod, today).mainTable().rows.size(); });

    std::printf("%lld tracking records, %zu rows for today (the plain queries found %zu), "
                "median of %d runs\n",
                database.records(), listed, found, kRuns);
    bench::heading("start of day");
    row("start of day: collect and read in one transaction", ours, floor,
        "< 100 ms, <= 3x of 100k");
    // What of that is the report's own read and template over the rows just collected.
    const bench::Timing read =
        measure(kRuns, [&] { report::run(sod, c, deskreports::reportlimits()); });
    row("start of day: the report's read and template alone", read, floor);
}
