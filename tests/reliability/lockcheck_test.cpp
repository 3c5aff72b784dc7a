// vtrtool lockcheck run as two real processes on one local folder, as two workstations
// would run it on a share.
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct ToolRun
{
    int status;
    std::string output;
};

// popen starts the tool straight away, so the stations built together in runAtOnce run at the same
// time.
class Station
{
public:
    Station(const std::filesystem::path& file, const std::string& options)
        : pipe_(
              popen((VTRTOOL " lockcheck " + file.string() + " " + options + " 2>&1").c_str(), "r"))
    {
    }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Reads until the tool closes its output. pclose then returns the wait status, and WEXITSTATUS
    // takes the exit code from it.
    ToolRun finish()
    {
        std::string output;
        std::array<char, 512> buffer{};
        while (fgets(buffer.data(), buffer.size(), pipe_) != nullptr)
            output += buffer.data();
        return {WEXITSTATUS(pclose(pipe_)), output};
    }

private:
    FILE* pipe_;
};

// Starts every station at once and waits for all of them.
std::vector<ToolRun> runAtOnce(const std::filesystem::path& file, int stations,
                               const std::string& options)
{
    // All stations are started before any output is read, so they overlap. Their outputs are then
    // collected one by one in starting order.
    std::vector<std::unique_ptr<Station>> started;
    for (int i = 0; i < stations; ++i)
        started.push_back(std::make_unique<Station>(file, options));
    std::vector<ToolRun> runs;
    for (const auto& station : started) {
        runs.push_back(station->finish());
        std::cout << runs.back().output;
    }
    return runs;
}

bool says(const ToolRun& run, const std::string& text)
{
    return run.output.find(text) != std::string::npos;
}

// The file's write time must be unchanged, which shows lockcheck tests locking without writing to
// the database.
TEST(Lockcheck, TwoStationsWithSoundLocksSeeEachOtherAndLeaveTheDatabaseAlone)
{
    const vtr::test::TempDatabase database;
    const auto written = std::filesystem::last_write_time(database.file());
    for (const ToolRun& run : runAtOnce(database.file(), 2, "--seconds 3")) {
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(says(run, "locking works")) << run.output;
    }
    EXPECT_EQ(std::filesystem::last_write_time(database.file()), written);
}

// With --without-locks, both stations must exit with 1 and report the locking as broken.
TEST(Lockcheck, AShareThatIgnoresLocksIsCalledBroken)
{
    const vtr::test::TempDatabase database;
    for (const ToolRun& run : runAtOnce(database.file(), 2, "--seconds 3 --without-locks")) {
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(says(run, "LOCKING IS BROKEN on this share")) << run.output;
    }
}

// A single run sees no other station, so it exits with 3 and asks for runs from two workstations.
TEST(Lockcheck, OneStationAloneProvesNothing)
{
    const vtr::test::TempDatabase database;
    const ToolRun run = runAtOnce(database.file(), 1, "--seconds 1").front();
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_TRUE(says(run, "run vtrtool lockcheck on this file from two workstations at once"))
        << run.output;
}

TEST(Lockcheck, AMissingDatabaseIsRefused)
{
    const vtr::test::TempDir dir;
    // The folder is new, so this path names no file. The tool must exit with 1 and say the file
    // does not exist.
    const ToolRun run = runAtOnce(dir.path() / "VTR.mdb", 1, "").front();
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(says(run, "does not exist")) << run.output;
}

} // namespace
