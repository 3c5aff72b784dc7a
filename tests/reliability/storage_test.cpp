// Writes refused for want of space and on storage that cannot be written: each refusal is its
// own kind with the message the windows show, what was saved stays, and writing goes on once
// the storage takes writes again. The full disk is a file-size limit in a child process (it
// binds root too); the read-only storage is a read-only bind mount when this runs as root and
// the system allows it, else a read-only connection.

#include "common/command.h"

#include "db/compact.h"
#include "db/connection.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vtr;

namespace {

constexpr int kKept = 200;

// Fills the designer list with `count` names numbered from `first`, in one transaction.
void addDesigners(const db::Connection& c, int first, int count)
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
std::optional<Refusal> writeUntilRefused(const db::Connection& c)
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
        const db::Connection c = db::Connection::open(file, test::kTestKey);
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

// A read-only view of `folder` at `at` while it lives, if this process may mount one.
class ReadOnlyBind
{
public:
    ReadOnlyBind(const std::filesystem::path& folder, const std::filesystem::path& at) : at_(at)
    {
        std::filesystem::create_directory(at);
        if (geteuid() != 0 || mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return;
        mounted_ = true;
        if (mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            unmount();
    }
    ReadOnlyBind(const ReadOnlyBind&) = delete;
    ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;
    ~ReadOnlyBind() { unmount(); }
    bool mounted() const { return mounted_; }

private:
    void unmount()
    {
        if (mounted_)
            umount2(at_.c_str(), MNT_DETACH);
        mounted_ = false;
    }
    std::filesystem::path at_;
    bool mounted_ = false;
};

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
void addGaps(const db::Connection& c)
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
    addDesigners(database.open(), 0, kKept);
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
    EXPECT_EQ(said[1], "The database could not carry out this command.");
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
    addDesigners(database.open(), 0, kKept);
    const test::TempDir view;
    const ReadOnlyBind bind(database.folder(), view.path() / "ro");
    const db::Connection c =
        bind.mounted()
            ? db::Connection::open(view.path() / "ro" / database.file().filename(), test::kTestKey)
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
            EXPECT_EQ(box.text.toStdString(), "The database could not carry out this command.");
            EXPECT_NE(box.details.toStdString().find("the database cannot be written"),
                      std::string::npos);
        }
    }
    EXPECT_EQ(designers(c), kKept);
    const db::Connection writable = database.open();
    addDesigners(writable, kKept, 1);
    EXPECT_EQ(designers(writable), kKept + 1);
}

// A compaction that runs out of space fails as "no space", leaves the file as it was and
// leaves nothing of its own behind; with space again it completes.
TEST(Storage, CompactionWithoutSpaceChangesNothingAndLeavesNothingBehind)
{
    const test::TempDatabase database;
    addGaps(database.open());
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
    addGaps(database.open());
    const auto before = listing(database.folder());
    const std::string bytes = [&] {
        std::ifstream in(database.file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const test::TempDir view;
    const ReadOnlyBind bind(database.folder(), view.path() / "ro");
    if (!bind.mounted())
        GTEST_SKIP() << "no read-only bind mount here";

    try {
        db::compactDatabase(view.path() / "ro" / database.file().filename(), test::kTestKey,
                            noPrecondition);
        ADD_FAILURE() << "compacted on read-only storage";
    } catch (const db::Error& e) {
        std::printf("[ figure ] compaction on read-only storage: %s\n", e.what());
        EXPECT_EQ(e.kind(), db::ErrorKind::ReadOnly) << e.what();
    }
    EXPECT_EQ(listing(database.folder()), before);
    std::ifstream in(database.file(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}
