#include "db/pgengine.h"

#include <libpq-fe.h>

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>

namespace vtr::db::detail {

namespace {

// Type OIDs of the server's built-in types, as the catalog fixes them.
constexpr Oid kBool = 16;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kOid = 26;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

// The lock that an exclusive transaction takes alone and every other takes shared: the file
// keeps readers and writers out of an exclusive transaction, and so does this.
constexpr std::int64_t kExclusiveLock = Connection::kSchemaMarker;

struct ResultDeleter
{
    void operator()(PGresult* result) const noexcept { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

bool isLost(std::string_view state)
{
    return state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03";
}

ErrorKind kindOf(std::string_view state)
{
    if (state.starts_with("23"))
        return ErrorKind::Constraint;
    if (state == "40001" || state == "40P01" || state == "55P03")
        return ErrorKind::Busy;
    if (state == "25006")
        return ErrorKind::ReadOnly;
    if (state.starts_with("28"))
        return ErrorKind::CannotOpen;
    if (state == "53100")
        return ErrorKind::Full;
    return ErrorKind::Other;
}

std::string plainText(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Constraint:
        return "the values break a rule of the database";
    case ErrorKind::Busy:
        return "the database is busy at another workstation; please try again";
    case ErrorKind::ReadOnly:
        return "the database cannot be written on this connection";
    case ErrorKind::Full:
        return "there is no space left for the database on its server";
    case ErrorKind::CannotOpen:
        return "the database server refused this connection";
    default:
        return "the database refused the command";
    }
}

constexpr std::string_view kInsufficientPrivilege = "42501";

// Whether `text` holds `word` with no letter, digit or underscore either side.
bool namesWord(std::string_view text, std::string_view word)
{
    const auto isNamePart = [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
               ch == '_';
    };
    for (std::size_t at = text.find(word); at != std::string_view::npos;
         at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !isNamePart(text[at - 1])) &&
            (end == text.size() || !isNamePart(text[end])))
            return true;
    }
    return false;
}

bool succeeded(const PGresult* result)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// Queues one command of a round trip in pipeline mode; 1 when libpq took it.
using Queue = std::function<int(PGconn*)>;

Queue queueText(std::string sql)
{
    return [sql = std::move(sql)](PGconn* conn) {
        return PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    };
}

const char* const kRollBackStatement =
    "ROLLBACK TO SAVEPOINT vtr_statement; RELEASE SAVEPOINT vtr_statement";

const char* const kLostText =
    "The connection to the database server was lost; the change was not saved.";
const char* const kUnconfirmedText =
    "The connection to the database server was lost while the change was being saved, and the "
    "server could not be asked whether it was.";

// `?` and `:name` outside literals, quoted names and comments become `$n`; a name used twice
// is one parameter.
struct Translated
{
    std::string sql;
    std::vector<std::string> names; // per parameter: ":name", or empty for `?`
};

bool isNameStart(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
}

bool isNameChar(char ch)
{
    return isNameStart(ch) || (ch >= '0' && ch <= '9');
}

// Copies from `i` through the closing `quote` (doubled quotes stay inside).
std::size_t copyQuoted(std::string_view sql, std::size_t i, std::string& out)
{
    const char quote = sql[i];
    out += sql[i++];
    while (i < sql.size()) {
        out += sql[i];
        if (sql[i++] != quote)
            continue;
        if (i < sql.size() && sql[i] == quote)
            out += sql[i++];
        else
            break;
    }
    return i;
}

Translated translate(std::string_view sql)
{
    Translated out;
    const auto number = [&](std::string name) {
        if (!name.empty()) {
            const auto found = std::find(out.names.begin(), out.names.end(), name);
            if (found != out.names.end())
                return found - out.names.begin() + 1;
        }
        out.names.push_back(std::move(name));
        return static_cast<std::ptrdiff_t>(out.names.size());
    };
    std::size_t i = 0;
    while (i < sql.size()) {
        const char ch = sql[i];
        const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
        if (ch == '\'' || ch == '"') {
            i = copyQuoted(sql, i, out.sql);
        } else if (ch == '-' && next == '-') {
            const std::size_t end = std::min(sql.find('\n', i), sql.size());
            out.sql.append(sql.substr(i, end - i));
            i = end;
        } else if (ch == '/' && next == '*') {
            const std::size_t close = sql.find("*/", i + 2);
            const std::size_t end = close == std::string_view::npos ? sql.size() : close + 2;
            out.sql.append(sql.substr(i, end - i));
            i = end;
        } else if (ch == '?') {
            out.sql += "$" + std::to_string(number({}));
            ++i;
        } else if (ch == ':' && next == ':') {
            out.sql += "::"; // a cast, not a parameter
            i += 2;
        } else if (ch == ':' && isNameStart(next)) {
            std::size_t end = i + 1;
            while (end < sql.size() && isNameChar(sql[end]))
                ++end;
            out.sql += "$" + std::to_string(number(std::string(sql.substr(i, end - i))));
            i = end;
        } else {
            out.sql += ch;
            ++i;
        }
    }
    return out;
}

std::optional<std::string> textOf(const Value& value)
{
    if (value.isNull())
        return std::nullopt;
    if (value.isReal()) {
        // Shortest text that reads back as the same double, whatever the locale.
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value.toReal()).ptr;
        return std::string(buffer, end);
    }
    return value.toText();
}

Value valueOf(const PGresult* result, int row, int column)
{
    if (PQgetisnull(result, row, column) != 0)
        return Value();
    const char* text = PQgetvalue(result, row, column);
    const std::string_view view(text, static_cast<std::size_t>(PQgetlength(result, row, column)));
    switch (PQftype(result, column)) {
    case kBool:
        return Value(std::int64_t{view == "t" ? 1 : 0});
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: {
        std::int64_t number = 0;
        std::from_chars(view.data(), view.data() + view.size(), number);
        return Value(number);
    }
    case kFloat4:
    case kFloat8:
    case kNumeric: {
        double number = 0;
        std::from_chars(view.data(), view.data() + view.size(), number);
        return Value(number);
    }
    default:
        // Timestamps come as 'YYYY-MM-DD HH:MM:SS' under the ISO DateStyle every session sets.
        return Value(std::string(view));
    }
}

} // namespace

// A guarded read's rules, and what the report role may not read, by which the server's refusal,
// which names only a table, is told as the column the rules refuse.
struct PgReadGuard
{
    ReadRules rules;
    std::vector<std::pair<std::string, std::string>> hidden;
    // Begun by the guard, or a savepoint in the caller's transaction.
    bool ownTransaction = false;

    void nameRefusal(std::string_view message) const
    {
        for (const auto& [table, column] : hidden)
            if (namesWord(message, table) && rules.refuses(table, column))
                return;
    }
};

struct PgSession
{
    PGconn* conn = nullptr;
    Location location;
    OpenMode mode = OpenMode::ReadWrite;
    // Counts reconnections: a statement prepared before the last one prepares again.
    std::uint64_t generation = 0;
    std::uint64_t statementsMade = 0;
    int changes = 0;
    // Set when the connection dropped inside a transaction: until the caller rolls back, the
    // transaction is gone and nothing may run as if it were still open.
    bool transactionLost = false;
    // Prepared statements released while a failed transaction refused to forget them.
    std::vector<std::string> released;
    std::optional<PgReadGuard> guard;

    ~PgSession() { PQfinish(conn); }

    void configure()
    {
        PQsetClientEncoding(conn, "UTF8");
        // The server's notices (and its goodbye when it ends the session) would go to the
        // terminal; what matters reaches the caller as an error.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        // lock_timeout stands in for the file's busy timeout: a row lock held longer than
        // that by another station is "busy", not a wait without end.
        std::string setup = "SET DateStyle = ISO; SET lock_timeout = '" +
                            std::to_string(Connection::kBusyTimeoutMs) + "ms'";
        if (mode == OpenMode::ReadOnly)
            setup += "; SET default_transaction_read_only = on";
        checked(PQexec(conn, setup.c_str()), "Cannot set up the session");
    }

    // Before every operation: a connection lost earlier is reset once; a transaction it held
    // stays gone until the caller rolls back.
    void ensureUsable()
    {
        if (transactionLost)
            throw Error(ErrorKind::Lost, kLostText);
        if (!inTransaction)
            noticeClosedWhileIdle();
        if (PQstatus(conn) == CONNECTION_OK)
            return;
        // Never a new session in the middle of a transaction: what followed would be saved
        // without what went before.
        if (std::exchange(inTransaction, false)) {
            transactionLost = true;
            throw Error(ErrorKind::Lost, kLostText, 0, 0, trimmed(PQerrorMessage(conn)));
        }
        reconnect();
    }

    void reconnect()
    {
        PQreset(conn);
        ++generation;
        released.clear();
        if (PQstatus(conn) != CONNECTION_OK)
            throw Error(ErrorKind::Lost, kLostText, 0, 0, trimmed(PQerrorMessage(conn)));
        configure();
    }

    // A server that restarted, or ended this session, while the connection was idle has said so
    // or closed its end: finding that now, for the price of one poll, lets the next operation
    // run on a new connection instead of failing on the old one. Nothing is in flight, so
    // nothing is lost by the reset.
    void noticeClosedWhileIdle()
    {
        // The goodbye comes first and the closed end on the next read.
        for (int reads = 0; reads < 2 && PQstatus(conn) == CONNECTION_OK; ++reads) {
            pollfd socket{PQsocket(conn), POLLIN, 0};
            if (socket.fd < 0 || poll(&socket, 1, 0) <= 0 || PQconsumeInput(conn) == 0)
                return;
            // A notification: the session is still there.
            while (PGnotify* notify = PQnotifies(conn))
                PQfreemem(notify);
        }
    }

    Result checked(PGresult* raw, const std::string& context)
    {
        Result result(raw);
        if (succeeded(result.get()))
            return result;
        const char* field = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        const std::string state = field != nullptr ? field : "";
        const std::string detail =
            context + ": " +
            trimmed(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn)) +
            (state.empty() ? "" : " [" + state + "]");
        if (PQstatus(conn) != CONNECTION_OK || isLost(state)) {
            transactionLost = transactionLost || inTransaction;
            inTransaction = false;
            throw Error(ErrorKind::Lost, kLostText, 0, 0, detail);
        }
        if (state == kInsufficientPrivilege && guard) {
            const char* primary = PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY);
            guard->nameRefusal(primary != nullptr ? primary : "");
        }
        const ErrorKind kind = kindOf(state);
        throw Error(kind, plainText(kind), 0, 0, detail);
    }

    // The server keeps a prepared statement for the session: those whose Statement went are
    // forgotten in batches, to spare a round trip each, and never while a failed transaction
    // refuses every command until it is rolled back.
    void release(const std::string& name)
    {
        constexpr std::size_t kBatch = 32;
        released.push_back(name);
        if (released.size() < kBatch || PQstatus(conn) != CONNECTION_OK ||
            PQtransactionStatus(conn) == PQTRANS_INERROR)
            return;
        std::string sql;
        for (const std::string& each : released)
            sql += "DEALLOCATE " + each + ";";
        released.clear();
        PQclear(PQexec(conn, sql.c_str()));
    }

    Result exec(std::string_view sql)
    {
        ensureUsable();
        return checked(PQexec(conn, std::string(sql).c_str()),
                       "\"" + std::string(sql) + "\" failed");
    }

    // What goes around a statement's commands in their round trip, and what undoes it when
    // one of them fails.
    struct Frame
    {
        std::vector<std::string> before;
        std::vector<std::string> after;
        std::string undo;
    };

    // A failed statement leaves the file's transaction as it was before the statement, and
    // callers go on in it; the server's first error would abort the whole transaction. So
    // inside one every statement runs between a savepoint and its release. A statement that
    // may only read runs read-only, the server refusing whatever would write (functions and
    // row locks included); inside a transaction the rollback to its savepoint ends that.
    // All of it travels with the statement in one pipelined round trip: the savepoint costs
    // the server a subtransaction, not the client a wait.
    Frame frameFor(Access access) const
    {
        const bool readOnly = access == Access::ReadOnly;
        if (PQtransactionStatus(conn) == PQTRANS_INTRANS) {
            if (readOnly)
                return {{"SAVEPOINT vtr_statement", "SET LOCAL transaction_read_only = on"},
                        {"ROLLBACK TO SAVEPOINT vtr_statement", "RELEASE SAVEPOINT vtr_statement"},
                        kRollBackStatement};
            return {{"SAVEPOINT vtr_statement"},
                    {"RELEASE SAVEPOINT vtr_statement"},
                    kRollBackStatement};
        }
        if (readOnly)
            return {{"BEGIN READ ONLY"}, {"COMMIT"}, "ROLLBACK"};
        return {};
    }

    // A statement that begins or ends a transaction, or a savepoint, cannot run inside one.
    static bool controlsTransaction(std::string_view sql)
    {
        const auto start = sql.find_first_not_of(" \t\r\n(");
        std::string word;
        for (auto i = start; i != std::string_view::npos && i < sql.size() &&
                             std::isalpha(static_cast<unsigned char>(sql[i]));
             ++i)
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
        for (const char* control :
             {"BEGIN", "START", "COMMIT", "END", "ROLLBACK", "ABORT", "SAVEPOINT", "RELEASE"})
            if (word == control)
                return true;
        return false;
    }

    // Runs `commands` in one round trip, framed as `access` and any open transaction want.
    // One result per command; where one failed, it and those after it are failed or null,
    // and what the failed command began is undone.
    std::vector<Result> runTogether(std::vector<Queue> commands, std::string_view sql,
                                    Access access)
    {
        ensureUsable();
        const Frame frame = controlsTransaction(sql) ? Frame{} : frameFor(access);
        const std::size_t own = commands.size();
        std::vector<Queue> all;
        for (const std::string& command : frame.before)
            all.push_back(queueText(command));
        std::move(commands.begin(), commands.end(), std::back_inserter(all));
        for (const std::string& command : frame.after)
            all.push_back(queueText(command));
        std::vector<Result> results = pipelined(all);
        const bool failed = !std::all_of(results.begin(), results.end(),
                                         [](const Result& r) { return succeeded(r.get()); });
        if (failed && !frame.undo.empty() && succeeded(results.front().get()))
            checked(PQexec(conn, frame.undo.c_str()), "Cannot undo the failed statement");
        results.erase(results.begin(),
                      results.begin() + static_cast<std::ptrdiff_t>(frame.before.size()));
        results.resize(own);
        return results;
    }

    // The last command's result, or the first failure as an error.
    Result lastChecked(std::vector<Result> results, const std::string& context)
    {
        const auto failed = std::find_if(results.begin(), results.end(),
                                         [](const Result& r) { return !succeeded(r.get()); });
        if (failed != results.end())
            checked(failed->release(), context);
        return std::move(results.back());
    }

    // Runs statements without parameters in one round trip, within a savepoint inside a
    // transaction; a failure undoes the whole script there.
    void runScript(std::string_view sql)
    {
        ensureUsable();
        const bool savepoint =
            PQtransactionStatus(conn) == PQTRANS_INTRANS && !controlsTransaction(sql);
        // The newlines end a comment on the script's last line.
        const std::string text = savepoint ? "SAVEPOINT vtr_statement;\n" + std::string(sql) +
                                                 "\n;RELEASE SAVEPOINT vtr_statement"
                                           : std::string(sql);
        Result failure;
        const bool sent = PQsendQuery(conn, text.c_str()) == 1;
        while (PGresult* raw = sent ? PQgetResult(conn) : nullptr) {
            Result result(raw);
            if (!succeeded(raw) && !failure)
                failure = std::move(result);
            else
                noteChanges(raw);
        }
        if (sent && !failure)
            return;
        if (savepoint && PQstatus(conn) == CONNECTION_OK &&
            PQtransactionStatus(conn) == PQTRANS_INERROR)
            checked(PQexec(conn, kRollBackStatement), "Cannot undo the failed script");
        checked(failure.release(), "\"" + std::string(sql) + "\" failed");
    }

    void noteChanges(const PGresult* result)
    {
        const std::string_view status = PQcmdStatus(const_cast<PGresult*>(result));
        // As on the file, only writes count; a read leaves the last write's figure.
        if (status.starts_with("INSERT") || status.starts_with("UPDATE") ||
            status.starts_with("DELETE")) {
            const std::string_view tuples = PQcmdTuples(const_cast<PGresult*>(result));
            changes = 0;
            std::from_chars(tuples.data(), tuples.data() + tuples.size(), changes);
        }
    }

    bool inTransaction = false;

private:
    std::vector<Result> pipelined(const std::vector<Queue>& commands)
    {
        std::vector<Result> results;
        if (PQenterPipelineMode(conn) == 1) {
            std::size_t queued = 0;
            while (queued < commands.size() && commands[queued](conn) == 1)
                ++queued;
            PQpipelineSync(conn);
            for (std::size_t i = 0; i < queued; ++i) {
                Result first(PQgetResult(conn));
                if (!first)
                    break; // the connection went
                while (PGresult* more = PQgetResult(conn))
                    PQclear(more);
                results.push_back(std::move(first));
            }
            while (PGresult* raw = PQgetResult(conn)) {
                const bool synced = PQresultStatus(raw) == PGRES_PIPELINE_SYNC;
                PQclear(raw);
                if (synced)
                    break;
            }
            PQexitPipelineMode(conn);
        }
        // Those not taken or not answered fail with the connection's own reason.
        results.resize(commands.size());
        return results;
    }
};

namespace {

class PgStatement final : public StatementEngine
{
public:
    PgStatement(std::shared_ptr<PgSession> session, std::string_view sql,
                Access access = Access::ReadWrite)
        : session_(std::move(session)), original_(sql), translated_(translate(sql)),
          access_(access), values_(translated_.names.size())
    {
    }

    ~PgStatement() override
    {
        if (isPrepared())
            session_->release(name_);
    }
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    void bind(int index, const Value& value) override
    {
        if (index < 1 || index > parameterCount())
            throw Error(ErrorKind::Other, "Cannot bind parameter " + std::to_string(index) +
                                              " of \"" + original_ + "\"");
        values_[static_cast<std::size_t>(index - 1)] = textOf(value);
    }

    int parameterIndex(std::string_view name) const override
    {
        const auto found = std::find(translated_.names.begin(), translated_.names.end(), name);
        return found == translated_.names.end()
                   ? 0
                   : static_cast<int>(found - translated_.names.begin()) + 1;
    }

    bool step() override
    {
        if (!result_)
            run();
        return ++row_ < PQntuples(result_.get());
    }

    void reset() override
    {
        result_.reset();
        row_ = -1;
        std::fill(values_.begin(), values_.end(), std::nullopt);
    }

    int parameterCount() const override { return static_cast<int>(values_.size()); }
    int columnCount() const override { return static_cast<int>(columns().size()); }

    std::string columnName(int index) const override
    {
        return columns().at(static_cast<std::size_t>(index));
    }

    Value column(int index) const override
    {
        if (!result_ || row_ < 0 || row_ >= PQntuples(result_.get()))
            return Value();
        return valueOf(result_.get(), row_, index);
    }

private:
    bool isPrepared() const { return !name_.empty() && generation_ == session_->generation; }

    std::string nextName() const { return "vtr_" + std::to_string(++session_->statementsMade); }

    Queue queuePrepare(const std::string& name) const
    {
        return [&](PGconn* conn) {
            return PQsendPrepare(conn, name.c_str(), translated_.sql.c_str(), 0, nullptr);
        };
    }

    void notePrepared(const std::string& name) const
    {
        name_ = name;
        generation_ = session_->generation;
        columns_.reset();
    }

    // On the server's copy of the session: a reconnection forgets every prepared statement.
    void ensurePrepared() const
    {
        if (isPrepared())
            return;
        const std::string name = nextName();
        session_->lastChecked(
            session_->runTogether({queuePrepare(name)}, translated_.sql, Access::ReadWrite),
            "Cannot prepare \"" + original_ + "\"");
        notePrepared(name);
    }

    // Asked of the server only when wanted before the first run: most statements never ask.
    const std::vector<std::string>& columns() const
    {
        if (!columns_) {
            if (!result_)
                ensurePrepared();
            const Result description =
                result_ ? Result()
                        : session_->checked(PQdescribePrepared(session_->conn, name_.c_str()),
                                            "Cannot describe \"" + original_ + "\"");
            const PGresult* source = result_ ? result_.get() : description.get();
            columns_.emplace();
            for (int i = 0; i < PQnfields(source); ++i)
                columns_->emplace_back(PQfname(source, i));
        }
        return *columns_;
    }

    void run()
    {
        session_->ensureUsable();
        std::vector<const char*> texts;
        for (const auto& value : values_)
            texts.push_back(value ? value->c_str() : nullptr);
        const int count = static_cast<int>(texts.size());
        // A statement run once goes whole; one run again is prepared, in the same round trip
        // as that run, for the rest of its runs. Measured on this machine's local server, a
        // thousand one-off inserts: about 1.1 s prepared each, 0.25 s sent whole (0.15 s for
        // one reused).
        std::vector<Queue> commands;
        std::string preparing;
        if (runs_++ == 0 && !isPrepared()) {
            commands.emplace_back([&](PGconn* conn) {
                return PQsendQueryParams(conn, translated_.sql.c_str(), count, nullptr,
                                         texts.data(), nullptr, nullptr, 0);
            });
        } else {
            if (!isPrepared()) {
                preparing = nextName();
                commands.push_back(queuePrepare(preparing));
            }
            const std::string& name = preparing.empty() ? name_ : preparing;
            commands.emplace_back([&](PGconn* conn) {
                return PQsendQueryPrepared(conn, name.c_str(), count, texts.data(), nullptr,
                                           nullptr, 0);
            });
        }
        std::vector<Result> results =
            session_->runTogether(std::move(commands), translated_.sql, access_);
        if (!preparing.empty() && succeeded(results.front().get()))
            notePrepared(preparing);
        result_ = session_->lastChecked(std::move(results), "\"" + original_ + "\" failed");
        session_->noteChanges(result_.get());
        row_ = -1;
    }

    std::shared_ptr<PgSession> session_;
    std::string original_;
    Translated translated_;
    Access access_;
    // Prepared on demand, also by the const questions about its columns.
    mutable std::string name_;
    mutable std::uint64_t generation_ = 0;
    int runs_ = 0;
    std::vector<std::optional<std::string>> values_;
    mutable std::optional<std::vector<std::string>> columns_;
    Result result_;
    int row_ = -1;
};

} // namespace

PgConnection::PgConnection(const Location& location, OpenMode mode)
    : session_(std::make_shared<PgSession>())
{
    session_->location = location;
    session_->mode = mode;
    const std::string& uri = location.uri();
    std::string conninfo =
        uri + (uri.find('?') == std::string::npos ? "?" : "&") + "fallback_application_name=vtr";
    // A server that takes the connection and never answers must not hold a window for ever.
    if (uri.find("connect_timeout=") == std::string::npos)
        conninfo += "&connect_timeout=" + std::to_string(Connection::kBusyTimeoutMs / 1000);
    session_->conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(session_->conn) != CONNECTION_OK)
        throw Error(ErrorKind::CannotOpen,
                    location.describe() + " cannot be opened: the server cannot be reached or "
                                          "refused the connection",
                    0, 0, trimmed(PQerrorMessage(session_->conn)));
    session_->configure();
}

PgConnection::~PgConnection() = default;

Value PgConnection::scalar(std::string_view sql, const Params& params)
{
    PgStatement statement(session_, sql);
    for (std::size_t i = 0; i < params.size(); ++i)
        statement.bind(static_cast<int>(i) + 1, params[i]);
    return statement.step() ? statement.column(0) : Value();
}

std::unique_ptr<StatementEngine> PgConnection::prepare(std::string_view sql, Access access)
{
    return std::make_unique<PgStatement>(session_, sql, access);
}

void PgConnection::executeScript(std::string_view sql)
{
    session_->runScript(sql);
}

int PgConnection::changes() const
{
    return session_->changes;
}

std::int64_t PgConnection::lastInsertRowid()
{
    return scalar("SELECT lastval()").toInt();
}

bool PgConnection::inTransaction() const
{
    if (session_->transactionLost)
        return true;
    const PGTransactionStatusType status = PQtransactionStatus(session_->conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

void PgConnection::begin(Transaction::Kind kind)
{
    // READ COMMITTED throughout. What the file's immediate transaction gives a writer (no one
    // else changes what it read before it writes) the callers get from row locks: a
    // conditional UPDATE, or SELECT ... FOR UPDATE, each argued where it is made.
    const std::string lock = kind == Transaction::Kind::Exclusive ? "pg_advisory_xact_lock"
                                                                  : "pg_advisory_xact_lock_shared";
    session_->exec("BEGIN; SELECT " + lock + "(" + std::to_string(kExclusiveLock) + ")");
    session_->inTransaction = true;
}

void PgConnection::commit()
{
    // The transaction's number comes back in the same round trip as the commit, so that a
    // connection lost before the answer can be settled: the server remembers how each recent
    // transaction ended. Saving again what was in fact committed would save it twice.
    PgSession& s = *session_;
    s.ensureUsable();
    const bool sent = PQsendQuery(s.conn, "SELECT txid_current_if_assigned(); COMMIT") == 1;
    std::optional<std::int64_t> transaction;
    Result failure;
    bool rolledBack = false;
    while (PGresult* raw = sent ? PQgetResult(s.conn) : nullptr) {
        Result result(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_TUPLES_OK && PQntuples(raw) == 1 && PQgetisnull(raw, 0, 0) == 0)
            transaction = std::stoll(PQgetvalue(raw, 0, 0));
        else if (status == PGRES_COMMAND_OK)
            rolledBack = std::string_view(PQcmdStatus(raw)) == "ROLLBACK";
        else if (status != PGRES_TUPLES_OK)
            failure = std::move(result);
    }
    s.inTransaction = false;
    if (PQstatus(s.conn) == CONNECTION_OK) {
        if (failure || !sent)
            s.checked(failure ? failure.release() : nullptr, "COMMIT failed");
        // The server ends a transaction that a failed statement spoiled with a rollback.
        if (rolledBack)
            throw Error(ErrorKind::Other, "the database refused the command", 0, 0,
                        "COMMIT rolled back a failed transaction");
        return;
    }
    const std::string detail = trimmed(PQerrorMessage(s.conn));
    if (!transaction || !committedAfterAll(*transaction))
        throw Error(ErrorKind::Lost, kLostText, 0, 0, detail);
}

// Asks a new connection how the transaction ended, waiting as long as another station's lock
// may for a server that is restarting. Throws Unconfirmed when it cannot be told.
bool PgConnection::committedAfterAll(std::int64_t transaction)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(Connection::kBusyTimeoutMs);
    for (;;) {
        try {
            session_->reconnect();
            PgStatement status(session_, "SELECT txid_status(?)");
            status.bind(1, transaction);
            status.step();
            const std::string outcome = status.column(0).toText();
            // Still in progress: the old session has not yet noticed it lost its client.
            if (outcome != "in progress")
                return outcome == "committed";
        } catch (const Error& e) {
            if (e.kind() != ErrorKind::Lost)
                throw;
        }
        if (steady_clock::now() >= deadline)
            throw Error(ErrorKind::Unconfirmed, kUnconfirmedText);
        std::this_thread::sleep_for(milliseconds(200));
    }
}

void PgConnection::rollback()
{
    session_->inTransaction = false;
    // The server ended a transaction it lost with the connection: nothing is left to undo.
    if (std::exchange(session_->transactionLost, false) ||
        PQstatus(session_->conn) != CONNECTION_OK)
        return;
    session_->exec("ROLLBACK");
}

int PgConnection::schemaMarker()
{
    if (!hasTable("settings"))
        return 0;
    return static_cast<int>(
        scalar("SELECT value FROM settings WHERE name = 'schemamarker'").toInt());
}

void PgConnection::setSchemaMarker(int marker)
{
    const std::string text = std::to_string(marker);
    PgStatement update(session_, "UPDATE settings SET value = ? WHERE name = 'schemamarker'");
    update.bind(1, text);
    update.step();
    if (session_->changes == 0) {
        PgStatement insert(session_,
                           "INSERT INTO settings (name, value) VALUES ('schemamarker', ?)");
        insert.bind(1, text);
        insert.step();
    }
}

bool PgConnection::hasTable(std::string_view table)
{
    return scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                  "current_schema() AND table_name = lower(?)",
                  {std::string(table)})
               .toInt() != 0;
}

bool PgConnection::hasIndex(std::string_view index)
{
    return scalar("SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() AND "
                  "indexname = lower(?)",
                  {std::string(index)})
               .toInt() != 0;
}

std::vector<std::string> PgConnection::tableColumns(std::string_view table)
{
    PgStatement statement(session_, "SELECT column_name FROM information_schema.columns WHERE "
                                    "table_schema = current_schema() AND table_name = lower(?) AND "
                                    "column_name <> 'rowid' ORDER BY ordinal_position");
    statement.bind(1, std::string(table));
    std::vector<std::string> columns;
    while (statement.step())
        columns.push_back(statement.column(0).toText());
    return columns;
}

void PgConnection::verifyPages(const std::string& /*key*/)
{
    // The server checks its own pages as it reads them; there is no file here to go through.
}

void PgConnection::guardReads(const ReadRules& rules)
{
    const bool own = !inTransaction();
    // Inside the caller's transaction a savepoint keeps the guard's settings to the guard and
    // lets a refused read leave that transaction usable.
    session_->exec(own ? "BEGIN READ ONLY"
                       : "SAVEPOINT vtr_read_guard; SET LOCAL transaction_read_only = on");
    session_->guard = PgReadGuard{rules, {}, own};
    try {
        takeReportRole();
    } catch (...) {
        unguardReads();
        throw;
    }
}

void PgConnection::takeReportRole()
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        session_->guard->rules.deadline - std::chrono::steady_clock::now());
    // The server's own rights then refuse a hidden column wherever a statement names it: in an
    // expression, a sub-query or a view, which no reading of the text could tell.
    session_->exec("SET LOCAL ROLE " + quoteName(kReportRole) + "; SET LOCAL statement_timeout = " +
                   std::to_string(std::max<std::int64_t>(left.count(), 1)));
    PgStatement columns(session_,
                        "SELECT c.relname, a.attname, has_column_privilege(c.oid, a.attnum, "
                        "'SELECT') FROM pg_catalog.pg_class c JOIN pg_catalog.pg_attribute a ON "
                        "a.attrelid = c.oid WHERE c.relnamespace = "
                        "to_regnamespace(current_schema()) AND c.relkind IN ('r', 'p', 'v', 'm', "
                        "'f') AND a.attnum > 0 AND NOT a.attisdropped");
    while (columns.step()) {
        const std::string table = columns.column(0).toText();
        const std::string column = columns.column(1).toText();
        if (columns.column(2).toInt() == 0)
            session_->guard->hidden.emplace_back(table, column);
        else if (session_->guard->rules.refuses(table, column))
            // Rights wider than the rules would let a report read what it may not: none runs.
            throw Error(ErrorKind::Other, "the database refused the command", 0, 0,
                        "the role " + std::string(kReportRole) + " may read " + table + "." +
                            column + ", which no report may read");
    }
}

void PgConnection::unguardReads() noexcept
{
    const bool own = session_->guard && session_->guard->ownTransaction;
    session_->guard.reset();
    try {
        session_->exec(own ? "ROLLBACK"
                           : "ROLLBACK TO SAVEPOINT vtr_read_guard; RELEASE SAVEPOINT "
                             "vtr_read_guard");
    } catch (const Error&) {
        // A lost connection took the guard's transaction with it.
    }
}

} // namespace vtr::db::detail
