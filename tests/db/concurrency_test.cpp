/*
 * Four processes each raise sysinfo.nextitem 250 times on the same encrypted file, every time as a
 * read and write in one transaction retried while the database is busy. The final value must be
 * 10000 + 4 × 250 = 11000, with no process failing, so that no increment is lost between stations.
 */
#include "db/connection.h"
#include "support/stations.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace vtr;

namespace {

// Each station is a separate workstation: its own process and connection on the shared file.
void raiseCounter(const std::filesystem::path& file, int times)
{
    // Each station opens its own connection in its own process, so locking goes through the shared
    // file.
    db::Connection connection = db::Connection::open(file, test::kTestKey);
    for (int i = 0; i < times; ++i)
        test::retryWhileBusy([&] {
            db::Transaction transaction(connection);
            // The read and the update share one transaction; if two stations read the same value,
            // one increment would be lost and the final total check would fail.
            const auto next = connection.scalar("SELECT nextitem FROM sysinfo").toInt() + 1;
            connection.execute("UPDATE sysinfo SET nextitem = ?", {next});
            transaction.commit();
        });
}

} // namespace

TEST(Concurrency, ImmediateTransactionsLoseNoIncrement)
{
    constexpr int kProcesses = 4;
    constexpr int kIncrements = 250;
    const test::TempDatabase database;
    // The sysinfo row starts nextitem at 10000, the base of the expected total.
    database.open().execute("INSERT INTO sysinfo VALUES ('2026-01-01 00:00:00', 'h', 10000, "
                            "70000, 80000)");

    const int failures =
        test::runStations(kProcesses, [&] { raiseCounter(database.file(), kIncrements); });
    const auto total = database.open().scalar("SELECT nextitem FROM sysinfo").toInt();
    // Prints the measured counter and failure count so the result is visible in the test log.
    std::printf("[ figure ] %d processes x %d increments: counter %lld, %d failed\n", kProcesses,
                kIncrements, static_cast<long long>(total), failures);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(total, 10000 + kProcesses * kIncrements);
}
