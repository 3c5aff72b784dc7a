#pragma once

#include "db/dialect.h"
#include "db/error.h"
#include "db/location.h"
#include "db/value.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace vtr::db {

class Connection;
namespace detail {
class ConnectionEngine;
class StatementEngine;
} // namespace detail

// What a report's reads may not do while they are guarded.
struct ReadRules
{
    // Whether reading table.column is refused: a statement that reads it then fails.
    std::function<bool(std::string_view table, std::string_view column)> refuses;
    // A statement still running then is stopped and fails.
    std::chrono::steady_clock::time_point deadline;
};

// On a server, guarded reads take the rights of this role: it may read every column but those
// no report may read, and write nothing. The schema makes it.
inline constexpr std::string_view kReportRole = "vtr_report";

// A prepared statement; values go in only as bound parameters.
class Statement
{
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Binds parameters by position, 1-based, in the order given.
    void bindAll(const Params& params);
    void bind(int index, const Value& value);
    void bind(std::string_view name, const Value& value);

    // Runs to the next row: true while a row is there. A failed step is reset before
    // the error leaves, so no lock outlives it.
    bool step();
    // Clears the result and the bindings for another run.
    void reset();

    int parameterCount() const;
    int columnCount() const;
    std::string columnName(int index) const;
    Value column(int index) const;
    std::int64_t columnInt(int index) const;
    Row row() const;

private:
    friend class Connection;
    explicit Statement(std::unique_ptr<detail::StatementEngine> engine);

    std::unique_ptr<detail::StatementEngine> engine_;
};

enum class OpenMode { ReadWrite, ReadOnly };

// One open, keyed database file. Move-only; closes on destruction.
class Connection
{
public:
    // Stored in PRAGMA user_version: tells this system's files from any other database.
    static constexpr int kSchemaMarker = 0x56545231;
    // The newest of this system's schemas that this build knows. A file's version is the
    // `schemaversion` row of its settings table; a file without that table is version 1.
    static constexpr int kSchemaVersion = 2;
    static constexpr int kPageSize = 4096;
    static constexpr int kBusyTimeoutMs = 10000;

    // Opens an existing file and checks the key, the schema marker and that its schema version
    // is not newer than this build knows, with a read.
    static Connection open(const std::filesystem::path& file, const std::string& key,
                           OpenMode mode = OpenMode::ReadWrite);
    // Opens the file, or the server's database, that line 1 of the ini names. A server
    // database that is empty, or not ours, is refused as a foreign file is; the key is the
    // file's only.
    static Connection open(const Location& location, const std::string& key,
                           OpenMode mode = OpenMode::ReadWrite);
    // Creates a new keyed file; it must not exist yet. The caller gives it its schema.
    static Connection create(const std::filesystem::path& file, const std::string& key);
    // The same for either engine: a server's database exists already, made empty by its
    // administrator, and is opened without the checks of a Vantrel database; the caller gives it
    // its schema and refuses one that has tables.
    static Connection create(const Location& location, const std::string& key);

    Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    bool isOpen() const { return engine_ != nullptr; }
    bool isReadOnly() const { return mode_ == OpenMode::ReadOnly; }
    // The file's path; empty on a server.
    const std::filesystem::path& path() const { return location_.file(); }
    const Location& location() const { return location_; }
    Engine engine() const;

    // Through a const connection only reads run: a statement that would write is refused
    // with ReadOnly, on the file as it is prepared, on the server as it runs.
    Statement prepare(std::string_view sql) const;
    std::vector<Row> query(std::string_view sql, const Params& params = {}) const;
    // The first column of the first row, or null when there is no row.
    Value scalar(std::string_view sql, const Params& params = {}) const;

    // The same, free to write, and to lock the rows they read.
    Statement prepare(std::string_view sql);
    std::vector<Row> query(std::string_view sql, const Params& params = {});
    Value scalar(std::string_view sql, const Params& params = {});
    // Runs one statement and returns the number of rows it changed.
    int execute(std::string_view sql, const Params& params = {});
    // Runs statements without parameters, such as pragmas and table definitions.
    void executeScript(std::string_view sql);

    // Reads every page and refuses the file as damaged when any fails its checks, saying how
    // many pages do; the check's own lines are the error's detail.
    void verifyPages(const std::string& key) const;

    int schemaMarker() const;
    void setSchemaMarker(int marker);
    int schemaVersion() const;
    std::int64_t lastInsertRowid() const;
    int changes() const;
    // Whether a transaction is open on this connection.
    bool inTransaction() const;
    // The table's own columns in their defined order, read once per connection.
    const std::vector<std::string>& tableColumns(const std::string& table) const;
    // Whether an index of that name exists now: an upgrade may add one while a program runs.
    bool hasIndex(std::string_view index) const;

    // Calls `trace` with the text of every statement as it is prepared, and of every script
    // run, until cleared with an empty function.
    void setStatementTrace(std::function<void(std::string_view)> trace) const;
    // Keeps every statement to reads within `rules` until unguardReads(), even inside the
    // caller's write transaction. On the server the reads run in a read-only transaction of
    // their own, or a savepoint of the caller's, with the rights of kReportRole; a column the
    // rules refuse must be one that role may not read.
    void guardReads(const ReadRules& rules) const;
    void unguardReads() const noexcept;

    // Closes the file; never fails.
    void close() noexcept;

private:
    friend class Transaction;
    Connection(std::unique_ptr<detail::ConnectionEngine> engine, Location location, OpenMode mode);
    void verify() const;
    Statement prepare(std::string_view sql, bool readOnly) const;

    std::unique_ptr<detail::ConnectionEngine> engine_;
    Location location_;
    OpenMode mode_ = OpenMode::ReadWrite;
    // Read once: a program's schema does not change under it.
    mutable std::map<std::string, std::vector<std::string>> tableColumns_;
    mutable std::function<void(std::string_view)> trace_;
};

// A write or read transaction that rolls back on destruction unless committed.
class Transaction
{
public:
    // Exclusive keeps readers out too, for work that must see the file alone.
    enum class Kind { Deferred, Immediate, Exclusive };

    explicit Transaction(Connection& connection, Kind kind = Kind::Immediate);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    bool isActive() const { return active_; }
    void commit();
    void rollback();

private:
    Connection& connection_;
    bool active_ = false;
};

// Puts a name in double quotes for SQL text; names come only from our own definitions.
std::string quoteName(std::string_view identifier);

} // namespace vtr::db
