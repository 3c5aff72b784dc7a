// A damaged database file is refused, each kind of damage with its own reason, by the
// start-up of both programs and by vtrtool check, and never taken for a new database; so is
// storage that would refuse the day's writes, saying which and what to do.
#include "common/inifile.h"
#include "common/program.h"

#include "support/bindmount.h"
#include "support/command.h"
#include "support/files.h"
#include "support/scriptedplatform.h"
#include "support/tempdatabase.h"

#include <QTest>

#include <array>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace vtr;

using vtr::test::readBytes;
using vtr::test::writeBytes;

namespace {

namespace fs = std::filesystem;

// Damage offsets are counted in whole database pages of this size, so each flip lands in a known
// page.
constexpr std::size_t kPage = db::Connection::kPageSize;

// Takes the bytes by value and returns the changed copy; XOR with 0x10 flips one bit, and at()
// throws std::out_of_range for an offset past the end.
std::string flipBit(std::string bytes, std::size_t at)
{
    bytes.at(at) = static_cast<char>(bytes.at(at) ^ 0x10);
    return bytes;
}

// Offsets come from the original size, so each entry p hits the middle of the p-th page from the
// end; with 1024-byte pages and a 10240-byte file, p = 1 gives 10240 - 1024 - 512 = 8704, inside
// the ninth of ten pages.
std::string flipBits(std::string bytes, std::initializer_list<std::size_t> pagesFromEnd)
{
    const std::size_t size = bytes.size();
    for (const std::size_t page : pagesFromEnd)
        bytes = flipBit(std::move(bytes), size - page * kPage - kPage / 2);
    return bytes;
}

// One kind of damage: its name for the log, how to make the damaged bytes from the intact file,
// the key both programs and vtrtool are given, and the fragment their reason must contain.
struct Case
{
    const char* name;
    // A plain function pointer, so every lambda in kCases must capture nothing.
    std::string (*damage)(const std::string& whole);
    std::string key;
    const char* reason; // what the one line of reason says
};

// A key other than the test key; the "another key" case leaves the file intact and opens it with
// this.
const std::string kOtherKey = "another-key-Zr4";

// "{pages}" in a reason is replaced with the file's page count; the first-page flip and the other
// key expect the same reason.
const std::array kCases{
    Case{"bit flip in the first page",
         [](const std::string& whole) { return flipBit(whole, kPage / 2); }, test::kTestKey,
         "it is not a database, or it was made with another key"},
    Case{"bit flip in a later page", [](const std::string& whole) { return flipBits(whole, {0}); },
         test::kTestKey, "is damaged: 1 of {pages} pages fail their checks"},
    Case{"bit flips in three later pages",
         [](const std::string& whole) {
             // Three separate pages, the last, second-last and fourth-last, which needs at least
             // four pages.
             return flipBits(whole, {0, 1, 3});
         },
         test::kTestKey, "is damaged: 3 of {pages} pages fail their checks"},
    Case{"truncated",
         [](const std::string& whole) { return whole.substr(0, whole.size() / 2 + 100); },
         test::kTestKey, "is damaged"},
    Case{"0-byte file", [](const std::string&) { return std::string(); }, test::kTestKey,
         "is empty"},
    Case{"1-byte file", [](const std::string&) { return std::string("x"); }, test::kTestKey,
         "cannot be opened: it is not a database"},
    Case{"another key", [](const std::string& whole) { return whole; }, kOtherKey,
         "it is not a database, or it was made with another key"},
};

// Every start-up message starts with this text; the test strips its length to reach the one reason
// line.
const QString kProblem = QStringLiteral("There is a problem with the system database, please "
                                        "check the system database\n");

// One program installed beside its key setting, its initialisation file naming `database`.
QString startupReason(common::ProgramIdentity identity, const fs::path& database,
                      const std::string& key)
{
    // A fresh folder per call gives each program its own key file and initialisation file, removed
    // on return.
    const test::TempDir dir;
    writeBytes(dir.path() / "vtrdb.key", key + "\n");
    test::ScriptedPlatform desk(QString::fromStdString(dir.path().string()));
    common::Program program(std::move(identity), desk.platform());
    common::saveini(program.inipath, {QString::fromStdString(database.string())});
    program.openfromini(nullptr);
    // A refusal is a closed connection with exactly one message shown; anything else counts as
    // opened and fails the test.
    if (program.dbconn.isOpen() || desk.messages.shown().size() != 1)
        return u"OPENED"_s;
    const common::Message& shown = desk.messages.shown().front();
    // Gives "describe | ... -- details"; callers split on " | " for the shown text and on " -- "
    // for the details.
    return test::describe(shown) + u" -- "_s + shown.details;
}

struct CheckRun
{
    int status;
    QString output;
};

// Runs vtrtool through a shell with the key in the environment, returning its exit status and
// trimmed output.
CheckRun vtrtoolCheck(const fs::path& database, const std::string& key, const char* flags = "")
{
    const std::string command =
        "VTR_DB_KEY='" + key + "' " VTRTOOL " check " + database.string() + " " + flags;
    const test::CommandRun run = test::runCommand(command);
    return {run.status, QString::fromStdString(run.output).trimmed()};
}

} // namespace

class DamagedFiles : public QObject
{
    Q_OBJECT

private slots:
    void eachDamageIsRefusedWithItsOwnReason()
    {
        const test::TempDatabase source;
        {
            // Rows at the end of the file, so that the later pages damaged hold table data.
            db::Connection c = source.open();
            // One transaction for all 2000 rows.
            db::Transaction rows(c);
            for (int i = 0; i < 2000; ++i)
                c.execute("INSERT INTO designer VALUES (?)", {"Designer " + std::to_string(i)});
            rows.commit();
        }
        const std::string whole = readBytes(source.file());
        // At least four pages, so flipBits {0, 1, 3} and the half-file truncation fall inside the
        // file.
        QVERIFY(whole.size() >= 4 * kPage);
        std::set<QString> startupReasons;
        std::set<QString> checkReasons;
        for (const Case& c : kCases) {
            const test::TempDir dir;
            const fs::path file = dir.path() / "VTR.mdb";
            const std::string damaged = c.damage(whole);
            writeBytes(file, damaged);
            // As a database file is made, so that check has nothing to warn of but the damage.
            std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write);
            // Both start-ups and vtrtool check see the same damaged bytes and the same key.
            const QString client = startupReason(common::clientIdentity(), file, c.key);
            const QString admin = startupReason(common::administratorIdentity(), file, c.key);
            const CheckRun check = vtrtoolCheck(file, c.key);
            qInfo().noquote() << "\n"
                              << c.name << "\n  client:        " << client
                              << "\n  administrator: " << admin << "\n  vtrtool check: exit"
                              << check.status << check.output;

            QVERIFY2(client != "OPENED"_L1 && admin != "OPENED"_L1, c.name);
            QVERIFY2(check.status != 0, c.name);
            // Refusing must not repair, rewrite or initialise the file as a new database.
            QVERIFY2(readBytes(file) == damaged, c.name); // nothing was written to it

            // The documented text, then one plain line of reason; the engine's words only
            // behind the details button and in check --verbose.
            const QString reason = QString::fromLatin1(c.reason).replace(
                QStringLiteral("{pages}"), QString::number(whole.size() / kPage));
            for (const QString& shown : {client, admin}) {
                // The shown text runs from the third " | " field up to the details separator.
                const QString text =
                    shown.section(QStringLiteral(" | "), 2).section(u" -- "_s, 0, 0);
                QVERIFY2(text.startsWith(kProblem), qPrintable(shown));
                const QString line = text.mid(kProblem.size());
                QVERIFY2(line.contains(reason) && !line.contains(u'\n'), qPrintable(shown));
                QVERIFY2(!line.contains(u"PRAGMA"_s) && !line.contains(u"SELECT"_s),
                         qPrintable(line));
            }
            QVERIFY2(check.output.contains(reason) && !check.output.contains(u'\n'),
                     qPrintable(check.output));
            // For damage in later pages, the engine's own check output belongs in the details and
            // in check --verbose only.
            if (QByteArray(c.name).contains("later page")) {
                QVERIFY2(client.section(u" -- "_s, 1).contains(u"*** in database main ***"_s),
                         qPrintable(client));
                QVERIFY(vtrtoolCheck(file, c.key, "--verbose")
                            .output.contains(u"*** in database main ***"_s));
            }
            // Each message names its own temporary file: compare them without it.
            const QString path = QString::fromStdString(file.string());
            // Replacing the path lets equal reasons from different temporary files fall together
            // in the set.
            startupReasons.insert(QString(client.section(u" -- "_s, 1)).replace(path, u"FILE"_s));
            checkReasons.insert(QString(check.output).replace(path, u"FILE"_s));
        }
        // SQLCipher 3 refuses a first page that fails its check just as it refuses another
        // key, and the message names both causes: those two share a reason, all others differ.
        QCOMPARE(startupReasons.size(), kCases.size() - 1);
        QCOMPARE(checkReasons.size(), kCases.size() - 1);
    }

    void storageRefusingWritesIsNamedAtStartup()
    {
        if (geteuid() != 0)
            QSKIP("bind mounts need root");
        const test::TempDatabase database;
        const test::TempDir view;
        const fs::path viewed = view.path() / "share" / "VTR.mdb";
        const QString folder = QString::fromStdString(viewed.parent_path().string());
        const QString file = QString::fromStdString(viewed.string());
        // True puts the read-only mount on the file over a writable folder; false makes the folder
        // read-only and the file writable.
        const std::array<std::pair<bool, QString>, 2> cases{{
            {true, file + u" is write-protected; ask whoever looks after the shared folder to "
                          "allow writing to it"_s},
            {false, u"The folder "_s + folder +
                        u" is read-only; ask whoever looks after the shared folder for write "
                        "access to it"_s},
        }};
        for (const auto& [fileProtected, reason] : cases) {
            // The folder is mounted first and the file mounted over its copy inside it; both
            // unmount at the end of each iteration, before the next case.
            const test::ReadOnlyBind share(database.folder(), viewed.parent_path(), !fileProtected);
            const test::ReadOnlyBind onFile(database.file(), viewed, fileProtected);
            QVERIFY(share.mounted() && onFile.mounted());
            for (auto identity : {common::clientIdentity(), common::administratorIdentity()}) {
                // Each identity is a per-iteration copy, so moving it into startupReason leaves
                // nothing used afterwards.
                const QString shown = startupReason(std::move(identity), viewed, test::kTestKey);
                // The whole text must be exactly kProblem, the reason and a full stop.
                QCOMPARE(shown.section(u" | "_s, 2).section(u" -- "_s, 0, 0),
                         kProblem + reason + u"."_s);
            }
            const CheckRun check = vtrtoolCheck(viewed, test::kTestKey);
            // vtrtool check exits 1 and prints only its prefix and the reason, without a trailing
            // full stop.
            QCOMPARE(check.status, 1);
            QCOMPARE(check.output, u"vtrtool: "_s + reason);
        }
    }
};

QTEST_MAIN(DamagedFiles)
#include "tst_damagedfiles.moc"
