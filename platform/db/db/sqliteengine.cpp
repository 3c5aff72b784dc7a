/*
 * SQLite and SQLCipher sit behind the engine interfaces here: a connection opens an existing file,
 * keys it, checks its content and whether it can be written, and runs scripts, scalars and
 * transactions, while each statement wraps one prepared statement and maps Value to and from
 * SQLite's storage classes. Reads can be guarded: guardReads copies the rules into the connection
 * and hands their address to an authorizer and a progress handler, and unguardReads removes both
 * and puts query_only back as it was. Every SQLite failure leaves through throwSqlite, so callers
 * see one Error type.
 */
#include "db/sqliteengine.h"

#include "db/collation.h"
#include "db/fold.h"
#include "db/pagecheck.h"

#include <sqlite3.h>
#include <unistd.h>

#include <utility>

namespace vtr::db::detail {

namespace {

// Virtual-machine steps between looks at the clock while reads are guarded: often enough to
// stop within a blink, seldom enough to cost nothing.
constexpr int kStepsBetweenChecks = 10'000;

// Any result other than SQLITE_OK throws with `context`; step's SQLITE_ROW and SQLITE_DONE are not
// OK, so step checks its own result.
void check(sqlite3* db, int rc, const std::string& context)
{
    if (rc != SQLITE_OK)
        throwSqlite(db, rc, context);
}

// Owns one prepared statement, finalized in the destructor; copying is deleted so that it is
// finalized once.
class SqliteStatement final : public StatementEngine
{
public:
    // Only the first statement in `sql` is compiled, since the unparsed tail is dropped. A
    // ReadOnly request refuses any statement SQLite reports as possibly writing.
    SqliteStatement(sqlite3* db, std::string_view sql, Access access) : db_(db)
    {
        const int rc =
            sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
        check(db, rc, "Cannot prepare \"" + std::string(sql) + "\"");
        if (access == Access::ReadOnly && sqlite3_stmt_readonly(stmt_) == 0) {
            // The destructor does not run when a constructor throws, so the statement is finalized
            // here.
            sqlite3_finalize(stmt_);
            throw Error(ErrorKind::ReadOnly, "the database cannot be written on this connection", 0,
                        0, "\"" + std::string(sql) + "\" writes, where only reading is allowed");
        }
    }
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are 1-based. Any value that is not null, integer or real is bound as text.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because `text` is destroyed at the end of its
    // block.
    void bind(int index, const Value& value) override
    {
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(stmt_, index);
        } else if (value.isInteger()) {
            rc = sqlite3_bind_int64(stmt_, index, value.toInt());
        } else if (value.isReal()) {
            rc = sqlite3_bind_double(stmt_, index, value.toReal());
        } else {
            const std::string text = value.toText();
            rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
        }
        check(db_, rc, "Cannot bind parameter " + std::to_string(index));
    }

    // SQLite returns 0 when no parameter has this name, and the name must include its prefix
    // character.
    int parameterIndex(std::string_view name) const override
    {
        return sqlite3_bind_parameter_index(stmt_, std::string(name).c_str());
    }

    // Returns true for each row and false once the statement is done. Any other result throws
    // after resetting the statement.
    bool step() override
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        const std::string sql = sqlite3_sql(stmt_) != nullptr ? sqlite3_sql(stmt_) : "";
        const std::string detail = sqlite3_errmsg(db_);
        // Read before the reset, which clears the system error behind it.
        const int code = writeResultCode(db_, rc);
        // Reset before the error leaves, or the statement keeps the file locked.
        sqlite3_reset(stmt_);
        throwSqlite(code, detail, "\"" + sql + "\" failed");
    }

    // Clearing the bindings as well means the next run starts with every parameter null, not with
    // the last run's values.
    void reset() override
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    int parameterCount() const override { return sqlite3_bind_parameter_count(stmt_); }
    int columnCount() const override { return sqlite3_column_count(stmt_); }

    std::string columnName(int index) const override
    {
        const char* name = sqlite3_column_name(stmt_, index);
        return name != nullptr ? name : "";
    }

    // The default case covers TEXT and BLOB. The text pointer is taken before the byte count, the
    // order SQLite asks for, and the count bounds the string, so embedded zeros are kept.
    Value column(int index) const override
    {
        switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER:
            return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index)));
        case SQLITE_FLOAT:
            return Value(sqlite3_column_double(stmt_, index));
        case SQLITE_NULL:
            return Value();
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
            return Value(
                std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index))));
        }
        }
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// An authorizer callback: only column reads are judged, and every other action, or a read with no
// table or column named, is allowed.
int authorizeRead(void* context, int action, const char* table, const char* column,
                  const char* /*database*/, const char* /*trigger*/)
{
    const auto& rules = *static_cast<const ReadRules*>(context);
    if (action != SQLITE_READ || table == nullptr || column == nullptr)
        return SQLITE_OK;
    // Refused outright: a column read as null would make a report silently wrong.
    return rules.refuses(table, column) ? SQLITE_DENY : SQLITE_OK;
}

// A progress handler: a nonzero return interrupts the running statement, which then fails. It is
// asked every kStepsBetweenChecks steps whether the steady clock has passed the rules' deadline.
int pastDeadline(void* context)
{
    return std::chrono::steady_clock::now() > static_cast<const ReadRules*>(context)->deadline ? 1
                                                                                               : 0;
}

} // namespace

// No create flag is passed, so the file must already exist. After opening, the connection turns on
// extended result codes, waits up to kBusyTimeoutMs on a locked file, and adds the folding
// functions and the text collation.
SqliteConnection::SqliteConnection(const std::filesystem::path& file, OpenMode mode) : path_(file)
{
    const int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    // A connection belongs to one thread, so the per-call mutex buys nothing.
    const int rc = sqlite3_open_v2(file.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        // A handle comes back even when opening fails.
        sqlite3_close_v2(db_);
        throwSqlite(rc, reason, "Cannot open " + file.string());
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, Connection::kBusyTimeoutMs);
    registerFolding(db_);
    addTextCollation(db_);
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close_v2(db_);
}

// Parameters bind by position from 1. The result is the first column of the first row, or a null
// Value when there are no rows.
Value SqliteConnection::scalar(std::string_view sql, const Params& params)
{
    SqliteStatement statement(db_, sql, Access::ReadWrite);
    for (std::size_t i = 0; i < params.size(); ++i)
        statement.bind(static_cast<int>(i) + 1, params[i]);
    return statement.step() ? statement.column(0) : Value();
}

// A SQLCipher key is meant to be given before anything reads the file's pages, and the page size
// is set right after it.
void SqliteConnection::applyKey(const std::string& key)
{
    // An empty key would leave the file unencrypted.
    if (key.empty())
        throw Error(ErrorKind::NoKey, "No database key was given for " + path_.string());
    check(db_, sqlite3_key(db_, key.data(), static_cast<int>(key.size())), "Cannot key the file");
    // SQLCipher 3 does not record the page size in the file: every connection states it.
    executeScript("PRAGMA cipher_page_size = " + std::to_string(Connection::kPageSize));
    if (scalar("PRAGMA cipher_version").toText().empty())
        throw Error(ErrorKind::NoCipher,
                    "The database engine is not SQLCipher; files would not be encrypted");
}

// How much of the file is damaged, in a person's words.
std::string SqliteConnection::damage(const std::string& key) const
{
    // When no page fails its own check, the damage lies in how the pages refer to one another.
    const PageCount pages = countDamagedPages(path_, key, Connection::kPageSize);
    if (pages.damaged == 0)
        return "its pages are sound but do not fit together";
    return std::to_string(pages.damaged) + " of " + std::to_string(pages.total) +
           " pages fail their checks";
}

// The first read of sqlite_master is where a wrong key shows, as NotADatabase. The error is thrown
// again with the path and a plainer reason, keeping its kind and codes.
void SqliteConnection::verifyKeyAndContent(const std::string& key)
{
    const std::string where = path_.string();
    std::int64_t objects = 0;
    try {
        objects = scalar("SELECT count(*) FROM sqlite_master").toInt();
    } catch (const Error& e) {
        const std::string reason =
            e.kind() == ErrorKind::NotADatabase
                ? "it is not a database, or it was made with another key"
                : (e.kind() == ErrorKind::Damaged ? "it is damaged: " + damage(key) : e.reason());
        throw Error(e.kind(), where + " cannot be opened: " + reason, e.code(), e.extendedCode(),
                    e.detail());
    }
    // The engine takes a file shorter than one page for an empty database.
    std::error_code ec;
    // A 100-byte file with no objects is reported as not a database, while a file of a full page
    // or more with none is EmptyFile.
    if (objects == 0 && std::filesystem::file_size(path_, ec) < Connection::kPageSize)
        throw Error(ErrorKind::NotADatabase, where + " cannot be opened: it is not a database");
    if (objects == 0)
        throw Error(ErrorKind::EmptyFile, where + " is empty; it is not a Vantrel database");
}

// The folder is checked as well as the file, since SQLite writes its journal files beside the
// database.
void SqliteConnection::verifyWritable()
{
    const std::string where = path_.string();
    if (sqlite3_db_readonly(db_, "main") == 1)
        throw Error(ErrorKind::ReadOnly,
                    where + " is write-protected; ask whoever looks after the shared folder to "
                            "allow writing to it");
    const std::filesystem::path folder = path_.has_parent_path() ? path_.parent_path() : ".";
    if (access(folder.c_str(), W_OK) != 0)
        throw Error(ErrorKind::FolderReadOnly,
                    "The folder " + folder.string() +
                        " is read-only; ask whoever looks after the shared folder for write "
                        "access to it");
}

std::unique_ptr<StatementEngine> SqliteConnection::prepare(std::string_view sql, Access access)
{
    return std::make_unique<SqliteStatement>(db_, sql, access);
}

// Runs every statement in `sql`, with no parameters. SQLite's message is copied before it is freed
// and is preferred over the generic text for the code.
void SqliteConnection::executeScript(std::string_view sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const std::string detail = message != nullptr ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throwSqlite(writeResultCode(db_, rc), detail, "\"" + std::string(sql) + "\" failed");
    }
}

// Counts the rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
int SqliteConnection::changes() const
{
    return sqlite3_changes(db_);
}

std::int64_t SqliteConnection::lastInsertRowid()
{
    return sqlite3_last_insert_rowid(db_);
}

// SQLite leaves autocommit mode only while a transaction is open.
bool SqliteConnection::inTransaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

// Deferred takes locks at first use, while Immediate and Exclusive take the write lock at BEGIN,
// so a busy file fails there rather than later.
void SqliteConnection::begin(Transaction::Kind kind)
{
    switch (kind) {
    case Transaction::Kind::Deferred:
        executeScript("BEGIN");
        break;
    case Transaction::Kind::Immediate:
        executeScript("BEGIN IMMEDIATE");
        break;
    case Transaction::Kind::Exclusive:
        executeScript("BEGIN EXCLUSIVE");
        break;
    }
}

void SqliteConnection::commit()
{
    executeScript("COMMIT");
}

void SqliteConnection::rollback()
{
    executeScript("ROLLBACK");
}

// The marker is SQLite's user_version, an integer kept in the file header.
int SqliteConnection::schemaMarker()
{
    return static_cast<int>(scalar("PRAGMA user_version").toInt());
}

void SqliteConnection::setSchemaMarker(int marker)
{
    executeScript("PRAGMA user_version = " + std::to_string(marker));
}

bool SqliteConnection::hasTable(std::string_view table)
{
    return scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                  {std::string(table)})
               .toInt() != 0;
}

bool SqliteConnection::hasIndex(std::string_view index)
{
    return scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?",
                  {std::string(index)})
               .toInt() != 0;
}

std::vector<std::string> SqliteConnection::tableColumns(std::string_view table)
{
    SqliteStatement statement(db_, "PRAGMA table_info(" + quoteName(table) + ")",
                              Access::ReadWrite);
    std::vector<std::string> columns;
    while (statement.step())
        columns.push_back(statement.column(1).toText());
    return columns;
}

// quick_check returns the single row "ok" when the file is sound, and otherwise one row per
// problem, joined here by newlines. A check that cannot run counts as damage too, with its error
// as the problem.
void SqliteConnection::verifyPages(const std::string& key)
{
    std::string problem;
    try {
        SqliteStatement statement(db_, "PRAGMA quick_check", Access::ReadWrite);
        while (statement.step())
            problem += (problem.empty() ? "" : "\n") + statement.column(0).toText();
    } catch (const Error& e) {
        problem = e.detail().empty() ? e.what() : e.detail();
    }
    if (problem == "ok")
        return;
    throw Error(ErrorKind::Damaged, path_.string() + " is damaged: " + damage(key), SQLITE_CORRUPT,
                SQLITE_CORRUPT, problem);
}

// rules_ is a member, and its address goes to both callbacks, so the rules stay valid while the
// guard is on. The earlier query_only setting is remembered so that unguarding does not clear one
// that was already set.
void SqliteConnection::guardReads(const ReadRules& rules)
{
    // query_only refuses writes even inside the caller's write transaction, as start of day
    // needs, and leaves that transaction as it was.
    wasQueryOnly_ = scalar("PRAGMA query_only").toInt() != 0;
    executeScript("PRAGMA query_only = 1");
    rules_ = rules;
    sqlite3_set_authorizer(db_, authorizeRead, &rules_);
    sqlite3_progress_handler(db_, kStepsBetweenChecks, pastDeadline, &rules_);
}

// The handlers are removed first, so they are gone even when turning query_only off fails.
void SqliteConnection::unguardReads() noexcept
{
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    if (wasQueryOnly_)
        return;
    try {
        executeScript("PRAGMA query_only = 0");
    } catch (const Error&) {
        // The connection stays unable to write: safe, and the caller's next write says so.
    }
}

} // namespace vtr::db::detail
