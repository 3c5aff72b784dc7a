#include "db/connection.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace vtr;

namespace {

// Each child is a separate workstation: its own process and connection on the shared file.
int raiseCounter(const std::filesystem::path& file, int times)
{
    try {
        const db::Connection connection = db::Connection::open(file, test::kTestKey);
        for (int i = 0; i < times; ++i) {
            try {
                db::Transaction transaction(connection);
                const auto next = connection.scalar("SELECT nextitem FROM sysinfo").toInt() + 1;
                connection.execute("UPDATE sysinfo SET nextitem = ?", {next});
                transaction.commit();
            } catch (const db::Error& error) {
                // The file's lock has no queue: on a loaded machine a station can lose it for
                // longer than the busy wait. Told so, it tries again, as a person would; what
                // must hold is that no increment is lost or doubled.
                if (error.kind() != db::ErrorKind::Busy)
                    throw;
                --i;
            }
        }
        return 0;
    } catch (const std::exception& e) {
        fprintf(stderr, "child failed: %s\n", e.what());
        return 1;
    }
}

} // namespace

TEST(Concurrency, ImmediateTransactionsLoseNoIncrement)
{
    constexpr int kProcesses = 4;
    constexpr int kIncrements = 250;
    const test::TempDatabase database;
    database.open().execute("INSERT INTO sysinfo VALUES ('2026-01-01 00:00:00', 'h', 10000, "
                            "70000, 80000)");

    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(raiseCounter(database.file(), kIncrements));
        children.push_back(pid);
    }
    int failures = 0;
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto total = database.open().scalar("SELECT nextitem FROM sysinfo").toInt();
    std::printf("[ figure ] %d processes x %d increments: counter %lld, %d failed\n", kProcesses,
                kIncrements, static_cast<long long>(total), failures);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(total, 10000 + kProcesses * kIncrements);
}
