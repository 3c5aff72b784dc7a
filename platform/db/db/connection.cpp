#include "db/connection.h"

#include "db/collation.h"
#include "db/filedescriptor.h"
#include "db/filemode.h"
#include "db/fold.h"
#include "db/pagecheck.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

namespace vtr::db {

namespace {

void check(sqlite3* db, int rc, const std::string& context)
{
    if (rc != SQLITE_OK)
        throwSqlite(db, rc, context);
}

// Made here rather than by the engine, so that it has its mode before it holds a byte, and
// so that an existing file is never taken over.
void createEmptyFile(const std::filesystem::path& file)
{
    const FileDescriptor handle(
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (handle.get() < 0) {
        const int error = errno;
        throw Error(ErrorKind::CannotOpen,
                    error == EEXIST
                        ? "The file " + file.string() + " already exists"
                        : "Cannot create " + file.string() + ": " + std::strerror(error));
    }
    // fchmod, not the umask, decides: the group may need to write where the umask says not.
    // The engine gives its journal the same mode.
    if (::fchmod(handle.get(), deskFileMode(folderOf(file))) != 0) {
        const std::string reason = std::strerror(errno);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        throw Error(ErrorKind::CannotOpen,
                    "Cannot set the mode of " + file.string() + ": " + reason);
    }
}

} // namespace

std::string quoteName(std::string_view identifier)
{
    std::string out = "\"";
    for (char c : identifier) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

// ---------------------------------------------------------------- Statement

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db)
{
    const int rc =
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    check(db, rc, "Cannot prepare \"" + std::string(sql) + "\"");
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::bindAll(const Params& params)
{
    for (std::size_t i = 0; i < params.size(); ++i)
        bind(static_cast<int>(i) + 1, params[i]);
}

void Statement::bind(int index, const Value& value)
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

void Statement::bind(std::string_view name, const Value& value)
{
    const std::string key = name.starts_with(':') ? std::string(name) : ":" + std::string(name);
    const int index = sqlite3_bind_parameter_index(stmt_, key.c_str());
    if (index == 0)
        throw Error(ErrorKind::Other, "The statement has no parameter " + key);
    bind(index, value);
}

bool Statement::step()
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

void Statement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::parameterCount() const
{
    return sqlite3_bind_parameter_count(stmt_);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

std::string Statement::columnName(int index) const
{
    const char* name = sqlite3_column_name(stmt_, index);
    return name != nullptr ? name : "";
}

Value Statement::column(int index) const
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

std::int64_t Statement::columnInt(int index) const
{
    return sqlite3_column_int64(stmt_, index);
}

Row Statement::row() const
{
    Row out;
    const int n = columnCount();
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(column(i));
    return out;
}

// ---------------------------------------------------------------- Connection

Connection::Connection(sqlite3* db, std::filesystem::path path, OpenMode mode)
    : db_(db), path_(std::move(path)), mode_(mode)
{
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)), mode_(other.mode_)
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        mode_ = other.mode_;
    }
    return *this;
}

Connection::~Connection()
{
    close();
}

void Connection::close() noexcept
{
    if (db_ != nullptr)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

Connection Connection::openRaw(const std::filesystem::path& file, int flags, OpenMode mode)
{
    sqlite3* db = nullptr;
    // A connection belongs to one thread, so the per-call mutex buys nothing.
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection connection(db, file, mode);
    check(db, rc, "Cannot open " + file.string());
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    registerFolding(db);
    addTextCollation(db);
    return connection;
}

void Connection::applyKey(const std::string& key) const
{
    // An empty key would leave the file unencrypted.
    if (key.empty())
        throw Error(ErrorKind::NoKey, "No database key was given for " + path_.string());
    check(db_, sqlite3_key(db_, key.data(), static_cast<int>(key.size())), "Cannot key the file");
    // SQLCipher 3 does not record the page size in the file: every connection states it.
    executeScript("PRAGMA cipher_page_size = " + std::to_string(kPageSize));
    if (scalar("PRAGMA cipher_version").toText().empty())
        throw Error(ErrorKind::NoCipher,
                    "The database engine is not SQLCipher; files would not be encrypted");
}

// How much of the file is damaged, in a person's words.
std::string Connection::damage(const std::string& key) const
{
    const PageCount pages = countDamagedPages(path_, key, kPageSize);
    if (pages.damaged == 0)
        return "its pages are sound but do not fit together";
    return std::to_string(pages.damaged) + " of " + std::to_string(pages.total) +
           " pages fail their checks";
}

void Connection::verify(const std::string& key) const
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
    if (objects == 0 && std::filesystem::file_size(path_, ec) < kPageSize)
        throw Error(ErrorKind::NotADatabase, where + " cannot be opened: it is not a database");
    if (objects == 0)
        throw Error(ErrorKind::EmptyFile, where + " is empty; it is not a Vantrel database");
    if (schemaMarker() != kSchemaMarker)
        throw Error(ErrorKind::NotVantrel, where + " is a database, but not a Vantrel database");
    const int version = schemaVersion();
    if (version > kSchemaVersion)
        throw Error(ErrorKind::NewerSchema,
                    where + " was made by a newer version of Vantrel (schema version " +
                        std::to_string(version) + "); these programs know versions up to " +
                        std::to_string(kSchemaVersion) + ". Install the newer programs to use it");
}

// A file the engine opened read-only, or a folder where its journal cannot be made, would
// refuse the first write of the day: say so before anyone starts work.
void Connection::verifyWritable() const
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

Connection Connection::open(const std::filesystem::path& file, const std::string& key,
                            OpenMode mode)
{
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // A symbolic link that loops has no status: it exists, but names no file.
    const bool named = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
    if (!std::filesystem::exists(status) && !named)
        throw Error(ErrorKind::CannotOpen,
                    "The database file " + file.string() + " does not exist");
    if (!std::filesystem::is_regular_file(status))
        throw Error(ErrorKind::NotADatabase, file.string() + " is not a database file");
    if (std::filesystem::file_size(file, ec) == 0 && !ec)
        throw Error(ErrorKind::EmptyFile,
                    file.string() + " is empty; it is not a Vantrel database");
    const int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    Connection connection = openRaw(file, flags, mode);
    connection.applyKey(key);
    connection.verify(key);
    if (mode == OpenMode::ReadWrite) {
        connection.verifyWritable();
        connection.executeScript("PRAGMA journal_mode = DELETE");
    }
    return connection;
}

Connection Connection::create(const std::filesystem::path& file, const std::string& key)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(folderOf(file), ec))
        throw Error(ErrorKind::CannotOpen,
                    "The folder " + folderOf(file).string() + " does not exist");
    createEmptyFile(file);
    try {
        Connection connection = openRaw(file, SQLITE_OPEN_READWRITE, OpenMode::ReadWrite);
        connection.applyKey(key);
        connection.executeScript("PRAGMA journal_mode = DELETE");
        return connection;
    } catch (...) {
        std::filesystem::remove(file, ec);
        throw;
    }
}

Statement Connection::prepare(std::string_view sql) const
{
    return Statement(db_, sql);
}

int Connection::execute(std::string_view sql, const Params& params) const
{
    Statement statement = prepare(sql);
    statement.bindAll(params);
    while (statement.step()) {
    }
    return changes();
}

std::vector<Row> Connection::query(std::string_view sql, const Params& params) const
{
    Statement statement = prepare(sql);
    statement.bindAll(params);
    std::vector<Row> rows;
    while (statement.step())
        rows.push_back(statement.row());
    return rows;
}

Value Connection::scalar(std::string_view sql, const Params& params) const
{
    Statement statement = prepare(sql);
    statement.bindAll(params);
    return statement.step() ? statement.column(0) : Value();
}

void Connection::executeScript(std::string_view sql) const
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const std::string detail = message != nullptr ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throwSqlite(writeResultCode(db_, rc), detail, "\"" + std::string(sql) + "\" failed");
    }
}

void Connection::verifyPages(const std::string& key) const
{
    std::string problem;
    try {
        for (const Row& row : query("PRAGMA quick_check"))
            problem += (problem.empty() ? "" : "\n") + row.front().toText();
    } catch (const Error& e) {
        problem = e.detail().empty() ? e.what() : e.detail();
    }
    if (problem == "ok")
        return;
    throw Error(ErrorKind::Damaged, path_.string() + " is damaged: " + damage(key), SQLITE_CORRUPT,
                SQLITE_CORRUPT, problem);
}

int Connection::schemaMarker() const
{
    return static_cast<int>(scalar("PRAGMA user_version").toInt());
}

void Connection::setSchemaMarker(int marker) const
{
    executeScript("PRAGMA user_version = " + std::to_string(marker));
}

int Connection::schemaVersion() const
{
    if (scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'settings'")
            .toInt() == 0)
        return 1;
    const std::string text =
        scalar("SELECT value FROM settings WHERE name = 'schemaversion'").toText();
    int version = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
    if (error != std::errc() || end != text.data() + text.size() || version < 2)
        throw Error(ErrorKind::Damaged, path_.string() + " is damaged: its schema version \"" +
                                            text + "\" is not one these programs wrote");
    return version;
}

bool Connection::inTransaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

std::int64_t Connection::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(db_);
}

int Connection::changes() const
{
    return sqlite3_changes(db_);
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(const Connection& connection, Kind kind) : connection_(connection)
{
    switch (kind) {
    case Kind::Deferred:
        connection_.executeScript("BEGIN");
        break;
    case Kind::Immediate:
        connection_.executeScript("BEGIN IMMEDIATE");
        break;
    case Kind::Exclusive:
        connection_.executeScript("BEGIN EXCLUSIVE");
        break;
    }
    active_ = true;
}

Transaction::~Transaction()
{
    if (active_) {
        try {
            rollback();
        } catch (...) {
            // A failed rollback leaves nothing to do: the engine undoes the journal itself.
        }
    }
}

void Transaction::commit()
{
    connection_.executeScript("COMMIT");
    active_ = false;
}

void Transaction::rollback()
{
    active_ = false;
    connection_.executeScript("ROLLBACK");
}

} // namespace vtr::db
