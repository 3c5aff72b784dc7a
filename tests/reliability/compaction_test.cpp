// The administrator's compaction while other stations write: every change a station saw
// committed is in the file afterwards, and a change that had to wait for the compaction
// waited or was refused, never lost. Real station processes and real vtrtool runs on one file.

#include "db/connection.h"
#include "support/command.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vtr;

namespace {

// Three writer processes, a 50,000-row table, and three compactions that must complete.
constexpr int kStations = 3;
constexpr int kRecords = 50000;
constexpr int kCompactions = 3;

// Inserts tracking ids 10000 to 59999 in one transaction, then deletes every id from 30000 up that
// divides by 3. The rows each writer edits, 10000+n and 20000+n, lie below 30000 and so survive.
// It also adds a userinfo row for each login w0 to w2 that the writers update.
void fill(db::Connection& c)
{
    db::Transaction transaction(c);
    c.execute("WITH RECURSIVE n(id) AS (SELECT 10000 UNION ALL SELECT id + 1 FROM n WHERE id < ?) "
              "INSERT INTO tracking (tracking_id, reference, designer, user, publication, "
              "noofimages, source_id, status, complete, editor, description, recstatus, recuser) "
              "SELECT id, 'REF-' || id, 'Designer ' || (id % 20), 'jsmith', 'Publication', 1, 1, "
              "'Roughs', 0, 'Editor', 'A picture of the harbour at dawn, number ' || id, 0, '' "
              "FROM n",
              {10000 + kRecords - 1});
    // Gaps for the compaction to close.
    c.execute("DELETE FROM tracking WHERE tracking_id >= 30000 AND tracking_id % 3 = 0");
    for (int i = 0; i < kStations; ++i)
        c.execute("INSERT INTO userinfo VALUES ('Load', 'Station', ?, 'x', 0, '')",
                  {"w" + std::to_string(i)});
    transaction.commit();
}

// A station process whose output goes to a file.
class Station
{
public:
    // Forks at once, so the station is already writing when the constructor returns.
    Station(const std::filesystem::path& file, int number, const std::filesystem::path& stop,
            std::filesystem::path log)
        : log_(std::move(log))
    {
        pid_ = fork();
        // In the child, standard output goes to the log file, so each line the writer prints after
        // a commit lands in that file.
        if (pid_ == 0) {
            const int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, STDOUT_FILENO);
            execl(VTR_WRITER, VTR_WRITER, file.c_str(), std::to_string(number).c_str(),
                  stop.c_str(), static_cast<char*>(nullptr));
            // Runs only if exec fails. _exit leaves the child without running the parent's exit
            // handlers, and 127 marks the failure.
            _exit(127);
        }
    }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;
    // Waiting here reaps the child even when an assertion ends the test early. The writers still
    // only stop once the stop file exists.
    ~Station() { finish(); }

    // Waits once and caches the exit code, so later calls and the destructor return the same
    // value. A child that did not exit normally reports 128.
    int finish()
    {
        if (pid_ <= 0)
            return status_;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return status_;
    }

    // Reads the whole log again on each call, so the count grows as the station commits.
    std::vector<std::string> lines() const
    {
        std::ifstream in(log_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
    int status_ = 0;
};

// Total lines across all station logs. These are committed changes and refusals together.
std::size_t linesSoFar(const std::vector<std::unique_ptr<Station>>& stations)
{
    std::size_t n = 0;
    for (const auto& s : stations)
        n += s->lines().size();
    return n;
}

// What the file must hold: each row and account as its station last saw it committed.
struct Expected
{
    // Keyed by row id, or by login for accounts. Each map keeps the last line read, which is the
    // station's latest commit because every row belongs to one station and its lines are in commit
    // order.
    std::map<std::string, std::string> description, present, lock, account;
    int committed = 0;
    int refused = 0;

    // Lines are "kind id rest". The getline leaves the space after the id at the front of rest,
    // which is why it is dropped. A lock line's rest, such as "1 w0" or "0 ", matches the
    // "recstatus || ' ' || recuser" query.
    void read(const std::string& line)
    {
        std::istringstream in(line);
        std::string kind, id;
        in >> kind >> id;
        std::string rest;
        std::getline(in, rest);
        if (!rest.empty())
            rest.erase(0, 1);
        // A refused change reached no row, so it is only counted.
        if (kind == "refused") {
            ++refused;
            return;
        }
        ++committed;
        if (kind == "u")
            description[id] = rest;
        else if (kind == "i" || kind == "d")
            present[id] = kind == "i" ? "1" : "0";
        else if (kind == "l")
            lock[id] = rest;
        else if (kind == "a")
            account[id] = rest;
        else
            ADD_FAILURE() << "unexpected line " << line;
    }
};

} // namespace

// Starts three writer processes on one file, runs the compaction tool against it until three runs
// complete, then stops the writers. Every change a writer logged as committed must still be in the
// compacted file.
TEST(CompactionWhileStationsWrite, EveryCommittedChangeIsKept)
{
    const test::TempDatabase database;
    {
        db::Connection c = database.open();
        fill(c);
    }
    const auto stop = database.folder() / "stop";
    std::vector<std::unique_ptr<Station>> stations;
    for (int i = 0; i < kStations; ++i)
        stations.push_back(std::make_unique<Station>(
            database.file(), i, stop, database.folder() / ("station" + std::to_string(i))));
    // Waits until the writers have logged 100 lines between them, so writes are already under way
    // when the first compaction starts.
    while (linesSoFar(stations) < 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // The key goes in the environment for this one command. Standard error is folded into the
    // output so that refusal messages can be matched.
    const std::string compact = std::string("VTR_DB_KEY='") + test::kTestKey +
                                "' " VTRTOOL " compact " + database.file().string() + " 2>&1";
    int completed = 0, refusedLoggedIn = 0, refusedBusy = 0, attempts = 0;
    std::size_t duringCompaction = 0;
    // Allows up to 60 runs to reach three completed compactions, because runs refused for a log-in
    // or as busy do not count.
    while (completed < kCompactions && attempts++ < 60) {
        const std::size_t before = linesSoFar(stations);
        const std::string said = test::runCommand(compact).output;
        // Lines the writers added while this run lasted. A refusal line counts here too.
        duringCompaction += linesSoFar(stations) - before;
        if (said.find("completed") != std::string::npos)
            ++completed;
        else if (said.find("still people logged in") != std::string::npos)
            ++refusedLoggedIn;
        // The stations kept the file past the busy wait: refused, nothing changed; try again.
        else if (said.find("busy") != std::string::npos)
            ++refusedBusy;
        else
            ADD_FAILURE() << "compaction: " << said;
    }
    // The writers check for this file before each change and end their loop once it exists.
    std::ofstream(stop) << "stop";
    Expected expected;
    for (const auto& station : stations) {
        // Waits for each station before reading its log, so no line is still being written. A
        // non-zero exit means the writer hit an error outside a refused change.
        EXPECT_EQ(station->finish(), 0);
        for (const std::string& line : station->lines())
            expected.read(line);
    }
    std::printf("[ figure ] %d compactions of %d records completed, %d refused for a log-in, "
                "%d as busy; stations committed %d changes (%zu while vtrtool ran), %d refused\n",
                completed, kRecords, refusedLoggedIn, refusedBusy, expected.committed,
                duringCompaction, expected.refused);
    ASSERT_EQ(completed, kCompactions);
    // Without writes during a compaction, the test would prove nothing about them.
    ASSERT_GT(duringCompaction, 0u) << "no station wrote while the file was compacted";

    const db::Connection c = database.open();
    // SQLite returns "ok" when it finds no corruption.
    EXPECT_EQ(c.scalar("PRAGMA quick_check").toText(), "ok");
    // Every result is compared as text, so a count reads back as "1" or "0", the values
    // Expected::read stores.
    const auto holds = [&c](const std::string& sql, const std::string& key) {
        return c.scalar(sql, {key}).toText();
    };
    for (const auto& [id, text] : expected.description)
        EXPECT_EQ(holds("SELECT description FROM tracking WHERE tracking_id = ?", id), text);
    // An inserted id must hold one row and a deleted id none. Case 2 of the writer deletes the row
    // that case 1 inserted for the previous k.
    for (const auto& [id, there] : expected.present)
        EXPECT_EQ(holds("SELECT count(*) FROM tracking WHERE tracking_id = ?", id), there) << id;
    for (const auto& [id, lock] : expected.lock)
        EXPECT_EQ(
            holds("SELECT recstatus || ' ' || recuser FROM tracking WHERE tracking_id = ?", id),
            lock);
    // Each account must show its last logged status and the stamp of the change that set it.
    for (const auto& [login, state] : expected.account)
        EXPECT_EQ(holds("SELECT status || ' ' || workstation FROM userinfo WHERE login = ?", login),
                  state);
}
