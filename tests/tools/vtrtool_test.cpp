/*
 * Drives the vtrtool command line against file databases made in temporary folders, checking what
 * it prints, its exit status and the files it leaves. Short commands go through vtrtool(), which
 * pipes scripted answers in through printf. Tests that must act while the tool is working start it
 * with Background instead. Background spawns the tool directly and kills it hard when asked or
 * when it goes out of scope. Helpers read back the start-of-day CSV, the work list's record
 * column, table digests and schema versions, so each test can compare the database before and
 * after a run.
 */
#include "db/compact.h"
#include "db/connection.h"
#include "rows.h"
#include "schema/tables.h"
#include "support/command.h"
#include "support/files.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

using namespace vtr;

namespace {

using ToolRun = test::CommandRun;
using test::runCommand;

// Runs vtrtool with the test key; `input` answers its questions.
ToolRun vtrtool(const std::string& arguments, const std::string& input = "")
{
    // input becomes printf's format string, so tests pass escapes such as \n for printf to turn
    // into newlines, one answer per line.
    return runCommand("printf '" + input + "' | VTR_DB_KEY='" + test::kTestKey + "' " VTRTOOL " " +
                      arguments);
}

} // namespace

TEST(Vtrtool, CheckTellsEachBadFileApart)
{
    const test::TempDatabase database;
    const test::TempDir dir;
    // A zero-byte file and a 3000-byte file of text are the two bad files that must be told apart
    // from a missing one and from a folder.
    std::ofstream(dir.path() / "empty.mdb").close();
    std::ofstream(dir.path() / "text.mdb") << std::string(3000, 't');

    // A sound database prints ok and nothing else.
    EXPECT_EQ(vtrtool("check " + database.file().string()).output, "ok\n");

    struct Case
    {
        std::string file;
        std::string says;
    };
    // Each case pairs a path with a phrase its refusal must contain; none.mdb is never made, and
    // the last case is the folder itself.
    const Case cases[] = {
        {(dir.path() / "empty.mdb").string(), "is empty"},
        {(dir.path() / "text.mdb").string(), "not a database, or it was made with another key"},
        {(dir.path() / "none.mdb").string(), "does not exist"},
        {dir.path().string(), "is not a database file"},
    };
    for (const Case& c : cases) {
        const ToolRun run = vtrtool("check " + c.file);
        // Only a non-zero status is required here, not a particular one.
        EXPECT_NE(run.status, 0) << c.file;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

TEST(Vtrtool, CreateWritesTheDefaultsWithAHashedPassword)
{
    const test::TempDir dir;
    std::ofstream(dir.path() / "pw") << "Secret\n";
    const ToolRun run = vtrtool("create " + dir.path().string() + " --admin-password-file " +
                                (dir.path() / "pw").string());
    ASSERT_EQ(run.status, 0) << run.output;
    // Given a folder, create makes VTR.mdb in it and prints the file's path.
    EXPECT_EQ(run.output, (dir.path() / "VTR.mdb").string() + "\n");
    const db::Connection c = db::Connection::open(dir.path() / "VTR.mdb", test::kTestKey);
    EXPECT_EQ(c.scalar("SELECT nextitem FROM sysinfo").toInt(), 10000);
    EXPECT_TRUE(c.scalar("SELECT password FROM sysinfo").toText().starts_with("$argon2id$"));
}

TEST(Vtrtool, UnlockListsTheMarksAndReleasesThoseConfirmed)
{
    const test::TempDatabase database;
    {
        db::Connection c = database.open();
        // The first account is logged in at PC-7 and also holds record 10001 (recstatus 1, recuser
        // ann); the second has status 2 and no workstation.
        c.execute("INSERT INTO userinfo VALUES ('A', 'B', 'ann', 'h', 1, 'PC-7')");
        c.execute("INSERT INTO userinfo VALUES ('C', 'D', 'bob', 'h', 2, '')");
        c.execute("INSERT INTO tracking (tracking_id, designer, user, publication, noofimages, "
                  "source_id, status, complete, editor, recuser, recstatus) VALUES "
                  "(10001, 'd', 'ann', 'p', 1, 1, 's', 0, 'e', 'ann', 1)");
    }
    // Two answers, n then y: one mark offered is declined and the other released, giving 1 of 2
    // released.
    const ToolRun run = vtrtool("unlock " + database.file().string(), "n\\ny\\n");
    EXPECT_NE(run.output.find("account ann logged in at PC-7"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("record 10001 locked by ann"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 of 2 released"), std::string::npos) << run.output;

    const db::Connection c = database.open();
    // The login mark is unchanged while the record lock is cleared, so the declined mark was the
    // login and the released one the lock.
    EXPECT_EQ(c.scalar("SELECT status || workstation FROM userinfo WHERE login = 'ann'").toText(),
              "1PC-7");
    EXPECT_EQ(c.scalar("SELECT recstatus || '[' || recuser || ']' FROM tracking").toText(), "0[]");
    EXPECT_EQ(c.scalar("SELECT status FROM userinfo WHERE login = 'bob'").toInt(), 2);
}

TEST(Vtrtool, HistoryPrintsOneKeysEntriesNewestFirstAndPrunesWhenAsked)
{
    const test::TempDatabase database;
    {
        db::Connection c = database.open();
        // Inserts one history row by the same login and workstation; passing {} gives a default
        // db::Value as the old value, used for rows with no earlier value.
        const auto entry = [&c](const char* key, const char* column, const db::Value& oldValue,
                                const char* newValue, const char* when) {
            c.execute("INSERT INTO history (tablename, keyvalue, columnname, oldvalue, newvalue, "
                      "login, workstation, changed) VALUES ('tracking', ?, ?, ?, ?, 'ann', "
                      "'WS-12', ?)",
                      {key, column, oldValue, newValue, when});
        };
        // Four entries: a creation of 10001 before the --since bound, two changes to 10001 at the
        // same moment after it, and a creation of 10002.
        entry("10001", "", {}, "created", "2025-03-01 09:00:00");
        entry("10001", "fee1", "1250000", "12345000", "2026-12-14 09:14:00");
        entry("10001", "returndate", {}, "2027-01-05 00:00:00", "2026-12-14 09:14:00");
        entry("10002", "", {}, "created", "2026-12-14 10:00:00");
    }
    const std::string file = database.file().string();
    const ToolRun one = vtrtool("history " + file + " --record 10001 --since 2026-01-01");
    // Only 10001's two changes after --since are printed, returndate before fee1, with stored
    // values formatted: the date as day/month/year and the fees as pounds, 1250000 as £125.00 and
    // 12345000 as £1,234.50, a scale of 10000 to the pound.
    EXPECT_EQ(one.output,
              "changed (UTC)\ttable\tkey\tlogin\tworkstation\tfield\told value\tnew value\n"
              "2026-12-14 09:14:00\ttracking\t10001\tann\tWS-12\treturndate\t\t05/01/2027\n"
              "2026-12-14 09:14:00\ttracking\t10001\tann\tWS-12\tfee1\t£125.00\t£1,234.50\n");

    // Answering n to the prune question leaves every entry; only the one entry before the bound is
    // counted.
    const ToolRun refused = vtrtool("history " + file + " --prune-before 2026-01-01", "n\\n");
    EXPECT_NE(refused.output.find("1 history entries were written before 2026-01-01"),
              std::string::npos)
        << refused.output;
    EXPECT_NE(refused.output.find("Nothing removed"), std::string::npos) << refused.output;
    // --yes skips the question; of four entries only the first creation is before this bound, so
    // three remain.
    const ToolRun pruned = vtrtool("history " + file + " --prune-before 2026-12-14 --yes");
    EXPECT_NE(pruned.output.find("1 removed"), std::string::npos) << pruned.output;
    EXPECT_EQ(database.open().scalar("SELECT count(*) FROM history").toInt(), 3);

    // After the file is rolled back to version 1, history must fail rather than print.
    test::toVersionOne(database.file());
    const ToolRun older = vtrtool("history " + file);
    EXPECT_NE(older.status, 0);
}

TEST(Vtrtool, CompactRefusesWhileAnyoneIsLoggedIn)
{
    const test::TempDatabase database;
    // A status of 1 makes compact refuse; once every status is 0 it goes ahead.
    database.open().execute("INSERT INTO userinfo VALUES ('A', 'B', 'ann', 'h', 1, 'PC-7')");
    ToolRun run = vtrtool("compact " + database.file().string());
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("there are still people logged in"), std::string::npos);

    database.open().execute("UPDATE userinfo SET status = 0");
    run = vtrtool("compact " + database.file().string());
    EXPECT_EQ(run.status, 0) << run.output;
    // No VTRcomp.mdb is left in the folder, and the row survives.
    EXPECT_FALSE(std::filesystem::exists(database.folder() / "VTRcomp.mdb"));
    EXPECT_EQ(database.open().scalar("SELECT login FROM userinfo").toText(), "ann");
}

// The file is compacted under whatever name it has, and no other file is touched: not one
// that an earlier scheme's copy path would have named, nor one in a folder whose name holds
// "VTR.mdb".
TEST(Vtrtool, CompactKeepsAFileOfAnyNameAndTouchesNoOtherFile)
{
    const test::TempDatabase made;
    {
        db::Connection c = made.open();
        db::Transaction transaction(c);
        // Text comparison keeps every name up to 'Designer 2': Designer 0, 1, 10 to 19, 100 to 199
        // and 2 itself, 1+1+10+100+1 = 113 of the 300.
        for (int i = 0; i < 300; ++i)
            c.execute("INSERT INTO designer VALUES (?)", {"Designer " + std::to_string(i)});
        c.execute("DELETE FROM designer WHERE designer > 'Designer 2'");
        transaction.commit();
    }
    // Files a compact might collide with, each holding its own text, which must survive unchanged.
    const std::string others[] = {"VTRcomp.mdb", "backupcomp.mdb", "VTRcomp.mdb.d/VTRcomp.mdb"};
    // Names that differ in case and extension, and one inside a folder named VTR.mdb.d, so nothing
    // may rely on the file being called VTR.mdb.
    for (const std::string name :
         {"backup.mdb", "vtr.mdb", "VTR.MDB", "desk.db", "VTR.mdb.d/VTR.mdb", "VTR.mdb"}) {
        const test::TempDir dir;
        const auto file = dir.path() / name;
        std::filesystem::create_directories(file.parent_path());
        // The VTRcomp.mdb.d folder is made for the nested neighbour file even when the database
        // itself is not nested.
        std::filesystem::create_directories(dir.path() / "VTRcomp.mdb.d");
        std::filesystem::copy_file(made.file(), file);
        for (const std::string& other : others)
            std::ofstream(dir.path() / other) << "someone else's " << other;

        const ToolRun run = vtrtool("compact " + file.string());
        EXPECT_EQ(run.status, 0) << name << ": " << run.output;
        ASSERT_TRUE(std::filesystem::exists(file)) << name;
        // The compacted file must be strictly smaller than the uncompacted one it was copied from.
        EXPECT_LT(std::filesystem::file_size(file), std::filesystem::file_size(made.file()));
        const db::Connection c = db::Connection::open(file, test::kTestKey);
        EXPECT_EQ(c.scalar("SELECT count(*) FROM designer").toInt(), 113) << name;
        for (const std::string& other : others) {
            std::ifstream in(dir.path() / other);
            std::string text;
            std::getline(in, text);
            EXPECT_EQ(text, "someone else's " + other) << name;
        }
    }
}

namespace {

namespace fs = std::filesystem;

// vtrtool running in the background with the test key, for tests that act while it works.
class Background
{
public:
    explicit Background(std::vector<std::string> arguments)
    {
        // environ is handed to the child, so the key is set in this process only around the spawn
        // and removed right after.
        setenv("VTR_DB_KEY", test::kTestKey.c_str(), 1);
        arguments.insert(arguments.begin(), VTRTOOL);
        // argv points into the strings of arguments, which outlive the posix_spawn call; the list
        // ends with the null pointer exec-style calls need.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Only stdout goes to /dev/null; stderr stays with the test.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid_, VTRTOOL, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        unsetenv("VTR_DB_KEY");
        if (rc != 0)
            throw std::runtime_error("cannot start " VTRTOOL);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    ~Background()
    {
        // A background run still going when the test ends is killed and reaped, so no child
        // outlives it.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The exit status, or -1 when a signal ended it.
    int wait()
    {
        int status = 0;
        // Clearing pid_ before waiting keeps the destructor from signalling a pid that may since
        // have been reused.
        waitpid(std::exchange(pid_, 0), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // SIGKILL cannot be caught, so the tool gets no chance to clean up, and wait() then reports
    // -1.
    void killHard() { ::kill(pid_, SIGKILL); }

private:
    pid_t pid_ = 0;
};

// Waits until a file in `folder` has content: the demo is under way.
void waitForContent(const fs::path& folder)
{
    // 6000 tries 10 ms apart: about a minute before giving up.
    for (int tries = 0; tries < 6000; ++tries) {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.file_size() > 0)
                return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // FAIL() returns from this function only, so the caller carries on after it.
    FAIL() << "vtrtool demo made nothing in " << folder;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

constexpr auto kOthersAll = fs::perms::others_all;

} // namespace

TEST(Build, WritesTheKeyFileForItsOwnerOnly)
{
    // The key file the build places beside vtrtool must be readable and writable by its owner
    // alone.
    EXPECT_EQ(fs::status(fs::path(VTRTOOL).parent_path() / "vtrdb.key").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Vtrtool, CheckWarnsOfAKeyFileOrDatabaseReadableByEveryone)
{
    const test::TempDatabase database;
    const test::TempDir install;
    // With VTR_DB_KEY removed by env -u, the copied vtrtool can only have the key from the
    // vtrdb.key beside it.
    fs::copy_file(VTRTOOL, install.path() / "vtrtool");
    const fs::path key = install.path() / "vtrdb.key";
    std::ofstream(key) << test::kTestKey << '\n';
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
    const std::string command = "env -u VTR_DB_KEY " + (install.path() / "vtrtool").string() +
                                " check " + database.file().string();
    EXPECT_EQ(runCommand(command).output, "ok\n");

    struct Case
    {
        fs::path file;
        std::string says;
    };
    const Case cases[] = {{key, "the database key file " + key.string()},
                          {database.file(), "the database " + database.file().string()}};
    for (const Case& c : cases) {
        // Each file in turn gets others-read added, which must raise a warning naming it while
        // check still ends with ok; the bit is removed before the next case.
        fs::permissions(c.file, fs::perms::others_read, fs::perm_options::add);
        const ToolRun checked = runCommand(command);
        EXPECT_EQ(checked.status, 0) << checked.output;
        EXPECT_NE(checked.output.find("ok\n"), std::string::npos) << checked.output;
        EXPECT_NE(checked.output.find(c.says + " is readable by everyone"), std::string::npos)
            << checked.output;
        fs::permissions(c.file, fs::perms::others_read, fs::perm_options::remove);
    }
}

// A demo killed outright leaves no VTR.mdb, and what it did leave does not stop the next run.
TEST(Vtrtool, DemoKilledMidRunLeavesNoDatabase)
{
    const test::TempDir dir;
    // 200000 records keep the demo working long enough to be killed mid-run.
    Background demo({"demo", dir.path().string(), "--records", "200000"});
    waitForContent(dir.path());
    demo.killHard();
    // A SIGKILL ends it by signal, which wait() reports as -1.
    EXPECT_EQ(demo.wait(), -1);
    EXPECT_FALSE(fs::exists(dir.path() / "VTR.mdb"));

    // A second, small demo in the same folder must succeed and give a file that checks ok and is
    // closed to others.
    const ToolRun again = vtrtool("demo " + dir.path().string() + " --records 20");
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(vtrtool("check " + (dir.path() / "VTR.mdb").string()).output, "ok\n");
    // Masking with others_all keeps only the rights of everyone else, none of which may be set.
    EXPECT_EQ(fs::status(dir.path() / "VTR.mdb").permissions() & kOthersAll, fs::perms::none);
}

// A VTR.mdb that appears while the demo is built may be the desk's: it stays as it is, and the
// failed run takes its own file away.
TEST(Vtrtool, DemoNeverReplacesAFileThatAppearsMeanwhile)
{
    const test::TempDir dir;
    Background demo({"demo", dir.path().string(), "--records", "20000"});
    waitForContent(dir.path());
    // This file is written once the demo has started, and the demo must then fail with status 1
    // rather than replace it.
    std::ofstream(dir.path() / "VTR.mdb") << "the desk's data";
    EXPECT_EQ(demo.wait(), 1);
    std::ifstream kept(dir.path() / "VTR.mdb");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the desk's data");
    // Only VTR.mdb remains, so the demo removed the file waitForContent saw it making.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"VTR.mdb"});
}

// A command line that cannot be run as given is refused with status 2, naming the argument at
// fault, before anything is opened or made; --help answers for every command.
TEST(Vtrtool, RefusesWhatItDoesNotKnowAndSaysWhichArgument)
{
    const test::TempDir dir;
    const std::string folder = dir.path().string();
    struct Case
    {
        std::string arguments;
        std::string says;
    };
    // Each case needs a fragment of its message; every case must also print the usage line and
    // exit with 2.
    const Case cases[] = {
        {"demo " + folder + " --records abc",
         "--records needs a whole number above 0, not \"abc\""},
        {"demo " + folder + " --records 12x", "not \"12x\""},
        {"demo " + folder + " --records 0", "not \"0\""},
        {"lockcheck " + folder + "/VTR.mdb --seconds", "--seconds needs a value"},
        {"compact " + folder + "/VTR.mdb --force", "unknown option --force"},
        {"create " + folder + " --admin-password-file", "--admin-password-file needs a value"},
        {"check " + folder + "/VTR.mdb extra", "unexpected extra"},
        {"check", "check takes FILE, not fewer"},
        {"report " + folder + "/VTR.mdb pubhist.rpt", "report needs --pdf OUT"},
        {"startofday " + folder + "/VTR.mdb --csv " + folder + "/s.csv",
         "startofday needs --pdf OUT"},
        {"startofday " + folder + "/VTR.mdb --pdf", "--pdf needs a value"},
        {"startofday " + folder + "/VTR.mdb --pdf " + folder + "/s.pdf --csv",
         "--csv needs a value"},
        {"startofday " + folder + "/VTR.mdb --pdf " + folder + "/s.pdf --xls " + folder + "/s",
         "unknown option --xls"},
        {"worklist " + folder + "/VTR.mdb --due-within", "--due-within needs a value"},
        {"worklist " + folder + "/VTR.mdb --removal-within -3", "not \"-3\""},
        {"worklist " + folder + "/VTR.mdb --due-within 7d", "not \"7d\""},
        {"worklist " + folder + "/VTR.mdb --overdue yes", "unexpected yes"},
        {"worklist " + folder + "/VTR.mdb --late", "unknown option --late"},
        {"worklist " + folder + "/VTR.mdb --text", "--text needs a value"},
        {"worklist " + folder + "/VTR.mdb --csv", "--csv needs a value"},
        {"frobnicate", "unknown command frobnicate"},
        {"", "no command"},
    };
    for (const Case& c : cases) {
        const ToolRun run = vtrtool(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("usage: vtrtool "), std::string::npos) << run.output;
    }
    // No case may have created anything in the folder, though several name files in it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    const ToolRun help = vtrtool("--help");
    EXPECT_EQ(help.status, 0);
    // Each command must appear in the general help as "vtrtool NAME " and answer its own --help
    // with its usage.
    for (const std::string command : {"create", "demo", "check", "unlock", "compact", "report",
                                      "startofday", "worklist", "lockcheck"}) {
        EXPECT_NE(help.output.find("vtrtool " + command + " "), std::string::npos) << command;
        const ToolRun one = vtrtool(command + " --help");
        EXPECT_EQ(one.status, 0) << command;
        EXPECT_TRUE(one.output.starts_with("usage: vtrtool " + command)) << one.output;
    }
}

namespace {

// Today's sheet of `database` into `folder`, as a scheduled job runs it.
ToolRun startOfDay(const fs::path& database, const fs::path& folder)
{
    // Both sheets are asked for; the CSV is what the tests read back.
    return vtrtool("startofday " + database.string() + " --pdf " + (folder / "sod.pdf").string() +
                   " --csv " + (folder / "sod.csv").string());
}

// The lines of the sheet's CSV that list `record`.
std::vector<std::string> linesListing(const fs::path& csv, int record)
{
    std::istringstream in(test::readBytes(csv));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.find("," + std::to_string(record) + ",") != std::string::npos)
            lines.push_back(line.substr(0, line.find(',')));
    return lines;
}

} // namespace

// The command runs the client's own collection (tested with the client): what it adds is the
// sheet on disk, whole, with today's rows under their headings and the desk's file mode.
TEST(Vtrtool, StartOfDayWritesTodaysSheet)
{
    const test::TempDatabase database;
    {
        db::Connection c = database.open();
        test::insertTracking(c, 10001, {{"imagesdue", test::storedDay(0)}});
        test::insertTracking(c, 10002, {{"imagesdue", test::storedDay(-1)}});
        test::insertTracking(
            c, 10003, {{"roughsdue", test::storedDay(0)}, {"returndate", test::storedDay(0)}});
        // 10002 has a sodrpt row with grouping 5 before the run; the check below expects it gone
        // and the run's own rows in its place.
        c.execute("INSERT INTO sodrpt (tracking_id, grouping) VALUES (10002, 5)");
    }
    const test::TempDir out;
    const ToolRun run = startOfDay(database.file(), out.path());
    ASSERT_EQ(run.status, 0) << run.output;

    const fs::path csv = out.path() / "sod.csv";
    EXPECT_EQ(linesListing(csv, 10001), std::vector<std::string>{"Images Due (1)"});
    EXPECT_EQ(linesListing(csv, 10003), (std::vector<std::string>{"Roughs Due (1)", "Return (1)"}));
    EXPECT_TRUE(linesListing(csv, 10002).empty());
    EXPECT_TRUE(test::readBytes(out.path() / "sod.pdf").starts_with("%PDF-"));
    // group_concat over the rows in sod_id order gives record:grouping pairs: 10003 has two rows
    // and 10001 one, and the earlier 10002:5 row is gone.
    EXPECT_EQ(database.open()
                  .scalar("SELECT group_concat(tracking_id || ':' || grouping) FROM "
                          "(SELECT * FROM sodrpt ORDER BY sod_id)")
                  .toText(),
              "10003:1,10001:3,10003:4");
    // Only the two sheets may be left in the folder, with no working files beside them.
    EXPECT_EQ((std::vector<std::string>{"sod.csv", "sod.pdf"}), [&] {
        auto names = namesIn(out.path());
        std::sort(names.begin(), names.end());
        return names;
    }());
    for (const char* name : {"sod.csv", "sod.pdf"})
        EXPECT_EQ(fs::status(out.path() / name).permissions() & kOthersAll, fs::perms::none);
}

namespace {

// The records a work list run prints, by their first column, under the heading line.
std::vector<std::string> recordsListed(const ToolRun& run)
{
    std::istringstream in(run.output);
    std::vector<std::string> records;
    std::string line;
    std::getline(in, line);
    // A run without the heading line is recorded as a failure here, though the lines after it are
    // still collected.
    EXPECT_TRUE(line.starts_with("Record  Reference")) << run.output;
    while (std::getline(in, line))
        records.push_back(line.substr(0, line.find(' ')));
    return records;
}

} // namespace

// The library's rules are tested with it; the command adds its options, combined with AND, and
// the rows as the window shows them, in a table or in CSV.
TEST(Vtrtool, WorkListPrintsTheRowsOfItsFilter)
{
    const test::TempDatabase database;
    {
        db::Connection c = database.open();
        test::insertTracking(c, 10001, {{"roughsdue", test::storedDay(-3)}});
        test::insertTracking(c, 10002, {{"imagesdue", test::storedDay(2)}});
        test::insertTracking(c, 10003,
                             {{"artworkdue", test::storedDay(-1)}, {"reference", "Élan 50%"}});
        test::insertTracking(c, 10004, {{"imageremovaldate", test::storedDay(10)}});
        test::insertTracking(c, 10005, {{"returndate", test::storedDay(6)}});
    }
    const std::string file = database.file().string();
    struct Case
    {
        std::string options;
        std::vector<std::string> records;
    };
    // A window of N days includes day N: the removal at 10 is listed for 10 but not for 9, and the
    // return at 6 joins the due list only at 6. --text 50_ finds nothing, so _ matches only
    // itself, while 'elan 50%' matches 'Élan 50%' regardless of case and accent.
    const Case cases[] = {
        {"", {"10001", "10002", "10003", "10004", "10005"}},
        {"--overdue", {"10001", "10003"}},
        {"--due-within 2", {"10002"}},
        {"--due-within 6", {"10002", "10005"}},
        {"--removal-within 10", {"10004"}},
        {"--removal-within 9", {}},
        {"--text 'elan 50%'", {"10003"}},
        {"--text 50_", {}},
        {"--overdue --text elan", {"10003"}},
        {"--overdue --due-within 6", {}},
    };
    for (const Case& c : cases) {
        const ToolRun run = vtrtool("worklist " + file + " " + c.options);
        ASSERT_EQ(run.status, 0) << c.options << ": " << run.output;
        EXPECT_EQ(recordsListed(run), c.records) << c.options;
    }
    const ToolRun overdue = vtrtool("worklist " + file + " --overdue");
    // The overdue 10001 line shows its due day, (Roughs) as the kind, 3 days late and No for
    // complete.
    EXPECT_TRUE(std::regex_search(
        overdue.output,
        std::regex("\n10001 .*" + test::shownDay(-3).toStdString() + R"( \(Roughs\) +3 +No\n)")))
        << overdue.output;

    const test::TempDir out;
    const fs::path csv = out.path() / "late.csv";
    const ToolRun run = vtrtool("worklist " + file + " --overdue --csv " + csv.string());
    ASSERT_EQ(run.status, 0) << run.output;
    // With --csv the table goes to the file and stdout holds only its path.
    EXPECT_EQ(run.output, csv.string() + "\n");
    const std::string written = test::readBytes(csv);
    EXPECT_NE(written.find("Record,Reference,Publication,Designer,Editor,Desk user,Source,Status,"
                           "Next due,Days late,Removal date,Complete"),
              std::string::npos)
        << written;
    // The non-ASCII reference and its percent sign are written as they are.
    EXPECT_NE(written.find("10003,Élan 50%"), std::string::npos) << written;
    EXPECT_EQ(namesIn(out.path()), std::vector<std::string>{"late.csv"});
}

// The demo's views are worth opening: a few late, some due this week, some to be removed soon.
TEST(Vtrtool, DemoHasOverdueDueAndExpiringWork)
{
    const test::TempDir dir;
    ASSERT_EQ(vtrtool("demo " + dir.path().string() + " --records 400").status, 0);
    const std::string file = (dir.path() / "VTR.mdb").string();
    const auto listed = [&](const std::string& options) {
        const ToolRun run = vtrtool("worklist " + file + " " + options);
        EXPECT_EQ(run.status, 0) << run.output;
        return recordsListed(run).size();
    };
    const std::size_t overdue = listed("--overdue");
    // Only ranges are checked, so any demo data inside them passes.
    EXPECT_GE(overdue, 5u);
    EXPECT_LE(overdue, 40u);
    EXPECT_GE(listed("--due-within 6"), 20u);
    EXPECT_GE(listed("--removal-within 30"), 2u);
}

// A failed run says why on stderr and leaves the sheets the last good run left, whole, with
// nothing beside them.
TEST(Vtrtool, StartOfDayThatFailsLeavesTheLastSheetsAsTheyWere)
{
    const test::TempDatabase database;
    const test::TempDir install;
    fs::copy_file(VTRTOOL, install.path() / "vtrtool");
    // The install folder's VTR.mdb is text, so the first case fails on opening.
    std::ofstream(install.path() / "VTR.mdb") << std::string(3000, 't');
    struct Case
    {
        std::string name;
        std::string command;
        std::string says;
    };
    const test::TempDir out;
    const std::string sheets = " --pdf " + (out.path() / "sod.pdf").string() + " --csv ";
    const std::string csv = (out.path() / "sod.csv").string();
    // Three ways to fail: a file that is not a database, a vtrtool copy run from a folder with no
    // sod.rpt, and a CSV path in a folder that does not exist.
    const Case cases[] = {
        {"not a database",
         std::string(VTRTOOL " startofday ") + (install.path() / "VTR.mdb").string() + sheets + csv,
         "not a database, or it was made with another key"},
        {"no report definition",
         (install.path() / "vtrtool").string() + " startofday " + database.file().string() +
             sheets + csv,
         "sod.rpt"},
        {"unwritable output",
         std::string(VTRTOOL " startofday ") + database.file().string() + sheets +
             (out.path() / "gone" / "sod.csv").string(),
         "Cannot write " + (out.path() / "gone" / "sod.csv").string()},
    };
    for (const Case& c : cases) {
        // Yesterday's sheets are rewritten before each case, so every case starts from the same
        // two files.
        test::writeBytes(out.path() / "sod.pdf", "yesterday's pdf");
        test::writeBytes(out.path() / "sod.csv", "yesterday's csv");
        const ToolRun run = runCommand("VTR_DB_KEY='" + test::kTestKey + "' " + c.command);
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.name << ": " << run.output;
        // Compared, not printed: a sheet written over it would fill the log.
        EXPECT_TRUE(test::readBytes(out.path() / "sod.pdf") == "yesterday's pdf") << c.name;
        EXPECT_TRUE(test::readBytes(out.path() / "sod.csv") == "yesterday's csv") << c.name;
        // Two names exactly: no partial or temporary file was left beside the old sheets.
        EXPECT_EQ(namesIn(out.path()).size(), 2U) << c.name;
    }
}

// Another station's save in progress is waited for and its rows are on the sheet; one that
// holds the file past the busy wait ends the run as busy, with no sheet.
TEST(Vtrtool, StartOfDayWaitsForAWriterAndIsRefusedAsBusyPastTheWait)
{
    const test::TempDatabase database;
    const test::TempDir out;
    db::Connection writer = database.open();
    {
        // An immediate transaction holds the write lock while the background run starts, so the
        // run must wait for it.
        db::Transaction save(writer, db::Transaction::Kind::Immediate);
        test::insertTracking(writer, 10001, {{"artworkdue", test::storedDay(0)}});
        Background run({"startofday", database.file().string(), "--pdf",
                        (out.path() / "sod.pdf").string(), "--csv",
                        (out.path() / "sod.csv").string()});
        // The lock is held for 1.5 s, which the run must outwait before it sees the committed row.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        save.commit();
        EXPECT_EQ(run.wait(), 0);
    }
    EXPECT_EQ(linesListing(out.path() / "sod.csv", 10001),
              std::vector<std::string>{"Artwork Due (1)"});

    const test::TempDir late;
    // held stays open to the end of the test, so the lock lasts through the whole run and
    // startofday must give up as busy, writing nothing.
    db::Transaction held(writer, db::Transaction::Kind::Immediate);
    writer.execute("DELETE FROM tracking");
    const ToolRun refused = startOfDay(database.file(), late.path());
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("busy"), std::string::npos) << refused.output;
    EXPECT_TRUE(fs::is_empty(late.path()));
}

namespace {

// The digests of the tables every version has, which an upgrade must leave as they were.
std::vector<db::TableDigest> originalTables(const fs::path& file)
{
    const db::Connection c = db::Connection::open(file, test::kTestKey, db::OpenMode::ReadOnly);
    std::vector<db::TableDigest> kept;
    for (db::TableDigest& digest : db::contentDigest(c))
        if (digest.table == "sqlite_sequence" ||
            std::ranges::none_of(schema::addedTables(), [&](const schema::TableDef& added) {
                return added.name == digest.table;
            }))
            kept.push_back(std::move(digest));
    return kept;
}

// A demo database as the programs before schema versions left them.
fs::path versionOneDemo(const fs::path& folder, int records)
{
    const ToolRun made =
        vtrtool("demo " + folder.string() + " --records " + std::to_string(records));
    if (made.status != 0)
        throw std::runtime_error(made.output);
    // toVersionOne then drops what version 2 added, so the file is at version 1 before any
    // upgrade.
    test::toVersionOne(folder / "VTR.mdb");
    return folder / "VTR.mdb";
}

int versionOf(const fs::path& file)
{
    return db::Connection::open(file, test::kTestKey, db::OpenMode::ReadOnly).schemaVersion();
}

} // namespace

TEST(Vtrtool, UpgradeKeepsEveryRowAndLeavesACheckedCopy)
{
    const test::TempDir dir;
    const fs::path file = versionOneDemo(dir.path(), 300);
    const auto before = originalTables(file);

    const ToolRun run = vtrtool("upgrade " + file.string());
    ASSERT_EQ(run.status, 0) << run.output;
    // The backup name is the file's full name with .v1.bak appended: VTR.mdb becomes
    // VTR.mdb.v1.bak.
    const fs::path backup = file.string() + ".v1.bak";
    EXPECT_EQ(run.output, "Upgraded " + file.string() +
                              " to schema version 2; the file as it was is kept as " +
                              backup.string() + "\n");
    EXPECT_EQ(vtrtool("check " + file.string()).output, "ok\n");
    EXPECT_EQ(vtrtool("check " + backup.string()).output, "ok\n");
    EXPECT_EQ(versionOf(file), 2);
    EXPECT_EQ(versionOf(backup), 1);
    // Both the upgraded file and its backup must keep the digests of version 1's tables as they
    // were before.
    EXPECT_EQ(originalTables(file), before);
    EXPECT_EQ(originalTables(backup), before);
    EXPECT_EQ(fs::status(backup).permissions() & kOthersAll, fs::perms::none);

    EXPECT_EQ(vtrtool("upgrade " + file.string()).output,
              file.string() + " is at schema version 2 already; nothing to do\n");
    // What programs before the index by block made: the upgrade adds what it lacks.
    db::Connection::open(file, test::kTestKey).executeScript("DROP INDEX tracking_block_reference");
    // Dropping that index makes the next upgrade add it back and say so, and a third run then has
    // nothing to do.
    EXPECT_EQ(vtrtool("upgrade " + file.string()).output,
              file.string() + " is at schema version 2 already; the record counts it lacked were "
                              "added\n");
    EXPECT_EQ(vtrtool("upgrade " + file.string()).output,
              file.string() + " is at schema version 2 already; nothing to do\n");
}

// Killed at any moment, the upgrade has either not happened or happened whole.
TEST(Vtrtool, UpgradeKilledMidwayLeavesTheFileAsItWasOrWhole)
{
    const test::TempDir dir;
    const fs::path original = versionOneDemo(dir.path(), 20000);
    const auto before = originalTables(original);
    const test::TempDir work;
    const fs::path file = work.path() / "VTR.mdb";
    // Kill delays from 0 to 400 ms land at different stages of upgrading a 20000-record file; each
    // round starts from a fresh copy.
    for (const int delayMs : {0, 10, 30, 60, 100, 150, 250, 400}) {
        SCOPED_TRACE(delayMs);
        fs::copy_file(original, file, fs::copy_options::overwrite_existing);
        Background upgrade({"upgrade", file.string()});
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        upgrade.killHard();
        // The status is ignored, since the run may have finished before the kill.
        upgrade.wait();
        EXPECT_EQ(vtrtool("check " + file.string()).output, "ok\n");
        EXPECT_EQ(originalTables(file), before);
        // Only when the upgrade completed must its backup exist and match version 1's tables.
        if (versionOf(file) == 2) {
            EXPECT_EQ(originalTables(file.string() + ".v1.bak"), before);
        }
    }
}

TEST(Vtrtool, CopyMakesANewFileAndComparesEveryTable)
{
    const test::TempDatabase database;
    {
        db::Connection c = database.open();
        test::insertRow(c, "designer", {{"designer", "Zoë Hart"}});
        test::insertRow(c, "designer", {{"designer", "Ann Lee"}});
    }
    const test::TempDir dir;
    const auto target = dir.path() / "copy.mdb";

    const ToolRun run = vtrtool("copy " + database.file().string() + " " + target.string());
    ASSERT_EQ(run.status, 0) << run.output;
    // copy prints one line for each table it compares.
    const std::size_t tables = schema::tables().size() + schema::addedTables().size();
    EXPECT_EQ(static_cast<std::size_t>(std::count(run.output.begin(), run.output.end(), '\n')),
              tables)
        << run.output;
    // The designer line counts both inserted rows and carries a checksum.
    EXPECT_NE(run.output.find("designer: 2 rows, checksum "), std::string::npos) << run.output;
    EXPECT_EQ(db::Connection::open(target, test::kTestKey).scalar("SELECT designer FROM designer"),
              db::Value("Zoë Hart"));

    const std::string before = test::readBytes(target);
    // A second copy onto the existing target must fail with status 1 and leave its bytes
    // unchanged.
    const ToolRun again = vtrtool("copy " + database.file().string() + " " + target.string());
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.output,
              "vtrtool: " + target.string() + " exists; the copy goes into a new file\n");
    EXPECT_EQ(test::readBytes(target), before);
}
