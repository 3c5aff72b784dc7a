#include "db/recordset.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <unordered_map>

namespace vtr::db {

namespace {

// A-Z only, whatever the program's locale: for the names and key words of our own SQL.
std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

// Leaves a statement ready for its next run, bindings cleared, however the run ends.
class ResetAfterUse
{
public:
    explicit ResetAfterUse(Statement& statement) : statement_(statement) {}
    ResetAfterUse(const ResetAfterUse&) = delete;
    ResetAfterUse& operator=(const ResetAfterUse&) = delete;
    ~ResetAfterUse() { statement_.reset(); }

private:
    Statement& statement_;
};

} // namespace

struct Recordset::Shared
{
    Connection* connection = nullptr;
    std::string table;
    std::string filter; // the condition of its WHERE, or empty
    std::string order;  // what follows ORDER BY, or empty
    Params params;
    std::vector<std::string> columns;
    // Lower-cased names: windows look columns up by name on every move.
    std::unordered_map<std::string, int> indexOfColumn;
    // In blocks: taking a large key set never copies it to grow, nor touches fresh memory twice.
    std::deque<std::int64_t> keys;
    std::unordered_map<std::int64_t, int> indexOfKey; // built on first find
    std::optional<Statement> fetchStatement;
    // One per column searched, and per null or value sought: windows find again and again.
    std::map<std::string, Statement> findStatements;

    void takeKeys()
    {
        Statement statement = connection->prepare("SELECT rowid FROM " + table +
                                                  (filter.empty() ? "" : " WHERE " + filter) +
                                                  (order.empty() ? "" : " ORDER BY " + order));
        statement.bindAll(params);
        keys.clear();
        while (statement.step())
            keys.push_back(statement.columnInt(0));
        indexOfKey.clear();
    }

    // The record set's own rows whose column equals the value last bound, letter case aside
    // for every letter; the record set's parameters come first.
    Statement& findStatement(std::string_view column, const Value& value)
    {
        const std::string key =
            lowered(column) + (value.isNull() ? " null" : (value.isText() ? " text" : ""));
        auto found = findStatements.find(key);
        if (found != findStatements.end())
            return found->second;
        // A number is no text: the server refuses a collation on it.
        const std::string test = value.isNull()   ? " IS NULL"
                                 : value.isText() ? " = ? COLLATE vtr_nocase"
                                                  : " = ?";
        const std::string where = filter.empty() ? "" : "(" + filter + ") AND ";
        return findStatements
            .emplace(key, connection->prepare("SELECT rowid FROM " + table + " WHERE " + where +
                                              quoteName(column) + test))
            .first->second;
    }

    int indexOf(std::int64_t key)
    {
        if (indexOfKey.size() != keys.size()) {
            indexOfKey.clear();
            for (std::size_t i = 0; i < keys.size(); ++i)
                indexOfKey.emplace(keys[i], static_cast<int>(i));
        }
        const auto it = indexOfKey.find(key);
        return it == indexOfKey.end() ? -1 : it->second;
    }
};

namespace {

std::string trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string_view::npos ? std::string()
                                           : std::string(text.substr(first, last - first + 1));
}

// The condition of a tail's WHERE and what follows its ORDER BY; the tail starts with a blank.
std::pair<std::string, std::string> filterAndOrderOf(std::string_view tail)
{
    const std::string lower = lowered(tail);
    const std::size_t where = lower.find("where ");
    std::size_t order = lower.rfind(" order ");
    if (where != std::string::npos && order != std::string::npos && order < where)
        order = std::string::npos;
    const std::size_t by = order == std::string::npos ? order : lower.find("by", order + 7);
    const std::string filter =
        where == std::string::npos
            ? std::string()
            : trimmed(tail.substr(where + 6, order == std::string::npos ? std::string::npos
                                                                        : order - where - 6));
    return {filter, by == std::string::npos ? std::string() : trimmed(tail.substr(by + 2))};
}

bool isNameChar(char ch)
{
    return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_' || ch == '"';
}

// Reads "SELECT <columns> FROM <table> [WHERE ...] [ORDER BY ...]" into its parts.
RecordsetQuery parseSelect(std::string_view sql, Params params)
{
    const auto refuse = [&] {
        return Error(ErrorKind::Other,
                     "A record set needs a single-table SELECT: " + std::string(sql));
    };
    const std::string lower = lowered(sql);
    const std::size_t select = lower.find_first_not_of(" \t\r\n");
    const std::size_t from = lower.find(" from ");
    if (select == std::string::npos || lower.compare(select, 7, "select ") != 0 ||
        from == std::string::npos)
        throw refuse();
    std::size_t tableStart = lower.find_first_not_of(' ', from + 6);
    std::size_t tableEnd = tableStart;
    while (tableEnd < lower.size() && isNameChar(lower[tableEnd]))
        ++tableEnd;
    std::string tail(sql.substr(tableEnd));
    while (!tail.empty() &&
           (std::isspace(static_cast<unsigned char>(tail.back())) != 0 || tail.back() == ';'))
        tail.pop_back();
    const std::string lowerTail = lowered(tail);
    const std::size_t word = lowerTail.find_first_not_of(" \t\r\n");
    const bool tailOk =
        tail.empty() ||
        (word > 0 && word != std::string::npos &&
         (lowerTail.compare(word, 6, "where ") == 0 || lowerTail.compare(word, 5, "order") == 0));
    if (tableEnd == tableStart || !tailOk)
        throw refuse();
    const std::string columns = trimmed(sql.substr(select + 7, from - select - 7));
    auto [filter, order] = filterAndOrderOf(tail);
    return {std::string(sql.substr(tableStart, tableEnd - tableStart)),
            columns == "*" ? std::vector<std::string>() : std::vector<std::string>{columns},
            std::move(filter), std::move(order), std::move(params)};
}

// The select list: the table's own columns for none, so that the server's row identity
// stays out of it as the file's does.
std::string selectList(const Connection& connection, const RecordsetQuery& query)
{
    std::string out;
    if (query.columns.empty()) {
        for (const std::string& column : connection.tableColumns(query.table))
            out += (out.empty() ? "" : ", ") + quoteName(column);
        return out;
    }
    for (const std::string& column : query.columns)
        out += (out.empty() ? "" : ", ") + column;
    return out;
}

} // namespace

Recordset::Recordset(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

Recordset Recordset::open(Connection& connection, std::string_view sql, Params params)
{
    return open(connection, parseSelect(sql, std::move(params)));
}

Recordset Recordset::open(Connection& connection, RecordsetQuery query)
{
    auto shared = std::make_shared<Shared>();
    shared->connection = &connection;
    shared->fetchStatement.emplace(connection.prepare("SELECT " + selectList(connection, query) +
                                                      " FROM " + query.table + " WHERE rowid = ?"));
    shared->table = std::move(query.table);
    shared->filter = std::move(query.filter);
    shared->order = std::move(query.order);
    shared->params = std::move(query.params);
    for (int i = 0; i < shared->fetchStatement->columnCount(); ++i) {
        shared->columns.push_back(shared->fetchStatement->columnName(i));
        shared->indexOfColumn.emplace(lowered(shared->columns.back()), i);
    }
    shared->takeKeys();
    Recordset recordset(std::move(shared));
    recordset.moveFirst();
    return recordset;
}

bool Recordset::isOpen() const
{
    return shared_ != nullptr;
}

void Recordset::close()
{
    shared_.reset();
    row_.reset();
    mode_ = EditMode::None;
}

int Recordset::recordCount() const
{
    return static_cast<int>(shared_->keys.size());
}

bool Recordset::bof() const
{
    return index_ < 0 || recordCount() == 0;
}

bool Recordset::eof() const
{
    return index_ >= recordCount() || recordCount() == 0;
}

int Recordset::absolutePosition() const
{
    if (bof())
        return kPositionBof;
    if (eof())
        return kPositionEof;
    return index_ + 1;
}

void Recordset::setAbsolutePosition(int position)
{
    moveTo(std::clamp(position - 1, -1, recordCount()));
}

void Recordset::moveFirst()
{
    moveTo(0);
}

void Recordset::moveLast()
{
    moveTo(recordCount() - 1);
}

void Recordset::moveNext()
{
    moveTo(std::min(index_ + 1, recordCount()));
}

void Recordset::movePrevious()
{
    moveTo(std::max(index_ - 1, -1));
}

void Recordset::moveTo(int index)
{
    mode_ = EditMode::None;
    index_ = recordCount() == 0 ? (index < 0 ? -1 : 0) : index;
    fetch();
}

void Recordset::fetch()
{
    row_.reset();
    if (bof() || eof())
        return;
    Statement& statement = *shared_->fetchStatement;
    statement.reset();
    statement.bind(1, shared_->keys[static_cast<std::size_t>(index_)]);
    if (statement.step())
        row_ = statement.row();
    statement.reset();
}

void Recordset::refresh()
{
    fetch();
}

bool Recordset::isDeleted() const
{
    return !bof() && !eof() && !row_.has_value();
}

bool Recordset::find(std::string_view column, const Value& value)
{
    Statement& statement = shared_->findStatement(column, value);
    const ResetAfterUse reset(statement);
    statement.bindAll(shared_->params);
    if (!value.isNull())
        statement.bind(statement.parameterCount(), value);
    const int start = std::max(index_, 0);
    int best = -1;
    while (statement.step()) {
        const int index = shared_->indexOf(statement.columnInt(0));
        if (index >= start && (best < 0 || index < best))
            best = index;
    }
    moveTo(best < 0 ? recordCount() : best);
    return best >= 0;
}

const std::vector<std::string>& Recordset::columnNames() const
{
    return shared_->columns;
}

const std::string& Recordset::table() const
{
    return shared_->table;
}

int Recordset::columnIndex(std::string_view column) const
{
    const auto found = shared_->indexOfColumn.find(lowered(column));
    if (found != shared_->indexOfColumn.end())
        return found->second;
    throw Error(ErrorKind::Other,
                "The table " + shared_->table + " has no column " + std::string(column));
}

const Row& Recordset::current() const
{
    if (mode_ != EditMode::None)
        return buffer_;
    if (bof() || eof())
        throw Error(ErrorKind::NoCurrentRow, "There is no current record");
    if (!row_)
        throw Error(ErrorKind::Deleted, "The record has been deleted by another user");
    return *row_;
}

Value Recordset::field(std::string_view column) const
{
    return field(columnIndex(column));
}

Value Recordset::field(int ordinal) const
{
    return current().at(static_cast<std::size_t>(ordinal));
}

void Recordset::addNew()
{
    mode_ = EditMode::Adding;
    buffer_.assign(shared_->columns.size(), Value());
    changed_.assign(shared_->columns.size(), false);
}

void Recordset::setField(std::string_view column, const Value& value)
{
    setField(columnIndex(column), value);
}

void Recordset::setField(int ordinal, const Value& value)
{
    if (mode_ == EditMode::None) {
        buffer_ = current();
        changed_.assign(buffer_.size(), false);
        mode_ = EditMode::Editing;
    }
    const auto i = static_cast<std::size_t>(ordinal);
    buffer_.at(i) = value;
    changed_.at(i) = true;
}

Recordset::EditMode Recordset::editMode() const
{
    return mode_;
}

std::vector<FieldChange> Recordset::pendingChanges() const
{
    std::vector<FieldChange> out;
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
        if (!changed_[i])
            continue;
        const Value before = mode_ == EditMode::Editing && row_ ? (*row_)[i] : Value();
        if (mode_ == EditMode::Adding || before != buffer_[i])
            out.push_back({shared_->columns[i], before, buffer_[i]});
    }
    return out;
}

void Recordset::cancelUpdate()
{
    mode_ = EditMode::None;
    buffer_.clear();
    changed_.clear();
}

Recordset::PendingEdit Recordset::pendingEdit() const
{
    return {mode_, buffer_, changed_, index_, row_, shared_->keys.size()};
}

void Recordset::restoreEdit(PendingEdit edit)
{
    if (shared_->keys.size() > edit.keyCount)
        shared_->keys.resize(edit.keyCount);
    mode_ = edit.mode;
    buffer_ = std::move(edit.buffer);
    changed_ = std::move(edit.changed);
    index_ = edit.index;
    row_ = std::move(edit.row);
}

void Recordset::update()
{
    if (mode_ == EditMode::Adding)
        insertRow();
    else if (mode_ == EditMode::Editing)
        updateRow();
    cancelUpdate();
    fetch();
}

void Recordset::insertRow()
{
    std::string names;
    std::string marks;
    Params params;
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
        if (!changed_[i])
            continue;
        names += (names.empty() ? "" : ", ") + quoteName(shared_->columns[i]);
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(buffer_[i]);
    }
    Connection& connection = *shared_->connection;
    const std::string sql =
        names.empty() ? "INSERT INTO " + shared_->table + " DEFAULT VALUES"
                      : "INSERT INTO " + shared_->table + " (" + names + ") VALUES (" + marks + ")";
    // The file has no RETURNING; the server's row identity is a column of its own.
    if (connection.engine() == Engine::Server) {
        shared_->keys.push_back(connection.scalar(sql + " RETURNING rowid", params).toInt());
    } else {
        connection.execute(sql, params);
        shared_->keys.push_back(connection.lastInsertRowid());
    }
    index_ = recordCount() - 1;
}

void Recordset::updateRow()
{
    if (!row_)
        throw Error(ErrorKind::Deleted, "The record has been deleted by another user");
    const Row& original = *row_;
    std::string assignments;
    std::string unchanged;
    Params params;
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
        if (!changed_[i])
            continue;
        assignments += (assignments.empty() ? "" : ", ") + quoteName(shared_->columns[i]) + " = ?";
        params.push_back(buffer_[i]);
    }
    if (assignments.empty())
        return;
    params.push_back(shared_->keys[static_cast<std::size_t>(index_)]);
    // Binary comparison: a change of letter case by another station counts as a change. The
    // server compares every column as the text it was fetched as, so one form fits them all.
    const bool server = shared_->connection->engine() == Engine::Server;
    for (std::size_t i = 0; i < original.size(); ++i) {
        const std::string name = quoteName(shared_->columns[i]);
        unchanged += server ? " AND (CAST(" + name +
                                  " AS text) COLLATE \"C\") IS NOT DISTINCT FROM CAST(? AS text)"
                            : " AND " + name + " IS ? COLLATE BINARY";
        params.push_back(original[i]);
    }
    const int changed = shared_->connection->execute(
        "UPDATE " + shared_->table + " SET " + assignments + " WHERE rowid = ?" + unchanged,
        params);
    if (changed == 0) {
        const bool gone =
            shared_->connection
                ->scalar("SELECT count(*) FROM " + shared_->table + " WHERE rowid = ?",
                         {shared_->keys[static_cast<std::size_t>(index_)]})
                .toInt() == 0;
        throw gone ? Error(ErrorKind::Deleted, "The record has been deleted by another user")
                   : Error(ErrorKind::Conflict,
                           "The record has been changed by another user since it was read");
    }
}

void Recordset::requery()
{
    cancelUpdate();
    shared_->takeKeys();
    moveFirst();
}

Recordset Recordset::clone() const
{
    Recordset copy(shared_);
    copy.moveTo(index_);
    return copy;
}

} // namespace vtr::db
