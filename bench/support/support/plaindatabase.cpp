/*
 * Runs a benchmark's floor queries straight through sqlite3 or libpq, behind two small abstract
 * engines. connect picks the engine from the DemoDatabase: a keyed SqliteConnection on the file,
 * or a PgConnection to the server's URI. PlainDatabase holds that connection, and each
 * PlainStatement holds one statement it prepared. Every run steps through all rows and adds each
 * cell's size to a byte counter on the object, so a timed query reads what a program would.
 * firstInteger turns a run's first cell into an integer, and begin and commit wrap writes on the
 * same connection.
 */
#include "support/plaindatabase.h"

#include "db/collation.h"
#include "db/fold.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vtr::bench {

namespace detail {

// A prepared statement that can run many times. run returns the row count and, when `first` is not
// null, writes the first row's first cell into it as text.
class PlainStatementEngine
{
public:
    virtual ~PlainStatementEngine() = default;
    // Reads every cell; gives the rows and the first cell.
    virtual std::size_t run(const db::Params& params, std::string* first) = 0;
};

// One open connection. The statements it prepares borrow its handle, so they must be destroyed
// before it.
class PlainConnectionEngine
{
public:
    virtual ~PlainConnectionEngine() = default;
    virtual std::unique_ptr<PlainStatementEngine> prepare(const std::string& sql) = 0;
    // Runs a statement once, as PlainStatementEngine::run does.
    virtual std::size_t run(const std::string& sql, const db::Params& params,
                            std::string* first) = 0;
    virtual void execute(const std::string& sql) = 0;
};

} // namespace detail

namespace {

using detail::PlainConnectionEngine;
using detail::PlainStatementEngine;

// Owns an sqlite3_stmt prepared in the constructor; db_ is the connection's handle and is only
// used for error text.
class SqliteStatement final : public PlainStatementEngine
{
public:
    SqliteStatement(sqlite3* db, const std::string& sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK)
            throw std::runtime_error("sqlite3_prepare_v2: " + std::string(sqlite3_errmsg(db)));
    }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement() override { sqlite3_finalize(statement_); }

    std::size_t run(const db::Params& params, std::string* first) override
    {
        // Resetting first lets a statement start over even when an earlier run threw mid-step.
        // Bindings survive a reset, so a parameter left out this time keeps its last value.
        sqlite3_reset(statement_);
        // Parameters are bound by name, so {7, "x"} goes to $1 and $2. A name the SQL never uses
        // gets index 0, and its bind's failure code is ignored.
        for (std::size_t i = 0; i < params.size(); ++i)
            bind(sqlite3_bind_parameter_index(statement_, ("$" + std::to_string(i + 1)).c_str()),
                 params[i]);
        std::size_t rows = 0;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement_)) == SQLITE_ROW) {
            // The test reads the old value, so only the first row (rows going from 0 to 1) copies
            // its first column.
            if (rows++ == 0 && first != nullptr)
                *first = text(0);
            for (int column = 0; column < sqlite3_column_count(statement_); ++column)
                bytes_ += cell(column);
        }
        // The loop also stops on an error code; anything but SQLITE_DONE throws, and the rows
        // already read are not returned.
        if (rc != SQLITE_DONE)
            throw std::runtime_error("sqlite3_step: " + std::string(sqlite3_errmsg(db_)));
        sqlite3_reset(statement_);
        return rows;
    }

private:
    // Chooses the sqlite3 bind by the Value's kind: null, then integer, then real, and everything
    // else as text.
    void bind(int index, const db::Value& value)
    {
        if (value.isNull())
            sqlite3_bind_null(statement_, index);
        else if (value.isInteger())
            sqlite3_bind_int64(statement_, index, value.toInt());
        else if (value.isReal())
            sqlite3_bind_double(statement_, index, value.toReal());
        else {
            const std::string text = value.toText();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the local string may die when this
            // block ends.
            sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
    }

    // Each value read as its own type, as a program reads it.
    std::size_t cell(int column) const
    {
        // Numbers count 8 bytes when nonzero and 0 when zero; the comparison makes sure the value
        // is actually fetched. For example, 42 counts 8 and 0 counts 0.
        switch (sqlite3_column_type(statement_, column)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(statement_, column) != 0 ? 8 : 0;
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement_, column) != 0.0 ? 8 : 0;
        case SQLITE_NULL:
            return 0;
        default:
            // Both text and blob cells come here and are measured by their text form.
            return text(column).size();
        }
    }

    std::string_view text(int column) const
    {
        // A null pointer (a NULL cell) gives an empty view. column_text is called before
        // column_bytes, so the length is that of the text form.
        const unsigned char* text = sqlite3_column_text(statement_, column);
        return text == nullptr ? std::string_view()
                               : std::string_view(reinterpret_cast<const char*>(text),
                                                  sqlite3_column_bytes(statement_, column));
    }

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    std::size_t bytes_ = 0; // what was read, kept so that no read is left out
};

// Opens an existing file read-write without the create flag, so a missing file fails rather than
// making an empty one.
class SqliteConnection final : public PlainConnectionEngine
{
public:
    SqliteConnection(const std::filesystem::path& file, const std::string& key)
    {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            // A handle can come back even when the open fails, so it is closed before throwing.
            sqlite3_close_v2(db_);
            throw std::runtime_error("Cannot open " + file.string());
        }
        sqlite3_busy_timeout(db_, db::Connection::kBusyTimeoutMs);
        // The key goes in with its byte length before any statement reads the file, and the page
        // size is set to match db::Connection's.
        if (sqlite3_key(db_, key.data(), static_cast<int>(key.size())) != SQLITE_OK)
            throw std::runtime_error("Cannot key " + file.string());
        execute("PRAGMA cipher_page_size = " + std::to_string(db::Connection::kPageSize));
        // What every connection to the file has: the statements name them.
        db::addTextCollation(db_);
        // The collation and folding functions are registered because the statements this file runs
        // name them.
        db::registerFolding(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    // close_v2 postpones the real close until every statement prepared on this handle is
    // finalized.
    ~SqliteConnection() override { sqlite3_close_v2(db_); }

    std::unique_ptr<PlainStatementEngine> prepare(const std::string& sql) override
    {
        return std::make_unique<SqliteStatement>(db_, sql);
    }

    std::size_t run(const std::string& sql, const db::Params& params, std::string* first) override
    {
        // A temporary statement is prepared, run and finalized within this call.
        return SqliteStatement(db_, sql).run(params, first);
    }

    void execute(const std::string& sql) override
    {
        // sqlite3_exec runs each statement in the string in turn and reads no rows.
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    }

private:
    sqlite3* db_ = nullptr;
};

struct ClearResult
{
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

// Takes ownership of raw first, so the result is cleared even when this throws. A null result
// counts as fatal, and only COMMAND_OK and TUPLES_OK pass.
Result checked(PGconn* conn, PGresult* raw, const std::string& what)
{
    Result result(raw);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(what + ": " + PQerrorMessage(conn));
    return result;
}

// The parameters as text, null as no text: the server reads each as its column's type.
class PgParams
{
public:
    // Reserving the full size up front means push_back never reallocates texts_, so the c_str
    // pointers kept in values_ stay valid.
    explicit PgParams(const db::Params& params)
    {
        texts_.reserve(params.size());
        for (const db::Value& value : params) {
            texts_.push_back(value.toText());
            // A null Value becomes a null pointer, which libpq sends as SQL NULL. texts_ still
            // gets an entry, so both vectors keep one slot per parameter.
            values_.push_back(value.isNull() ? nullptr : texts_.back().c_str());
        }
    }

    int count() const { return static_cast<int>(values_.size()); }
    const char* const* values() const { return values_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<const char*> values_;
};

// Reads every cell of the result; gives its rows and its first cell.
std::size_t readAll(const PGresult* result, std::size_t& bytes, std::string* first)
{
    // PQgetlength gives the byte length of each non-null cell's text. Null cells add nothing.
    const int rows = PQntuples(result);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < PQnfields(result); ++column)
            bytes += PQgetisnull(result, row, column) != 0
                         ? 0
                         : std::string_view(PQgetvalue(result, row, column),
                                            PQgetlength(result, row, column))
                               .size();
    // libpq returns "" for a null cell, so a null first cell comes out as empty text.
    if (rows > 0 && first != nullptr)
        *first = PQgetvalue(result, 0, 0);
    return static_cast<std::size_t>(rows);
}

// A named server-side statement. Its name is "plain" followed by the connection's counter (plain1,
// plain2, ...), so names never repeat within one connection.
class PgStatement final : public PlainStatementEngine
{
public:
    PgStatement(PGconn* conn, const std::string& sql, int number)
        : conn_(conn), name_("plain" + std::to_string(number))
    {
        // The result is cleared at once and is only checked for failure. With no types given, the
        // server infers each parameter's type.
        checked(conn, PQprepare(conn, name_.c_str(), sql.c_str(), 0, nullptr), sql);
    }
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;
    // Deallocating on the server requires the connection to still be open. Errors from it are
    // ignored.
    ~PgStatement() override { PQclear(PQexec(conn_, ("DEALLOCATE " + name_).c_str())); }

    std::size_t run(const db::Params& params, std::string* first) override
    {
        // values must outlive the PQexecPrepared call, which reads through its pointers.
        const PgParams values(params);
        const Result result = checked(conn_,
                                      PQexecPrepared(conn_, name_.c_str(), values.count(),
                                                     values.values(), nullptr, nullptr, 0),
                                      name_);
        return readAll(result.get(), bytes_, first);
    }

private:
    PGconn* conn_;
    std::string name_;
    std::size_t bytes_ = 0; // what was read, kept so that no read is left out
};

class PgConnection final : public PlainConnectionEngine
{
public:
    // A connection failure throws with libpq's message.
    explicit PgConnection(const std::string& uri) : conn_(PQconnectdb(uri.c_str()))
    {
        if (PQstatus(conn_) != CONNECTION_OK)
            throw std::runtime_error("Cannot connect: " + std::string(PQerrorMessage(conn_)));
        // The layer's own session settings, so that both read the same text.
        execute("SET DateStyle = ISO");
    }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;
    ~PgConnection() override { PQfinish(conn_); }

    std::unique_ptr<PlainStatementEngine> prepare(const std::string& sql) override
    {
        // Incrementing first makes the first statement plain1.
        return std::make_unique<PgStatement>(conn_, sql, ++made_);
    }

    // A statement run once goes in one round trip, unnamed, with nothing left to deallocate.
    std::size_t run(const std::string& sql, const db::Params& params, std::string* first) override
    {
        const PgParams values(params);
        const Result result = checked(conn_,
                                      PQexecParams(conn_, sql.c_str(), values.count(), nullptr,
                                                   values.values(), nullptr, nullptr, 0),
                                      sql);
        return readAll(result.get(), bytes_, first);
    }

    void execute(const std::string& sql) override
    {
        // PQexec may run several statements separated by semicolons, and only the last result is
        // checked.
        checked(conn_, PQexec(conn_, sql.c_str()), sql);
    }

private:
    PGconn* conn_;
    int made_ = 0;
    std::size_t bytes_ = 0; // what was read, kept so that no read is left out
};

// The file engine needs the path and the key, while the server needs only the URI.
std::unique_ptr<PlainConnectionEngine> connect(const DemoDatabase& database)
{
    if (database.engine() == db::Engine::Server)
        return std::make_unique<PgConnection>(database.location().uri());
    return std::make_unique<SqliteConnection>(database.location().file(), database.key());
}

} // namespace

PlainStatement::PlainStatement(std::unique_ptr<detail::PlainStatementEngine> engine)
    : engine_(std::move(engine))
{
}

// Defined here, where PlainStatementEngine is complete, because unique_ptr's destructor needs the
// full type.
PlainStatement::PlainStatement(PlainStatement&&) noexcept = default;
PlainStatement& PlainStatement::operator=(PlainStatement&&) noexcept = default;
PlainStatement::~PlainStatement() = default;

std::size_t PlainStatement::run(const db::Params& params)
{
    // A null `first` means no cell is copied.
    return engine_->run(params, nullptr);
}

namespace {

// Zero rows throws. stoll parses the text, so "42" gives 42, "3.5" gives 3, and non-numeric or
// empty text throws std::invalid_argument.
std::int64_t firstInteger(const std::function<std::size_t(std::string*)>& run)
{
    std::string first;
    if (run(&first) == 0)
        throw std::runtime_error("The statement gave no row");
    return std::stoll(first);
}

} // namespace

std::int64_t PlainStatement::integer(const db::Params& params)
{
    return firstInteger([&](std::string* first) { return engine_->run(params, first); });
}

PlainDatabase::PlainDatabase(const DemoDatabase& database)
    : engine_(database.engine()), connection_(connect(database))
{
}

PlainDatabase::~PlainDatabase() = default;

PlainStatement PlainDatabase::prepare(const std::string& sql) const
{
    return PlainStatement(connection_->prepare(sql));
}

std::size_t PlainDatabase::run(const std::string& sql, const db::Params& params) const
{
    return connection_->run(sql, params, nullptr);
}

std::int64_t PlainDatabase::integer(const std::string& sql, const db::Params& params) const
{
    return firstInteger([&](std::string* first) { return connection_->run(sql, params, first); });
}

void PlainDatabase::begin() const
{
    // On the file, IMMEDIATE takes the write lock at begin, so a busy file shows up here rather
    // than at the first write.
    connection_->execute(engine_ == db::Engine::File ? "BEGIN IMMEDIATE" : "BEGIN");
}

void PlainDatabase::commit() const
{
    connection_->execute("COMMIT");
}

} // namespace vtr::bench
