// Times the record set against plain statements (the floor) on the demo database.
#include "db/recordset.h"
#include "support/benchtable.h"
#include "support/demodatabase.h"
#include "support/plaindatabase.h"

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
    db::Connection c = database.open();
    const bench::PlainDatabase plain(database);
    const std::string sql = "SELECT * FROM tracking ORDER BY tracking_ID";

    std::printf("%lld tracking records, median of %d runs\n", database.records(), kRuns);
    bench::heading("record set");

    // Each run opens a new record set and discards it. The floor reads only the ordered keys with
    // a plain statement.
    const bench::Timing open = measure(kRuns, [&] { db::Recordset::open(c, sql); });
    // The floor reads every key in order, as any key set must.
    const double scan = bench::medianMs(
        kRuns, [&] { plain.run("SELECT tracking_id FROM tracking ORDER BY tracking_id"); });
    row("open the record set (ordered key scan)", open, scan, "< 100 ms, <= 3x of 100k");

    // The moves, find and update runs all reuse this one record set, so each run resets its
    // position first.
    db::Recordset rs = db::Recordset::open(c, sql);
    const bench::Timing moves = measure(kRuns, [&] {
        rs.moveFirst();
        for (int i = 0; i < 1000; ++i)
            rs.moveNext();
    });
    bench::PlainStatement keyed = plain.prepare("SELECT * FROM tracking WHERE tracking_id = $1");
    const double selects = bench::medianMs(kRuns, [&] {
        // The move runs fetch 1,001 rows, the first plus 1,000 moves, so the floor selects keys
        // 10001 through 11001, one at a time.
        for (int i = 0; i < 1001; ++i)
            keyed.run({10001 + i});
    });
    row("1,000 moves with their row fetches", moves, selects, "<= 2x (keyed SELECT)");

    // A reference near the end of the list, whatever the demo's size.
    const std::string reference =
        c.scalar("SELECT reference FROM tracking ORDER BY tracking_ID DESC LIMIT 1 OFFSET 9")
            .toText();
    const bench::Timing find = measure(kRuns, [&] {
        rs.moveFirst();
        rs.find("reference", reference);
    });
    const double plainFind = bench::medianMs(
        kRuns, [&] { plain.run("SELECT * FROM tracking WHERE reference = $1", {reference}); });
    row("find by reference", find, plainFind, "");

    // Both update lambdas increment this counter, so each write stores a new value: with 7 runs
    // the record set writes 1 to 7 and the plain statement writes 8 to 14.
    int fee = 0;
    const bench::Timing update = measure(kRuns, [&] {
        rs.setAbsolutePosition(500);
        rs.setField("fee1", ++fee);
        rs.update();
    });
    const double plainUpdate = bench::medianMs(kRuns, [&] {
        plain.run("UPDATE tracking SET fee1 = $1 WHERE tracking_id = $2", {++fee, 10500});
    });
    row("one optimistic update", update, plainUpdate, "");
    return 0;
}
