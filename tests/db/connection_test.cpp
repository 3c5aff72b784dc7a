/*
 * Checks db::Connection and its neighbours: opening with the key, the error kind for each kind of
 * bad file, damage deep in a file, read-only mode, constraints, bound values, the vtr_nocase
 * collation and vtr_fold. It also checks transactions that roll back unless committed, where
 * databaseKey reads the key from, the permissions schema::createdatabase gives a new file, and
 * that the sqlcipher shell can still read the file.
 */
#include "db/connection.h"
#include "db/key.h"
#include "schema/createdatabase.h"
#include "support/command.h"
#include "support/files.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using namespace vtr;
using db::ErrorKind;
using namespace std::string_view_literals;

namespace {

// Returns the kind of the error open threw; if the file opened, it records a failure and returns
// Other so the caller's comparison also fails.
db::ErrorKind openFails(const std::filesystem::path& file, const std::string& key)
{
    try {
        db::Connection::open(file, key);
    } catch (const db::Error& e) {
        return e.kind();
    }
    ADD_FAILURE() << file << " opened";
    return ErrorKind::Other;
}

// Opening with in and out writes over the bytes in place without truncating the file.
void overwrite(const std::filesystem::path& file, std::streamoff offset, std::string_view bytes)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(Connection, OpensWithTheKeyAndSeesTheMarker)
{
    const test::TempDatabase database;
    db::Connection connection = database.open();
    EXPECT_EQ(connection.schemaMarker(), db::Connection::kSchemaMarker);
    // The journal mode and cipher page size here are the ones the shell test passes to sqlcipher.
    EXPECT_EQ(connection.scalar("PRAGMA journal_mode").toText(), "delete");
    EXPECT_EQ(connection.scalar("PRAGMA cipher_page_size").toInt(), 4096);
}

TEST(Connection, RefusesEachBadFileWithItsOwnKind)
{
    const test::TempDatabase database;
    const test::TempDir dir;

    const auto empty = dir.path() / "empty.mdb";
    std::ofstream(empty).close();
    const auto text = dir.path() / "text.mdb";
    std::ofstream(text) << std::string(5000, 'x');
    const auto oneByte = dir.path() / "one.mdb";
    std::ofstream(oneByte) << 'x';
    const auto folder = dir.path() / "folder.mdb";
    std::filesystem::create_directory(folder);
    const auto loop = dir.path() / "loop.mdb";
    // The two links point at each other, so the path never resolves to a file.
    std::filesystem::create_symlink(dir.path() / "back.mdb", loop);
    std::filesystem::create_symlink(loop, dir.path() / "back.mdb");
    const auto foreign = dir.path() / "foreign.mdb";
    {
        // Made with the right key but with none of this schema's tables, so it opens as a database
        // yet is refused as NotVantrel.
        auto other = db::Connection::create(foreign, test::kTestKey);
        other.executeScript("CREATE TABLE t(a)");
    }

    struct Case
    {
        const char* name;
        std::filesystem::path file;
        std::string key;
        ErrorKind expected;
    };
    // Each file is paired with the one error kind that tells it apart.
    const Case cases[] = {
        {"another key", database.file(), "not-the-key", ErrorKind::NotADatabase},
        {"no key", database.file(), "", ErrorKind::NoKey},
        {"not a database", text, test::kTestKey, ErrorKind::NotADatabase},
        {"0-byte file", empty, test::kTestKey, ErrorKind::EmptyFile},
        {"1-byte file", oneByte, test::kTestKey, ErrorKind::NotADatabase},
        {"a folder", folder, test::kTestKey, ErrorKind::NotADatabase},
        {"a symbolic link that loops", loop, test::kTestKey, ErrorKind::NotADatabase},
        {"database of another system", foreign, test::kTestKey, ErrorKind::NotVantrel},
        {"missing file", dir.path() / "VTR.mdb", test::kTestKey, ErrorKind::CannotOpen},
    };
    for (const Case& c : cases)
        EXPECT_EQ(openFails(c.file, c.key), c.expected) << c.name;

    // Refusing the short files must not have given them a schema.
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    // The short files keep their exact sizes of 0 and 1 byte after being refused.
    EXPECT_EQ(std::filesystem::file_size(oneByte), 1u);
}

TEST(Connection, FindsDamageInALaterPage)
{
    const test::TempDatabase database;
    {
        // Enough rows that the file's last pages hold them, not the schema.
        db::Connection connection = database.open();
        db::Transaction rows(connection);
        // 2000 rows push the data into the file's last pages, past the pages holding the schema.
        for (int i = 0; i < 2000; ++i)
            connection.execute("INSERT INTO designer VALUES (?)",
                               {"Designer " + std::to_string(i)});
        rows.commit();
    }
    const auto size = std::filesystem::file_size(database.file());
    // With 4096-byte pages the file size is a whole number of pages, so 2048 bytes before its end
    // falls halfway into the last page; for a 40960-byte file that is offset 38912.
    overwrite(database.file(), static_cast<std::streamoff>(size - 2048), "garbage!garbage!");

    // Opening still succeeds because the damage is not in the first page; quick_check must then
    // either report a problem or throw Damaged.
    const db::Connection connection = database.open();
    try {
        const auto rows = connection.query("PRAGMA quick_check");
        ASSERT_FALSE(rows.empty());
        EXPECT_NE(rows.front().front().toText(), "ok");
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Damaged) << e.what();
    }
}

TEST(Connection, ReadOnlyConnectionRefusesWrites)
{
    const test::TempDatabase database;
    db::Connection connection = database.open(db::OpenMode::ReadOnly);
    try {
        connection.execute("INSERT INTO designer VALUES ('x')");
        FAIL() << "a read-only connection wrote";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::ReadOnly);
    }
}

TEST(Connection, ConstraintErrorsNameTheRule)
{
    const test::TempDatabase database;
    db::Connection connection = database.open();
    try {
        // A 16-character login breaks the userinfo_login_len rule, whose name must appear in the
        // error text.
        connection.execute("INSERT INTO userinfo (first_name, last_name, login, password, status) "
                           "VALUES ('a', 'b', ?, 'p', 0)",
                           {std::string(16, 'x')});
        FAIL() << "a 16-character login was stored";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Constraint);
        EXPECT_NE(std::string(e.what()).find("userinfo_login_len"), std::string::npos) << e.what();
    }
}

TEST(Connection, ValuesAreBoundNeverPasted)
{
    const test::TempDatabase database;
    db::Connection connection = database.open();
    // Quotes and a statement separator are stored as plain text when bound.
    const std::string hostile = "O'Brien'); DROP TABLE x; --";
    connection.execute("INSERT INTO designer VALUES (?)", {hostile});
    EXPECT_EQ(
        connection.scalar("SELECT designer FROM designer WHERE designer = ?", {hostile}).toText(),
        hostile);
}

TEST(Connection, TextComparesLetterCaseAsideForEveryLetter)
{
    const test::TempDatabase database;
    db::Connection connection = database.open();
    struct Case
    {
        std::string_view a;
        std::string_view b;
        bool same;
    };
    // The last three rows check that a zero character and a right-to-left mark still count, so
    // strings differing there are not equal.
    const Case cases[] = {
        {"École", "école", true},
        {"ZOË O'BRIEN", "Zoë O'Brien", true},
        {"STRASSE", "STRAßE", false}, // a different letter, for ICU as for the server
        {"Ecole", "École", false},    // accents count
        {"Zoe", "Zoë", false},
        {"a\0c"sv, "a\0b"sv, false}, // compared to the end, past a zero character
        {"ab"sv, "a\0b"sv, false},   // characters the collator sets aside still count
        {"ab", "a\u200Fb", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        // The comparison returns 1 or 0, matched against the case's bool.
        EXPECT_EQ(
            connection
                .scalar("SELECT ? = ? COLLATE vtr_nocase", {std::string(c.a), std::string(c.b)})
                .toInt(),
            c.same);
    }
    connection.executeScript("INSERT INTO designer VALUES ('Zoë'), ('Vance'), ('Ünal'), "
                             "('tanaka'), ('Ölmez'), ('adams'), ('Baker')");
    std::string order;
    for (const db::Row& row :
         connection.query("SELECT designer FROM designer ORDER BY designer COLLATE vtr_nocase"))
        order += row.front().toText() + " ";
    // Ordering ignores case, so adams comes before Baker and tanaka before Ünal.
    EXPECT_EQ(order, "adams Baker Ölmez tanaka Ünal Vance Zoë ");
}

TEST(Connection, FileStaysReadableByThePlainShell)
{
    // The test is skipped rather than failed where no sqlcipher shell is on the path.
    if (test::runCommand("command -v sqlcipher").status != 0)
        GTEST_SKIP() << "the sqlcipher shell is not installed; install the sqlcipher package";
    const test::TempDatabase database;
    {
        db::Connection connection = database.open();
        connection.execute("INSERT INTO designer VALUES (?)", {"Ünal"});
        connection.execute("INSERT INTO designer VALUES (?)", {"école"});
    }
    const auto script = database.folder() / "shell.sql";
    // The shell gets the same key and page size as the program, then checks integrity and lists
    // names in plain byte order, where Ü (C3 9C) sorts before é (C3 A9).
    test::writeBytes(script, "PRAGMA key = '" + test::kTestKey +
                                 "';\nPRAGMA cipher_page_size = 4096;\nPRAGMA integrity_check;\n"
                                 "SELECT designer FROM designer ORDER BY designer;\n");
    const test::CommandRun run = test::runCommand("sqlcipher -batch '" + database.file().string() +
                                                  "' < '" + script.string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "ok\nÜnal\nécole\n");
}

// The three blocks show commit keeping a row, destruction without commit dropping one, and an
// explicit rollback leaving the transaction inactive.
TEST(Transaction, RollsBackUnlessCommitted)
{
    const test::TempDatabase database;
    db::Connection connection = database.open();
    {
        db::Transaction transaction(connection);
        connection.execute("INSERT INTO editor VALUES ('kept')");
        transaction.commit();
    }
    {
        db::Transaction transaction(connection);
        connection.execute("INSERT INTO editor VALUES ('dropped')");
    }
    {
        db::Transaction transaction(connection);
        connection.execute("INSERT INTO editor VALUES ('rolled back')");
        transaction.rollback();
        EXPECT_FALSE(transaction.isActive());
    }
    EXPECT_EQ(connection.scalar("SELECT group_concat(editor) FROM editor").toText(), "kept");
}

TEST(Key, ComesFromTheEnvironmentElseTheFileBesideTheProgram)
{
    const test::TempDir dir;
    // The variable wins over the file, and with neither present databaseKey throws.
    unsetenv("VTR_DB_KEY");
    EXPECT_THROW(db::databaseKey(dir.path()), db::Error);
    std::ofstream(dir.path() / "vtrdb.key") << "from-file\r\n";
    EXPECT_EQ(db::databaseKey(dir.path()), "from-file");
    setenv("VTR_DB_KEY", "from-env", 1);
    EXPECT_EQ(db::databaseKey(dir.path()), "from-env");
    unsetenv("VTR_DB_KEY");
}

// The key file and the variable share one rule: a byte-order mark and the line end go, every
// other character stays. A key file with nothing on its first line is an error of its own.
TEST(Key, FileAndEnvironmentAreReadByOneRule)
{
    const test::TempDir dir;
    unsetenv("VTR_DB_KEY");
    struct Case
    {
        std::string content;
        std::string key;     // expected key, or empty when reading fails
        std::string message; // part of the error's text
    };
    // A byte-order mark and any run of CR and LF at the end of the first line are dropped, so
    // "key\r\r\n" gives "key"; a mark in the middle stays, later lines are ignored, and an empty
    // first line is an error even when a key follows.
    const Case cases[] = {
        {"key\n", "key", ""},
        {"key\r\n", "key", ""},
        {"key", "key", ""},
        {"key\r\r\n", "key", ""},
        {"\xEF\xBB\xBFkey\r\n", "key", ""},
        {" key with\tspaces \n", " key with\tspaces ", ""},
        {"k\xEF\xBB\xBF"
         "ey\n",
         "k\xEF\xBB\xBF"
         "ey",
         ""},
        {"key\nsecond line\n", "key", ""},
        {"", "", "first line of the database key file"},
        {"\n", "", "first line of the database key file"},
        {"\r\n", "", "first line of the database key file"},
        {"\xEF\xBB\xBF\n", "", "first line of the database key file"},
        {"\nkey\n", "", "first line of the database key file"},
    };
    for (const Case& c : cases) {
        // Opened in binary mode so the bytes written are exactly the content, with no line-end
        // translation.
        std::ofstream(dir.path() / "vtrdb.key", std::ios::binary) << c.content;
        try {
            EXPECT_EQ(db::databaseKey(dir.path()), c.key) << c.content;
            EXPECT_TRUE(c.message.empty()) << c.content;
        } catch (const db::Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::NoKey);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_FALSE(c.message.empty()) << c.content << ": " << e.what();
        }
    }

    std::ofstream(dir.path() / "vtrdb.key") << "from-file\n";
    // The variable follows the same rule: the mark and the line end go while the spaces stay, an
    // empty variable falls back to the file, and one holding only a line end is an error.
    setenv("VTR_DB_KEY", "\xEF\xBB\xBF env key \r\n", 1);
    EXPECT_EQ(db::databaseKey(dir.path()), " env key ");
    setenv("VTR_DB_KEY", "", 1);
    EXPECT_EQ(db::databaseKey(dir.path()), "from-file");
    setenv("VTR_DB_KEY", "\r\n", 1);
    EXPECT_THROW(db::databaseKey(dir.path()), db::Error);
    unsetenv("VTR_DB_KEY");
}

// Owner and, where the folder's group may write, the group: never others, whatever the umask.
TEST(CreateDatabase, GivesTheFileTheFoldersGroupAccessAndNothingForOthers)
{
    namespace fs = std::filesystem;
    using P = fs::perms;
    // The new file gets owner read and write, group read or write where the folder allows it to
    // the group, and nothing for others; the umask does not change this, as the 077 row shows.
    struct Case
    {
        P folder;
        mode_t umask;
        P file;
    };
    const P ownerRw = P::owner_read | P::owner_write;
    const Case cases[] = {
        {P::owner_all, 022, ownerRw},
        {P::owner_all | P::group_read | P::group_exec, 0, ownerRw | P::group_read},
        {P::owner_all | P::group_all, 022, ownerRw | P::group_read | P::group_write},
        {P::all, 0, ownerRw | P::group_read | P::group_write},
        {P::all, 077, ownerRw | P::group_read | P::group_write},
    };
    for (const Case& c : cases) {
        const test::TempDir dir;
        fs::permissions(dir.path(), c.folder);
        // The umask is swapped just around the call and then restored, so later cases and tests
        // see the old one.
        const mode_t before = ::umask(c.umask);
        schema::createdatabase(dir.path(), test::kTestKey);
        ::umask(before);
        EXPECT_EQ(fs::status(dir.path() / "VTR.mdb").permissions(), c.file)
            << "folder " << static_cast<int>(c.folder) << " umask " << c.umask;
    }
}

// A missing folder and an already existing VTR.mdb both throw, and the existing file still opens
// afterwards.
TEST(CreateDatabase, RefusesAMissingFolderAndAnExistingFile)
{
    const test::TempDatabase database;
    EXPECT_THROW(schema::createdatabase(database.folder() / "missing", test::kTestKey), db::Error);
    EXPECT_THROW(schema::createdatabase(database.folder(), test::kTestKey), db::Error);
    // The existing file is untouched and still opens.
    EXPECT_NO_THROW(database.open());
}

// Every connection folds case and accents the same way, so a search typed one way finds text
// stored another; what is not a letter stays as it is, null stays null.
TEST(Connection, FoldsLetterCaseAndAccents)
{
    const test::TempDatabase database;
    const db::Connection connection = database.open(db::OpenMode::ReadOnly);
    // Folding lowers case, strips accents and turns ß into ss, but leaves ø, punctuation, % and _
    // as they are, and null stays null.
    const std::vector<std::pair<db::Value, db::Value>> cases{
        {"École Française", "ecole francaise"},
        {"MÜLLER & Søn", "muller & søn"},
        {"Straße", "strasse"},
        {"O'Brien 100% _x_", "o'brien 100% _x_"},
        {"ÅNGSTRÖM", "angstrom"},
        {db::Value(), db::Value()},
    };
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ(connection.scalar("SELECT vtr_fold(?)", {stored}), expected) << stored.toText();
    // Folding both sides of LIKE lets a search typed as %CAFE% find Café.
    EXPECT_EQ(connection.scalar("SELECT vtr_fold('Café') LIKE vtr_fold('%CAFE%')").toInt(), 1);
}
