// Writes refused for want of space and on storage that cannot be written: each refusal is its
// own kind with the message the windows show, what was saved stays, and writing goes on once
// the storage takes writes again. The full disk is a file-size limit in a child process (it
// binds root too); the read-only storage is a read-only bind mount when this runs as root and
// the system allows it, else a read-only connection.

#include "common/command.h"

#include "db/compact.h"
#include "db/connection.h"
#include "support/bindmount.h"
#include "support/files.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vtr;
using test::ReadOnlyBind;

namespace {

constexpr int kKept = 200;

// Fills the designer list with `count` names numbered from `first`, in one transaction.
void addDesigners(db::Connection& c, int first, int count)
{
    db::Transaction transaction(c);
    for (int i = first; i < first + count; ++i)
        c.execute("INSERT INTO designer VALUES (?)", {"Designer number " + std::to_string(i)});
    transaction.commit();
}

std::int64_t designers(const db::Connection& c)
{
    return c.scalar("SELECT count(*) FROM designer").toInt();
}

// What a refused write gave: its kind, and the box the windows show for it.
struct Refusal
{
    db::ErrorKind kind = db::ErrorKind::Other;
    std::string text;
    std::string details;
};

// Writes until the storage refuses; nothing when it never does.
std::optional<Refusal> writeUntilRefused(db::Connection& c)
{
    try {
        for (int batch = 0; batch < 1000; ++batch)
            addDesigners(c, kKept + batch * 100, 100);
    } catch (const db::Error& e) {
        const common::Message box = common::failuremessage(e);
        return Refusal{e.kind(), box.text.toStdString(), box.details.toStdString()};
    }
    return std::nullopt;
}

void report(std::ofstream& out, const std::optional<Refusal>& refusal)
{
    if (!refusal)
        out << "never refused\n";
    else
        out << static_cast<int>(refusal->kind) << '\n'
            << refusal->text << '\n'
            << refusal->details << '\n';
}

// In a child: the file may grow only a few pages; writes until refused, reports the refusal
// to `out`, then lifts the limit and writes again.
int fillThenFree(const std::filesystem::path& file, const std::filesystem::path& out)
{
    std::ofstream result(out);
    try {
        db::Connection c = db::Connection::open(file, test::kTestKey);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit small{static_cast<rlim_t>(std::filesystem::file_size(file) + 10000),
                           limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        report(result, writeUntilRefused(c));
        setrlimit(RLIMIT_FSIZE, &limit);
        addDesigners(c, 1000000, 100);
        result << "written after\n";
        return 0;
    } catch (const std::exception& e) {
        result << "failed: " << e.what() << '\n';
        return 1;
    }
}

std::vector<std::string> lines(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// What the windows show for a refused write: title, icon and text, then the details.
std::string shownFor(const db::Error& e)
{
    const common::Message box = common::failuremessage(e);
    return box.title.toStdString() + " | " + std::to_string(static_cast<int>(box.icon)) + " | " +
           box.text.toStdString();
}

// The names in a folder, so a test can tell that a failed run left nothing behind.
std::vector<std::string> listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file with gaps for a compaction to close.
void addGaps(db::Connection& c)
{
    addDesigners(c, 0, 3000);
    c.execute("DELETE FROM designer WHERE designer LIKE '%5'");
}

void noPrecondition(const db::Connection&) {}

// In a child whose files may not grow past 64 KiB: compacts `file`, writes how it failed.
int compactWithLittleSpace(const std::filesystem::path& file, const std::filesystem::path& out)
{
    std::ofstream result(out);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{64 * 1024, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    try {
        db::compactDatabase(file, test::kTestKey, noPrecondition);
        result << "compacted\n";
    } catch (const db::Error& e) {
        result << static_cast<int>(e.kind()) << '\n' << e.what() << '\n';
    }
    return 0;
}

} // namespace

TEST(Storage, FullDiskRefusesEachWriteKeepsWhatWasSavedAndWritesOnceSpaceReturns)
{
    const test::TempDatabase database;
    {
        db::Connection c = database.open();
        addDesigners(c, 0, kKept);
    }
    const auto out = database.folder() / "child.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        _exit(fillThenFree(database.file(), out));
    int status = 0;
    waitpid(pid, &status, 0);
    const std::vector<std::string> said = lines(out);
    for (const std::string& line : said)
        std::printf("[ figure ] full storage: %s\n", line.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(said[0], std::to_string(static_cast<int>(db::ErrorKind::Full)));
    EXPECT_EQ(said[1], "Nothing was saved. There is no space left for the database; free some "
                       "space on its disk and try again.");
    EXPECT_NE(said[2].find("there is no space left for the database"), std::string::npos);
    EXPECT_EQ(said[3], "written after");

    const db::Connection c = database.open();
    EXPECT_EQ(c.scalar("PRAGMA quick_check").toText(), "ok");
    for (int i = 0; i < kKept; ++i)
        ASSERT_FALSE(c.query("SELECT 1 FROM designer WHERE designer = ?",
                             {"Designer number " + std::to_string(i)})
                         .empty());
    EXPECT_EQ(designers(c) % 100, 0) << "a refused batch was stored in part";
}

TEST(Storage, ReadOnlyStorageRefusesEachWriteKeepsWhatWasSavedAndWritesOnceWritable)
{
    const test::TempDatabase database;
    {
        db::Connection c = database.open();
        addDesigners(c, 0, kKept);
    }
    const test::TempDir view;
    const ReadOnlyBind bind(database.folder(), view.path() / "ro");
    if (bind.mounted()) {
        // A program refuses such storage at once rather than at its first write.
        try {
            db::Connection::open(view.path() / "ro" / database.file().filename(), test::kTestKey);
            ADD_FAILURE() << "opened read-only storage for writing";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), db::ErrorKind::ReadOnly) << e.what();
        }
    }
    db::Connection c = bind.mounted()
                           ? db::Connection::open(view.path() / "ro" / database.file().filename(),
                                                  test::kTestKey, db::OpenMode::ReadOnly)
                           : database.open(db::OpenMode::ReadOnly);
    std::printf("[ figure ] read-only storage by %s\n",
                bind.mounted() ? "a read-only bind mount" : "a read-only connection");

    for (const std::string& sql : {std::string("INSERT INTO designer VALUES ('Designer new')"),
                                   std::string("UPDATE designer SET designer = 'Changed'"),
                                   std::string("DELETE FROM designer")}) {
        try {
            c.execute(sql);
            ADD_FAILURE() << "written: " << sql;
        } catch (const db::Error& e) {
            const common::Message box = common::failuremessage(e);
            std::printf("[ figure ] read-only storage: %s -> %s %s\n", sql.c_str(),
                        box.text.toStdString().c_str(), e.what());
            EXPECT_EQ(e.kind(), db::ErrorKind::ReadOnly) << e.what();
            EXPECT_EQ(box.text.toStdString(),
                      "Nothing was saved. The database cannot be written: the file is "
                      "write-protected; ask whoever looks after the shared folder to allow "
                      "writing to it.");
            EXPECT_NE(box.details.toStdString().find("the database cannot be written"),
                      std::string::npos);
        }
    }
    EXPECT_EQ(designers(c), kKept);
    db::Connection writable = database.open();
    addDesigners(writable, kKept, 1);
    EXPECT_EQ(designers(writable), kKept + 1);
}

// Each way the storage refuses writes is named, with what to do, when the file is opened and
// when it happens under a running program. Made with bind mounts, so it needs root.
TEST(Storage, EachRefusingStorageIsNamedWithWhatToDo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "bind mounts need root";
    const auto refusal = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const db::Error& e) {
            std::printf("[ figure ] %s\n", e.what());
            return std::make_pair(e.kind(), e.reason());
        }
        return std::make_pair(db::ErrorKind::Other, std::string("nothing refused"));
    };
    const auto write = [](db::Connection& c) { addDesigners(c, kKept, 1); };
    const test::TempDatabase database;
    {
        db::Connection c = database.open();
        addDesigners(c, 0, kKept);
    }
    const test::TempDir view;
    const auto viewed = view.path() / "rw" / database.file().filename();

    {
        const ReadOnlyBind file(database.file(), database.file());
        ASSERT_TRUE(file.mounted());
        const auto [kind, reason] = refusal([&] { database.open(); });
        EXPECT_EQ(kind, db::ErrorKind::ReadOnly);
        EXPECT_NE(reason.find("is write-protected; ask whoever looks after the shared folder to "
                              "allow writing to it"),
                  std::string::npos);
    }
    {
        ReadOnlyBind folder(database.folder(), view.path() / "rw", false);
        const ReadOnlyBind file(database.file(), viewed, false);
        ASSERT_TRUE(folder.mounted() && file.mounted());
        db::Connection running = db::Connection::open(viewed, test::kTestKey);
        folder.makeReadOnly();
        const auto [atOpen, openReason] =
            refusal([&] { db::Connection::open(viewed, test::kTestKey); });
        EXPECT_EQ(atOpen, db::ErrorKind::FolderReadOnly);
        EXPECT_NE(openReason.find("is read-only; ask whoever looks after the shared folder for "
                                  "write access to it"),
                  std::string::npos);
        try {
            write(running);
            ADD_FAILURE() << "written with no journal";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), db::ErrorKind::FolderReadOnly) << e.what();
            EXPECT_EQ(shownFor(e),
                      "Database Folder Read-Only | 2 | Nothing was saved. The database cannot be "
                      "written: its folder is read-only; ask whoever looks after the shared "
                      "folder for write access to it.");
        }
    }
    for (const bool removed : {false, true}) {
        db::Connection running = database.open();
        const auto aside = database.folder() / "aside.mdb";
        if (removed) { // the name goes; a second name keeps the data for the end
            std::filesystem::create_hard_link(database.file(), aside);
            std::filesystem::remove(database.file());
        } else {
            std::filesystem::rename(database.file(), aside);
        }
        try {
            write(running);
            ADD_FAILURE() << "written to a moved file";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), db::ErrorKind::Moved) << e.what();
            EXPECT_EQ(shownFor(e),
                      "Database Moved | 2 | Nothing was saved. The database file was moved or "
                      "deleted while in use; put it back in its place and start the program "
                      "again.");
        }
        std::filesystem::rename(aside, database.file());
    }
    EXPECT_EQ(designers(database.open()), kKept);
}

// A file-size limit (ulimit -f) is the same want of space as a full disk: vtrtool says so and
// ends in order instead of being killed by SIGXFSZ.
TEST(Storage, FileSizeLimitIsReportedAsNoSpaceByVtrtool)
{
    const test::TempDir dir;
    const auto out = dir.path() / "vtrtool.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit small{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &small);
        std::freopen(out.c_str(), "w", stdout);
        dup2(fileno(stdout), STDERR_FILENO);
        setenv("VTR_DB_KEY", test::kTestKey.c_str(), 1);
        execl(VTRTOOL, "vtrtool", "demo", dir.path().c_str(), "--records", "2000", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::vector<std::string> said = lines(out);
    for (const std::string& line : said)
        std::printf("[ figure ] vtrtool under a 64 KiB file-size limit: %s\n", line.c_str());
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said.back().find("there is no space left for the database"), std::string::npos);
}

// A compaction that runs out of space fails as "no space", leaves the file as it was and
// leaves nothing of its own behind; with space again it completes.
TEST(Storage, CompactionWithoutSpaceChangesNothingAndLeavesNothingBehind)
{
    const test::TempDatabase database;
    {
        db::Connection c = database.open();
        addGaps(c);
    }
    const auto digest = db::contentDigest(database.open());
    const test::TempDir elsewhere;
    const auto out = elsewhere.path() / "child.txt";
    const auto before = listing(database.folder());

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        _exit(compactWithLittleSpace(database.file(), out));
    int status = 0;
    waitpid(pid, &status, 0);
    const std::vector<std::string> said = lines(out);
    for (const std::string& line : said)
        std::printf("[ figure ] compaction without space: %s\n", line.c_str());
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], std::to_string(static_cast<int>(db::ErrorKind::Full)));
    EXPECT_EQ(listing(database.folder()), before);
    EXPECT_EQ(db::contentDigest(database.open()), digest);

    const auto size = std::filesystem::file_size(database.file());
    db::compactDatabase(database.file(), test::kTestKey, noPrecondition);
    EXPECT_LT(std::filesystem::file_size(database.file()), size);
    EXPECT_EQ(db::contentDigest(database.open()), digest);
}

// A compaction on storage that cannot be written is refused before it makes anything.
TEST(Storage, CompactionOnReadOnlyStorageIsRefusedAndMakesNothing)
{
    const test::TempDatabase database;
    {
        db::Connection c = database.open();
        addGaps(c);
    }
    const auto before = listing(database.folder());
    const std::string bytes = test::readBytes(database.file());
    const test::TempDir view;
    const test::ReadOnlyBind bind(database.folder(), view.path() / "ro");
    if (!bind.mounted())
        GTEST_SKIP() << "no read-only bind mount here";

    try {
        db::compactDatabase(view.path() / "ro" / database.file().filename(), test::kTestKey,
                            noPrecondition);
        ADD_FAILURE() << "compacted on read-only storage";
    } catch (const db::Error& e) {
        std::printf("[ figure ] compaction on read-only storage: %s\n", e.what());
        EXPECT_TRUE(e.kind() == db::ErrorKind::ReadOnly ||
                    e.kind() == db::ErrorKind::FolderReadOnly)
            << e.what();
    }
    EXPECT_EQ(listing(database.folder()), before);
    EXPECT_EQ(test::readBytes(database.file()), bytes);
}
