#include "lockcheck/lockcheck.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace vtr::tools {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using Param = std::variant<std::int64_t, std::string>;
using Params = std::vector<Param>;

// The scratch database, opened with no busy timeout so that a lock held elsewhere shows
// at once as SQLITE_BUSY.
class Scratch
{
public:
    Scratch(const fs::path& file, bool withoutLocks)
    {
        const int rc =
            sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            withoutLocks ? "unix-none" : nullptr);
        if (rc != SQLITE_OK) {
            const std::string reason = sqlite3_errmsg(db_);
            sqlite3_close_v2(db_); // a handle comes back even when opening fails
            throw std::runtime_error("cannot open " + file.string() + ": " + reason);
        }
        sqlite3_busy_timeout(db_, 0);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() { sqlite3_close_v2(db_); }

    // The first column of the first row ("" without one), or nothing when another
    // connection holds the lock the statement needs.
    std::optional<std::string> tryRun(const std::string& sql, const Params& params = {}) const
    {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
        if (rc == SQLITE_BUSY)
            return std::nullopt;
        if (rc != SQLITE_OK)
            fail(sql);
        bind(stmt, params);
        std::string first;
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            first = text != nullptr ? text : "";
        }
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc == SQLITE_BUSY)
            return std::nullopt;
        if (rc != SQLITE_DONE)
            fail(sql);
        return first;
    }

    // Waits out the other station's lock, as a commit that meets a reader must.
    std::string run(const std::string& sql, const Params& params = {}) const
    {
        for (;;) {
            if (auto result = tryRun(sql, params))
                return *result;
            std::this_thread::sleep_for(milliseconds(2));
        }
    }

    std::int64_t count(const std::string& sql, const Params& params = {}) const
    {
        return std::stoll(run(sql, params));
    }

    // Leaves a transaction that failed half-way; there may be none left to leave.
    void abandon() const noexcept { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

private:
    static void bind(sqlite3_stmt* stmt, const Params& params)
    {
        int index = 0;
        for (const Param& param : params) {
            ++index;
            if (const auto* number = std::get_if<std::int64_t>(&param))
                sqlite3_bind_int64(stmt, index, *number);
            else
                sqlite3_bind_text(stmt, index, std::get<std::string>(param).c_str(), -1,
                                  SQLITE_TRANSIENT);
        }
    }

    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error("the scratch database failed (" + what +
                                 "): " + sqlite3_errmsg(db_));
    }

    sqlite3* db_ = nullptr;
};

struct Tally
{
    int taken = 0;    // rounds this station held the write lock
    int refused = 0;  // attempts refused because another station held it
    int together = 0; // rounds in which another station was inside as well
    int failed = 0;   // rounds and set-ups the scratch database refused with an error
    std::string firstFailure;

    void fail(const std::string& what)
    {
        if (failed++ == 0)
            firstFailure = what;
    }
};

std::string stationName()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return std::string(host) + ":" + std::to_string(::getpid());
}

// Made inside the lock and removed before leaving it: finding it there means another
// station is inside too.
class InsideMarker
{
public:
    explicit InsideMarker(fs::path file)
        : file_(std::move(file)),
          fd_(::open(file_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600))
    {
        if (fd_ < 0 && errno != EEXIST)
            throw std::runtime_error("cannot create " + file_.string());
    }
    InsideMarker(const InsideMarker&) = delete;
    InsideMarker& operator=(const InsideMarker&) = delete;
    ~InsideMarker() { leave(); }

    bool foundAnother() const { return fd_ < 0; }

    // False when the marker was gone: another station removed it while this one was inside.
    bool leave()
    {
        if (fd_ < 0)
            return true;
        ::close(fd_);
        fd_ = -1;
        return ::unlink(file_.c_str()) == 0;
    }

private:
    fs::path file_;
    int fd_;
};

// Returns the last round saved before this run, so that the count of the other stations'
// rounds covers this run only.
std::int64_t prepareOnce(const Scratch& scratch, const fs::path& marker)
{
    scratch.run("PRAGMA journal_mode = DELETE");
    scratch.run("BEGIN IMMEDIATE");
    scratch.run("CREATE TABLE IF NOT EXISTS rounds (station TEXT NOT NULL)");
    scratch.run("CREATE TABLE IF NOT EXISTS counter (n INTEGER NOT NULL)");
    scratch.run("INSERT INTO counter SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM counter)");
    // Under a sound lock nobody else is inside now: a marker here is left from a run that
    // was killed.
    std::error_code ignored;
    fs::remove(marker, ignored);
    const std::int64_t before = scratch.count("SELECT coalesce(max(rowid), 0) FROM rounds");
    scratch.run("COMMIT");
    return before;
}

class Pauses
{
public:
    milliseconds holding() { return milliseconds(pick(2, 20)); }
    milliseconds between() { return milliseconds(pick(0, 10)); }

private:
    int pick(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
    std::mt19937 random_{std::random_device{}()};
};

enum class Round { Refused, Alone, Together };

Round takeTurn(const Scratch& scratch, const fs::path& marker, const std::string& station,
               Pauses& pauses)
{
    if (!scratch.tryRun("BEGIN IMMEDIATE"))
        return Round::Refused;
    InsideMarker inside(marker);
    std::this_thread::sleep_for(pauses.holding());
    scratch.run("INSERT INTO rounds (station) VALUES (?)", {station});
    scratch.run("UPDATE counter SET n = n + 1");
    const bool alone = !inside.foundAnother() && inside.leave();
    scratch.run("COMMIT");
    return alone ? Round::Alone : Round::Together;
}

void count(Tally& tally, Round round)
{
    switch (round) {
    case Round::Refused:
        ++tally.refused;
        break;
    case Round::Together:
        ++tally.together;
        [[fallthrough]];
    case Round::Alone:
        ++tally.taken;
        break;
    }
}

// Where locks are not kept, even the set-up collides with the other station's journal:
// each collision counts against the share, and the set-up is tried again.
std::int64_t prepare(const Scratch& scratch, const fs::path& marker, Tally& tally)
{
    constexpr int kAttempts = 50;
    for (int attempt = 1;; ++attempt) {
        try {
            return prepareOnce(scratch, marker);
        } catch (const std::runtime_error& e) {
            scratch.abandon();
            if (attempt == kAttempts)
                throw;
            tally.fail(e.what());
        }
    }
}

void exercise(Tally& tally, const Scratch& scratch, const fs::path& marker,
              const std::string& station, std::chrono::seconds duration)
{
    Pauses pauses;
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        try {
            count(tally, takeTurn(scratch, marker, station, pauses));
        } catch (const std::runtime_error& e) {
            // Where locks are not kept, the stations' journals collide: go on, and report it.
            scratch.abandon();
            tally.fail(e.what());
        }
        std::this_thread::sleep_for(pauses.between());
    }
}

// What the file says after the run, read in one transaction.
struct Totals
{
    std::int64_t counter = 0;
    std::int64_t rounds = 0;
    std::int64_t byOthers = 0;
    std::string damage; // empty while the file reads back whole
};

Totals totals(const Scratch& scratch, const std::string& station, std::int64_t before)
{
    Totals t;
    try {
        scratch.run("BEGIN");
        t.counter = scratch.count("SELECT n FROM counter");
        t.rounds = scratch.count("SELECT count(*) FROM rounds");
        t.byOthers = scratch.count("SELECT count(*) FROM rounds WHERE station <> ? AND rowid > ?",
                                   {station, before});
        if (const std::string check = scratch.run("PRAGMA quick_check"); check != "ok")
            t.damage = check;
        scratch.run("COMMIT");
    } catch (const std::runtime_error& e) {
        scratch.abandon();
        t.damage = e.what();
    }
    return t;
}

std::vector<std::string> faults(const Tally& tally, const Totals& t)
{
    std::vector<std::string> out;
    if (tally.together > 0)
        out.push_back("another station was inside the write lock at the same time " +
                      std::to_string(tally.together) + " times");
    if (tally.failed > 0)
        out.push_back(std::to_string(tally.failed) +
                      " saves failed, the first with: " + tally.firstFailure);
    if (t.counter != t.rounds)
        out.push_back("the shared counter says " + std::to_string(t.counter) + " where " +
                      std::to_string(t.rounds) + " saves were made, so saves were lost");
    if (!t.damage.empty())
        out.push_back("the scratch database does not read back whole: " + t.damage);
    return out;
}

LockcheckVerdict verdict(const Tally& tally, const Totals& t, std::ostream& out)
{
    out << "This station took the write lock " << tally.taken << " times and was refused it "
        << tally.refused << " times while another station held it; the other stations took it "
        << t.byOthers << " times meanwhile.\n";
    if (const std::vector<std::string> found = faults(tally, t); !found.empty()) {
        out << "LOCKING IS BROKEN on this share:";
        for (const std::string& fault : found)
            out << "\n  - " << fault;
        out << "\nDo not keep the database on this share until its locking is mended (mount "
               "options such as nobrl, nolock or local_lock=all turn locks off).\n";
        return kLockingBroken;
    }
    if (tally.refused == 0 || t.byOthers == 0) {
        out << "The other workstation was never seen, so nothing is proven: run vtrtool "
               "lockcheck on this file from two workstations at once.\n";
        return kOtherNeverSeen;
    }
    out << "locking works: a write lock taken on one station was seen by the other, and no "
           "two stations were ever inside it at once.\n";
    return kLockingWorks;
}

} // namespace

LockcheckVerdict lockcheck(const std::filesystem::path& databaseFile,
                           const LockcheckOptions& options, std::ostream& out)
{
    if (!fs::is_regular_file(databaseFile))
        throw std::runtime_error("The database file " + databaseFile.string() + " does not exist");
    const fs::path scratchFile = databaseFile.string() + ".lockcheck";
    const fs::path marker = databaseFile.string() + ".lockcheck-inside";
    const std::string station = stationName();
    const Scratch scratch(scratchFile, options.withoutLocks);
    Tally tally;
    const std::int64_t before = prepare(scratch, marker, tally);
    out << "Checking locking on " << scratchFile.string() << " as " << station << " for "
        << options.duration.count() << " seconds...\n"
        << std::flush;
    exercise(tally, scratch, marker, station, options.duration);
    return verdict(tally, totals(scratch, station, before), out);
}

} // namespace vtr::tools
