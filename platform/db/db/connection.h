#pragma once

#include "db/error.h"
#include "db/value.h"

#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vtr::db {

class Connection;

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
    Statement(sqlite3* db, std::string_view sql);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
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
    // Creates a new keyed file; it must not exist yet. The caller gives it its schema.
    static Connection create(const std::filesystem::path& file, const std::string& key);

    Connection() = default;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    bool isOpen() const { return db_ != nullptr; }
    bool isReadOnly() const { return mode_ == OpenMode::ReadOnly; }
    const std::filesystem::path& path() const { return path_; }
    sqlite3* handle() const { return db_; }

    Statement prepare(std::string_view sql) const;
    // Runs one statement and returns the number of rows it changed.
    int execute(std::string_view sql, const Params& params = {}) const;
    std::vector<Row> query(std::string_view sql, const Params& params = {}) const;
    // The first column of the first row, or null when there is no row.
    Value scalar(std::string_view sql, const Params& params = {}) const;
    // Runs statements without parameters, such as pragmas and table definitions.
    void executeScript(std::string_view sql) const;

    // Reads every page and refuses the file as damaged when any fails its checks, saying how
    // many pages do; the check's own lines are the error's detail.
    void verifyPages(const std::string& key) const;

    int schemaMarker() const;
    void setSchemaMarker(int marker) const;
    int schemaVersion() const;
    std::int64_t lastInsertRowid() const;
    int changes() const;
    // Whether a transaction is open on this connection.
    bool inTransaction() const;

    // Closes the file; never fails.
    void close() noexcept;

private:
    Connection(sqlite3* db, std::filesystem::path path, OpenMode mode);
    static Connection openRaw(const std::filesystem::path& file, int flags, OpenMode mode);
    void applyKey(const std::string& key) const;
    void verify(const std::string& key) const;
    std::string damage(const std::string& key) const;
    void verifyWritable() const;

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    OpenMode mode_ = OpenMode::ReadWrite;
};

// A write or read transaction that rolls back on destruction unless committed.
class Transaction
{
public:
    // Exclusive keeps readers out too, for work that must see the file alone.
    enum class Kind { Deferred, Immediate, Exclusive };

    explicit Transaction(const Connection& connection, Kind kind = Kind::Immediate);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    bool isActive() const { return active_; }
    void commit();
    void rollback();

private:
    const Connection& connection_;
    bool active_ = false;
};

// Puts a name in double quotes for SQL text; names come only from our own definitions.
std::string quoteName(std::string_view identifier);

} // namespace vtr::db
