// Times the record set against plain statements (the floor) on the 100,000-record demo database.
#include "db/recordset.h"
#include "schema/tables.h"
#include "support/benchtable.h"
#include "support/demodatabase.h"

#include <cstdio>

using namespace vtr;
using bench::measure;
using bench::row;

namespace {

constexpr int kRuns = 7;

} // namespace

int main()
{
    const bench::DemoDatabase database;
    const db::Connection c = database.open();
    const std::string sql = "SELECT * FROM tracking ORDER BY tracking_ID";

    std::printf("%lld tracking records, median of %d runs\n", database.records(), kRuns);
    bench::heading("record set");

    const bench::Timing open = measure(kRuns, [&] { db::Recordset::open(c, sql); });
    // The floor reads every key in order, as any key set must.
    const double scan = bench::medianMs(kRuns, [&] {
        db::Statement s = c.prepare("SELECT tracking_id FROM tracking ORDER BY tracking_id");
        std::int64_t sum = 0;
        while (s.step())
            sum += s.columnInt(0);
        if (sum == 0)
            std::puts("no keys");
    });
    row("open the record set (ordered key scan)", open, scan, "<= 1.5x");

    db::Recordset rs = db::Recordset::open(c, sql);
    const bench::Timing moves = measure(kRuns, [&] {
        rs.moveFirst();
        for (int i = 0; i < 1000; ++i)
            rs.moveNext();
    });
    db::Statement keyed = c.prepare("SELECT * FROM tracking WHERE tracking_id = ?");
    const double selects = bench::medianMs(kRuns, [&] {
        for (int i = 0; i < 1001; ++i) {
            keyed.reset();
            keyed.bind(1, 10001 + i);
            keyed.step();
            keyed.row();
        }
    });
    row("1,000 moves with their row fetches", moves, selects, "<= 2x (keyed SELECT)");

    const bench::Timing find = measure(kRuns, [&] {
        rs.moveFirst();
        rs.find("reference", "PD/109991");
    });
    const double plainFind = bench::medianMs(
        kRuns, [&] { c.query("SELECT * FROM tracking WHERE reference = ?", {"PD/109991"}); });
    row("find by reference", find, plainFind, "");

    int fee = 0;
    const bench::Timing update = measure(kRuns, [&] {
        rs.setAbsolutePosition(500);
        rs.setField("fee1", ++fee);
        rs.update();
    });
    const double plainUpdate = bench::medianMs(kRuns, [&] {
        c.execute("UPDATE tracking SET fee1 = ? WHERE tracking_id = ?", {++fee, 10500});
    });
    row("one optimistic update", update, plainUpdate, "");
    return 0;
}
