// Times eight desks saving new tracking records at once, each a process of its own with its own
// connection to one copy of the demo database, through the routine the tracking window's Save
// runs: in one write transaction, the next record number from the counter, the window's fields
// and the source's number written, the record's history entry and the row inserted. The floor is
// the same eight processes running the same writes as plain statements. The figure is the time
// per save over all desks, from the first desk starting to the last one done: its inverse is the
// saves per second. Goal: the server at least three times the file's saves per second.
#include "client/listfield.h"
#include "client/trackingfields.h"
#include "client/trackingrecord.h"

#include "common/history.h"
#include "common/program.h"
#include "db/recordset.h"

#include "support/benchtable.h"
#include "support/demodatabase.h"
#include "support/plaindatabase.h"
#include "support/scriptedplatform.h"
#include "support/stations.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vtr;

namespace {

constexpr int kDesks = 8;
constexpr int kSavesEach = 40;

using Clock = std::chrono::steady_clock;

// What a desk reports once done: its first save's start and its last one's end, on the clock
// every process shares, and its peak memory.
struct DeskRun
{
    Clock::time_point started;
    Clock::time_point finished;
    double peakMb;
};

// Saves one new record, numbered `index` of the desk's own.
using Save = std::function<void(int index)>;
// Made in each desk's process after it starts, so that no connection crosses a fork.
using Desk = std::function<Save(int desk)>;

// A pipe whose two ends close with it.
class Pipe
{
public:
    Pipe()
    {
        if (pipe(ends_) != 0)
            throw std::runtime_error("Cannot make a pipe");
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }

    int read() const { return ends_[0]; }
    int write() const { return ends_[1]; }
    void closeRead() { closeEnd(ends_[0]); }
    void closeWrite() { closeEnd(ends_[1]); }

private:
    static void closeEnd(int& end)
    {
        if (end >= 0)
            close(end);
        end = -1;
    }

    int ends_[2] = {-1, -1};
};

// One desk's process: it sets up, says it is ready, waits for the start (the parent closing
// `start`), saves, and reports its run.
[[noreturn]] void runDesk(const Desk& desk, int number, Pipe& ready, Pipe& start, Pipe& report)
{
    start.closeWrite();
    try {
        const Save save = desk(number);
        const char byte = 'r';
        if (::write(ready.write(), &byte, 1) != 1)
            _exit(1);
        char ignored = 0;
        while (::read(start.read(), &ignored, 1) > 0) {
        }
        DeskRun run{Clock::now(), {}, 0};
        for (int i = 1; i <= kSavesEach; ++i)
            test::retryWhileBusy([&] { save(i); });
        run.finished = Clock::now();
        run.peakMb = bench::peakMb();
        _exit(::write(report.write(), &run, sizeof run) == sizeof run ? 0 : 1);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "desk %d failed: %s\n", number, error.what());
        _exit(1);
    }
}

// Runs kDesks desks at once and gives the time per save over all of them.
bench::Timing desksSaving(const Desk& desk)
{
    Pipe ready;
    Pipe start;
    Pipe report;
    std::fflush(stdout);
    std::vector<pid_t> children;
    for (int number = 1; number <= kDesks; ++number) {
        const pid_t pid = fork();
        if (pid < 0)
            throw std::runtime_error("Cannot start a desk");
        if (pid == 0)
            runDesk(desk, number, ready, start, report);
        children.push_back(pid);
    }
    ready.closeWrite();
    report.closeWrite();
    int readied = 0;
    char byte = 0;
    while (readied < kDesks && ::read(ready.read(), &byte, 1) == 1)
        ++readied;
    start.closeWrite();
    int failed = 0;
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        failed += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
    std::vector<DeskRun> runs(kDesks);
    const ssize_t wanted = static_cast<ssize_t>(sizeof(DeskRun) * runs.size());
    if (failed > 0 || readied < kDesks || ::read(report.read(), runs.data(), wanted) != wanted)
        throw std::runtime_error(std::to_string(failed) + " of the desks failed");
    const auto first = std::min_element(runs.begin(), runs.end(),
                                        [](auto& a, auto& b) { return a.started < b.started; });
    const auto last = std::max_element(runs.begin(), runs.end(),
                                       [](auto& a, auto& b) { return a.finished < b.finished; });
    const double peak = std::max_element(runs.begin(), runs.end(), [](auto& a, auto& b) {
                            return a.peakMb < b.peakMb;
                        })->peakMb;
    const double ms =
        std::chrono::duration<double, std::milli>(last->finished - first->started).count();
    return {ms / (kDesks * kSavesEach), peak};
}

// Who saves, and what each new record holds: the first entry of each list Save requires, blank
// in the others, the first source, no dates.
struct Desks
{
    std::string user;
    std::string source;
    std::array<std::string, 11> lists;
};

Desks desksOn(const bench::DemoDatabase& database)
{
    const db::Connection c = database.open(db::OpenMode::ReadOnly);
    Desks desks{
        database.user(), c.scalar("SELECT name FROM source ORDER BY source_id").toText(), {}};
    for (std::size_t list : {0, 1, 2, 3, 4, 8})
        desks.lists[list] = c.scalar(client::cmbboxdefs()[list].query).toText();
    return desks;
}

// The window's desk: its program on the database, the window's rows open, and what its boxes
// hold for a new record (the first entry of each list Save requires, the first source, no dates).
class WindowDesk
{
public:
    WindowDesk(const bench::DemoDatabase& database, const Desks& desks, int number)
        : desktop_(QString::fromStdString(database.folder().string())),
          program_(common::clientIdentity(), desktop_.platform()), number_(number)
    {
        desktop_.computerName = QStringLiteral("DESK-%1").arg(number);
        program_.dbconn = database.open();
        program_.currentuser = QString::fromStdString(desks.user);
        rows_ = db::Recordset::open(program_.dbconn, "SELECT * FROM tracking ORDER BY tracking_ID");
        for (std::size_t list = 0; list < desks.lists.size(); ++list)
            entry_.lists[list] = QString::fromStdString(desks.lists[list]);
        entry_.dates.fill(client::kEmptyDate);
        entry_.source = QString::fromStdString(desks.source);
    }

    void save(int index)
    {
        if (rows_->editMode() != db::Recordset::EditMode::Adding) {
            rows_->addNew();
            rows_->setField("reference", reference(index));
            rows_->setField("noofimages", 1);
        }
        common::updatewithhistory(program_, *rows_, [&](db::Recordset& rs) {
            client::writefields(rs, program_.dbconn, entry_, false);
        });
    }

    std::string reference(int index) const
    {
        return "Desk " + std::to_string(number_) + "/" + std::to_string(index);
    }

private:
    test::ScriptedPlatform desktop_;
    common::Program program_;
    int number_;
    std::optional<db::Recordset> rows_;
    client::Entry entry_;
};

// The same writes as plain statements: the counter, the source's number, the row and its history.
class PlainDesk
{
public:
    PlainDesk(const bench::DemoDatabase& database, const Desks& desks, int number)
        : plain_(database), desks_(desks), number_(number),
          count_(plain_.prepare("UPDATE sysinfo SET nextitem = nextitem + 1")),
          next_(plain_.prepare("SELECT nextitem FROM sysinfo")),
          source_(plain_.prepare("SELECT source_id FROM source WHERE name = $1")),
          insert_(plain_.prepare(insertion())),
          history_(plain_.prepare(
              "INSERT INTO history (tablename, keyvalue, columnname, oldvalue, newvalue, login, "
              "workstation, changed) VALUES ('tracking', $1, '', '', 'created', $2, $3, $4)"))
    {
    }

    void save(int index)
    {
        plain_.begin();
        count_.run();
        const std::int64_t id = next_.integer();
        const std::int64_t source = source_.integer({desks_.source});
        db::Params values{id, "Plain " + std::to_string(number_) + "/" + std::to_string(index),
                          source};
        values.insert(values.end(), desks_.lists.begin(), desks_.lists.end());
        insert_.run(values);
        history_.run({std::to_string(id), desks_.user, "DESK-" + std::to_string(number_),
                      "2026-12-14 09:14:00"});
        plain_.commit();
    }

private:
    // The columns the window's Save writes to a new record.
    static std::string insertion()
    {
        std::string columns = "tracking_id, reference, noofimages, source_id, complete, "
                              "recstatus, recuser, hasnotes";
        std::string values = "$1, $2, 1, $3, 0, 0, '', '0'";
        int parameter = 3;
        for (const client::ListDef& list : client::cmbboxdefs()) {
            columns += ", " + db::quoteName(list.column);
            values += ", $" + std::to_string(++parameter);
        }
        return "INSERT INTO tracking (" + columns + ") VALUES (" + values + ")";
    }

    bench::PlainDatabase plain_;
    Desks desks_;
    int number_;
    bench::PlainStatement count_;
    bench::PlainStatement next_;
    bench::PlainStatement source_;
    bench::PlainStatement insert_;
    bench::PlainStatement history_;
};

template <typename Kind> Desk deskOf(const bench::DemoDatabase& database, const Desks& desks)
{
    return [&database, desks](int number) -> Save {
        auto desk = std::make_shared<Kind>(database, desks, number);
        return [desk](int index) { desk->save(index); };
    };
}

} // namespace

int main()
{
    const bench::DemoDatabase database;
    const Desks desks = desksOn(database);
    const long long before = database.records();

    const bench::Timing plain = desksSaving(deskOf<PlainDesk>(database, desks));
    const bench::Timing ours = desksSaving(deskOf<WindowDesk>(database, desks));

    const long long saved = database.records() - before;
    std::printf("%d desks saving %d new records each at once on %lld records; %lld saved\n", kDesks,
                kSavesEach, before, saved);
    std::printf("saves per second: %.1f (floor %.1f)\n", 1000.0 / ours.medianMs,
                1000.0 / plain.medianMs);
    bench::heading("tracking save");
    bench::row("8 desks saving at once: ms per save, all desks", ours, plain.medianMs,
               "server >= 3x the file's saves/s");
    return saved == 2LL * kDesks * kSavesEach ? 0 : 1;
}
