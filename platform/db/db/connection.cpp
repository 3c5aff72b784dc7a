/*
 * Puts Connection, Statement and Transaction in front of an engine object, picking the SQLite one
 * for a file and the PostgreSQL one for a server location. Opening a file first checks the path
 * itself, then keys the engine, then checks the key, the schema marker and the schema version, in
 * that order. Creating a file makes it empty here with its mode set, and deletes it again if the
 * engine cannot take it. Statement and most Connection calls hand their work to the engine;
 * Connection keeps only a per-connection cache of table columns and an optional trace callback. A
 * Transaction begins in its constructor and rolls back in its destructor unless committed.
 */
#include "db/connection.h"

#include "db/engine.h"
#include "db/filedescriptor.h"
#include "db/filemode.h"
#include "db/pgengine.h"
#include "db/sqliteengine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

namespace vtr::db {

namespace {

// Made here rather than by the engine, so that it has its mode before it holds a byte, and
// so that an existing file is never taken over.
void createEmptyFile(const std::filesystem::path& file)
{
    // O_CREAT with O_EXCL fails when anything already exists at the path, even a dangling symbolic
    // link, so this call only ever creates a new file. The file starts at 0600 until fchmod below
    // sets its final mode.
    const FileDescriptor handle(
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (handle.get() < 0) {
        // errno is copied at once, because building the message strings can change it.
        const int error = errno;
        throw Error(ErrorKind::CannotOpen,
                    error == EEXIST
                        ? "The file " + file.string() + " already exists"
                        : "Cannot create " + file.string() + ": " + std::strerror(error));
    }
    // fchmod, not the umask, decides: the group may need to write where the umask says not.
    // The engine gives its journal the same mode.
    if (::fchmod(handle.get(), deskFileMode(folderOf(file))) != 0) {
        // The reason is read before remove, which may change errno.
        const std::string reason = std::strerror(errno);
        std::error_code ignored;
        // The file was made by this call, so removing it only undoes this call's own work, and a
        // retry does not fail with "already exists".
        std::filesystem::remove(file, ignored);
        throw Error(ErrorKind::CannotOpen,
                    "Cannot set the mode of " + file.string() + ": " + reason);
    }
}

// Takes the statement by value, so it is destroyed when this returns. Steps it to the end and
// copies each row; an empty result gives an empty vector.
std::vector<Row> rowsOf(Statement statement, const Params& params)
{
    statement.bindAll(params);
    std::vector<Row> rows;
    while (statement.step())
        rows.push_back(statement.row());
    return rows;
}

// Steps only once, and the rest of the result is never read. With no row the result is a default
// Value, which the header calls null.
Value firstValueOf(Statement statement, const Params& params)
{
    statement.bindAll(params);
    return statement.step() ? statement.column(0) : Value();
}

} // namespace

// Each double quote inside is doubled, so a"b becomes "a""b".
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

Statement::Statement(std::unique_ptr<detail::StatementEngine> engine) : engine_(std::move(engine))
{
}

Statement::Statement(Statement&& other) noexcept = default;
Statement& Statement::operator=(Statement&& other) noexcept = default;
Statement::~Statement() = default;

void Statement::bindAll(const Params& params)
{
    // params[0] goes to parameter 1, params[1] to parameter 2, and so on.
    for (std::size_t i = 0; i < params.size(); ++i)
        bind(static_cast<int>(i) + 1, params[i]);
}

void Statement::bind(int index, const Value& value)
{
    engine_->bind(index, value);
}

void Statement::bind(std::string_view name, const Value& value)
{
    // Accepts the name with or without its colon: "id" and ":id" both look up ":id". An index of 0
    // means the statement has no such parameter.
    const std::string key = name.starts_with(':') ? std::string(name) : ":" + std::string(name);
    const int index = engine_->parameterIndex(key);
    if (index == 0)
        throw Error(ErrorKind::Other, "The statement has no parameter " + key);
    bind(index, value);
}

bool Statement::step()
{
    return engine_->step();
}

void Statement::reset()
{
    engine_->reset();
}

int Statement::parameterCount() const
{
    return engine_->parameterCount();
}

int Statement::columnCount() const
{
    return engine_->columnCount();
}

std::string Statement::columnName(int index) const
{
    return engine_->columnName(index);
}

Value Statement::column(int index) const
{
    return engine_->column(index);
}

std::int64_t Statement::columnInt(int index) const
{
    return engine_->column(index).toInt();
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

Connection::Connection() = default;

Connection::Connection(std::unique_ptr<detail::ConnectionEngine> engine, Location location,
                       OpenMode mode)
    : engine_(std::move(engine)), location_(std::move(location)), mode_(mode)
{
}

Connection::Connection(Connection&& other) noexcept = default;

// The self-move check stops close() from dropping the engine this object is about to take. The
// current engine is closed before the other's is taken.
Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        close();
        engine_ = std::move(other.engine_);
        location_ = std::move(other.location_);
        mode_ = other.mode_;
        tableColumns_ = std::move(other.tableColumns_);
        trace_ = std::move(other.trace_);
    }
    return *this;
}

Connection::~Connection() = default;

void Connection::close() noexcept
{
    // After this isOpen() is false. The column cache is cleared, but the trace callback is kept.
    engine_.reset();
    tableColumns_.clear();
}

void Connection::verify() const
{
    const std::string where = location_.describe();
    // The marker is checked first, so a foreign database is refused before its settings table is
    // read for a version.
    if (schemaMarker() != kSchemaMarker)
        throw Error(ErrorKind::NotVantrel, where + " is a database, but not a Vantrel database");
    const int version = schemaVersion();
    if (version > kSchemaVersion)
        throw Error(ErrorKind::NewerSchema,
                    where + " was made by a newer version of Vantrel (schema version " +
                        std::to_string(version) + "); these programs know versions up to " +
                        std::to_string(kSchemaVersion) + ". Install the newer programs to use it");
}

Connection Connection::open(const std::filesystem::path& file, const std::string& key,
                            OpenMode mode)
{
    std::error_code ec;
    // Passing ec keeps a missing or unreadable path from throwing here; the checks below turn it
    // into an Error.
    const auto status = std::filesystem::status(file, ec);
    // A symbolic link that loops has no status: it exists, but names no file.
    const bool named = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
    // A dangling or looping link gets past this check and is then refused by the regular-file
    // check as not a database file, not as missing.
    if (!std::filesystem::exists(status) && !named)
        throw Error(ErrorKind::CannotOpen,
                    "The database file " + file.string() + " does not exist");
    if (!std::filesystem::is_regular_file(status))
        throw Error(ErrorKind::NotADatabase, file.string() + " is not a database file");
    // When the size cannot be read, ec is set and this check is skipped, leaving the engine to
    // fail on the file.
    if (std::filesystem::file_size(file, ec) == 0 && !ec)
        throw Error(ErrorKind::EmptyFile,
                    file.string() + " is empty; it is not a Vantrel database");
    auto engine = std::make_unique<detail::SqliteConnection>(file, mode);
    // The key is applied before anything is read; verifyKeyAndContent then checks it against the
    // file's content.
    engine->applyKey(key);
    engine->verifyKeyAndContent(key);
    // Keeps a reference to the engine that stays valid after it moves into the connection, which
    // owns it from then on.
    detail::SqliteConnection& sqlite = *engine;
    Connection connection(std::move(engine), file, mode);
    connection.verify();
    // A read-only open skips the writability check and the journal-mode change.
    if (mode == OpenMode::ReadWrite) {
        sqlite.verifyWritable();
        connection.executeScript("PRAGMA journal_mode = DELETE");
    }
    return connection;
}

Connection Connection::open(const Location& location, const std::string& key, OpenMode mode)
{
    if (!location.isServer())
        return open(location.file(), key, mode);
    Connection connection(std::make_unique<detail::PgConnection>(location, mode), location, mode);
    connection.verify();
    return connection;
}

Engine Connection::engine() const
{
    return location_.isServer() ? Engine::Server : Engine::File;
}

Connection Connection::create(const std::filesystem::path& file, const std::string& key)
{
    std::error_code ec;
    // Checking the folder first gives a message that names the folder, instead of the error from
    // ::open.
    if (!std::filesystem::is_directory(folderOf(file), ec))
        throw Error(ErrorKind::CannotOpen,
                    "The folder " + folderOf(file).string() + " does not exist");
    createEmptyFile(file);
    try {
        auto engine = std::make_unique<detail::SqliteConnection>(file, OpenMode::ReadWrite);
        engine->applyKey(key);
        Connection connection(std::move(engine), file, OpenMode::ReadWrite);
        connection.executeScript("PRAGMA journal_mode = DELETE");
        return connection;
    } catch (...) {
        // Any failure after the file exists removes it before the error goes on; a failure to
        // remove it is ignored.
        std::filesystem::remove(file, ec);
        throw;
    }
}

Connection Connection::create(const Location& location, const std::string& key)
{
    if (!location.isServer())
        return create(location.file(), key);
    // No verify() here: the server database is expected to be empty and is not checked as a
    // Vantrel database.
    return Connection(std::make_unique<detail::PgConnection>(location, OpenMode::ReadWrite),
                      location, OpenMode::ReadWrite);
}

Statement Connection::prepare(std::string_view sql, bool readOnly) const
{
    // The trace runs before preparing, so a statement the engine rejects is still traced.
    if (trace_)
        trace_(sql);
    return Statement(
        engine_->prepare(sql, readOnly ? detail::Access::ReadOnly : detail::Access::ReadWrite));
}

Statement Connection::prepare(std::string_view sql) const
{
    // The const overload always asks for read-only access, and the non-const one below for
    // read-write. Whether the connection is const decides which one query and scalar reach.
    return prepare(sql, true);
}

Statement Connection::prepare(std::string_view sql)
{
    return prepare(sql, false);
}

std::vector<Row> Connection::query(std::string_view sql, const Params& params) const
{
    return rowsOf(prepare(sql), params);
}

std::vector<Row> Connection::query(std::string_view sql, const Params& params)
{
    return rowsOf(prepare(sql), params);
}

Value Connection::scalar(std::string_view sql, const Params& params) const
{
    return firstValueOf(prepare(sql), params);
}

Value Connection::scalar(std::string_view sql, const Params& params)
{
    return firstValueOf(prepare(sql), params);
}

int Connection::execute(std::string_view sql, const Params& params)
{
    Statement statement = prepare(sql);
    statement.bindAll(params);
    // Steps until done, dropping any rows; the count comes from the engine's changes() afterwards.
    while (statement.step()) {
    }
    return changes();
}

void Connection::executeScript(std::string_view sql)
{
    if (trace_)
        trace_(sql);
    engine_->executeScript(sql);
}

void Connection::verifyPages(const std::string& key) const
{
    engine_->verifyPages(key);
}

int Connection::schemaMarker() const
{
    return engine_->schemaMarker();
}

void Connection::setSchemaMarker(int marker)
{
    engine_->setSchemaMarker(marker);
}

int Connection::schemaVersion() const
{
    // A file without a settings table counts as version 1.
    if (!engine_->hasTable("settings"))
        return 1;
    const std::string text =
        scalar("SELECT value FROM settings WHERE name = 'schemaversion'").toText();
    int version = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
    // The whole text must be a decimal number of at least 2: "2" gives 2, while "2x" (not fully
    // read), "1" (too small) or "abc" (parse error) are refused as damage.
    if (error != std::errc() || end != text.data() + text.size() || version < 2)
        throw Error(ErrorKind::Damaged, location_.describe() +
                                            " is damaged: its schema version \"" + text +
                                            "\" is not one these programs wrote");
    return version;
}

bool Connection::inTransaction() const
{
    return engine_->inTransaction();
}

bool Connection::hasIndex(std::string_view index) const
{
    return engine_->hasIndex(index);
}

const std::vector<std::string>& Connection::tableColumns(const std::string& table) const
{
    const auto found = tableColumns_.find(table);
    if (found != tableColumns_.end())
        return found->second;
    // std::map nodes do not move, so the returned reference stays valid until close() or a
    // move-assignment clears the cache.
    return tableColumns_.emplace(table, engine_->tableColumns(table)).first->second;
}

void Connection::setStatementTrace(std::function<void(std::string_view)> trace) const
{
    // The function is const because it only sets the mutable callback.
    trace_ = std::move(trace);
}

void Connection::guardReads(const ReadRules& rules) const
{
    engine_->guardReads(rules);
}

void Connection::unguardReads() const noexcept
{
    engine_->unguardReads();
}

std::int64_t Connection::lastInsertRowid() const
{
    return engine_->lastInsertRowid();
}

int Connection::changes() const
{
    return engine_->changes();
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& connection, Kind kind) : connection_(connection)
{
    // active_ is set only after begin succeeds; if begin throws, the constructor fails and there
    // is nothing to roll back.
    connection_.engine_->begin(kind);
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
    // active_ is cleared only after a successful commit, so a failed commit is still rolled back
    // by the destructor.
    connection_.engine_->commit();
    active_ = false;
}

void Transaction::rollback()
{
    // active_ is cleared first, so a rollback that throws is not tried again by the destructor.
    active_ = false;
    connection_.engine_->rollback();
}

} // namespace vtr::db
