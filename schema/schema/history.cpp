/*
 * Writes and reads the change history table. recordSave and recordEvent find the row's table in
 * kRecorded, take its key from keyOf and pass each entry to a Writer, which prepares one INSERT
 * and reuses it, with one timestamp, for every entry of a save. Table and column names match
 * case-insensitively against kRecorded and the schema's table list, and a matched column is stored
 * under the schema's spelling. read filters only on the parts a Filter gives, shown formats stored
 * values by column type, and countBefore and pruneBefore compare the changed timestamp.
 */
#include "schema/history.h"

#include "schema/clock.h"
#include "schema/tables.h"

#include "values/money.h"
#include "values/stored.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cctype>

namespace vtr::schema::history {

namespace {

// A recorded table, the column its rows are known by (empty: the table's one row, known by
// `fixedKey`), and the columns that are not changes to record: record locks, and what is
// derived from other rows.
struct Recorded
{
    std::string_view table;
    std::string_view keyColumn;
    std::string_view fixedKey;
    // Three slots; unused ones are empty strings, which skipped() passes over.
    std::array<std::string_view, 3> skipped;
};

// The administrator's account is the system row: its password is the one change recorded there.
constexpr std::array kRecorded{
    Recorded{"tracking", "tracking_id", "", {"recstatus", "recuser", "hasnotes"}},
    Recorded{"source", "source_id", "", {}},
    Recorded{"agent", "agent_id", "", {}},
    Recorded{"userinfo", "login", "", {"workstation"}},
    Recorded{"sysinfo", "", "administrator", {}},
    Recorded{"targetranges", "target", "", {}},
    Recorded{"designer", "designer", "", {}},
    Recorded{"editor", "editor", "", {}},
    Recorded{"graphictype", "type", "", {}},
    Recorded{"passed", "passedto", "", {}},
    Recorded{"publication", "publication", "", {}},
    Recorded{"trackingstatus", "status", "", {}},
    Recorded{"rights", "rights", "", {}},
    Recorded{"usages", "usages", "", {}},
    Recorded{"webtype", "webtype", "", {}},
};

// The four-iterator equal fails on differing lengths first; the cast to unsigned char keeps
// tolower defined for bytes above 127.
bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Linear search over the fifteen entries; null means the table is not recorded, which every caller
// treats as nothing to do.
const Recorded* recorded(std::string_view table)
{
    const auto it = std::find_if(kRecorded.begin(), kRecorded.end(),
                                 [table](const Recorded& r) { return sameName(r.table, table); });
    return it == kRecorded.end() ? nullptr : &*it;
}

// Null when tables() has no such table or column; callers then keep the name and value they were
// given.
const ColumnDef* columnDef(std::string_view table, std::string_view column)
{
    for (const TableDef& t : tables())
        if (sameName(t.name, table))
            for (const ColumnDef& c : t.columns)
                if (sameName(c.name, column))
                    return &c;
    return nullptr;
}

bool skipped(const Recorded& r, std::string_view column)
{
    return std::any_of(r.skipped.begin(), r.skipped.end(),
                       [column](std::string_view s) { return !s.empty() && sameName(s, column); });
}

// The keyless system row records only its password column; every other table records all columns
// but its skipped ones.
bool isRecordedColumn(const Recorded& r, std::string_view column)
{
    if (r.keyColumn.empty())
        return sameName(column, "password");
    return !skipped(r, column);
}

// Null and empty text count alike, so a change from null to an empty string is never recorded.
bool blank(const db::Value& value)
{
    return value.isNull() || (value.isText() && value.toText().empty());
}

// Stored values of any kind, as text; a blank stays blank whether null or empty.
db::Value asStored(const db::Value& value)
{
    return blank(value) ? db::Value() : db::Value(value.toText());
}

class Writer
{
public:
    // The time is read once here, so all entries of one save carry the same changed value.
    Writer(db::Connection& c, const Author& who, std::string_view table, std::string key)
        : statement_(c.prepare("INSERT INTO history (tablename, keyvalue, columnname, oldvalue, "
                               "newvalue, login, workstation, changed) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")),
          who_(who), table_(table), key_(std::move(key)), when_(nowUtc())
    {
    }

    void write(std::string_view column, const db::Value& oldValue, const db::Value& newValue)
    {
        statement_.bindAll({table_, key_, column, asStored(oldValue), asStored(newValue),
                            who_.login, who_.workstation, when_});
        statement_.step();
        // Resetting after each step lets the next write bind fresh values to the same prepared
        // statement.
        statement_.reset();
    }

private:
    db::Statement statement_;
    const Author& who_;
    std::string table_;
    std::string key_;
    std::string when_;
};

} // namespace

std::optional<std::string> keyOf(const db::Recordset& row)
{
    const Recorded* r = recorded(row.table());
    if (r == nullptr)
        return std::nullopt;
    // The system row is always recorded under the fixed key administrator, whatever its fields
    // hold.
    if (r->keyColumn.empty())
        return std::string(r->fixedKey);
    return row.field(r->keyColumn).toText();
}

void recordSave(db::Connection& c, const Author& who, const db::Recordset& row,
                std::span<const db::FieldChange> changes, bool created)
{
    const std::optional<std::string> key = keyOf(row);
    if (!key)
        return;
    // Cannot be null: keyOf has just found this table.
    const Recorded& r = *recorded(row.table());
    Writer writer(c, who, r.table, *key);
    // A new row gets a single entry with an empty column and kCreated as new value; its field
    // values are not listed.
    if (created) {
        writer.write("", {}, kCreated);
        return;
    }
    for (const db::FieldChange& change : changes) {
        // Skips unrecorded columns and changes between two blanks, such as null to empty text.
        if (!isRecordedColumn(r, change.column) || (blank(change.before) && blank(change.after)))
            continue;
        const ColumnDef* def = columnDef(r.table, change.column);
        // A password column's hash never reaches the history: its entry has no old value and says
        // only kPasswordChanged.
        if (def != nullptr && def->password)
            writer.write(def->name, {}, kPasswordChanged);
        else
            writer.write(def != nullptr ? def->name : change.column, change.before, change.after);
    }
}

void recordEvent(db::Connection& c, const Author& who, std::string_view table, std::string_view key,
                 std::string_view what)
{
    // A temporary Writer prepares the statement for this one entry.
    Writer(c, who, table, std::string(key)).write("", {}, what);
}

std::vector<Entry> read(const db::Connection& c, const Filter& filter)
{
    // Only the tests a filter needs, so a key's history is read through its index alone.
    std::string where;
    db::Params params;
    // Each non-empty part adds one condition and pushes one parameter in the same order, so
    // placeholders and values line up; all parts empty reads every entry.
    const auto test = [&](const std::string& value, const char* condition) {
        if (value.empty())
            return;
        where += (where.empty() ? " WHERE " : " AND ") + std::string(condition);
        params.push_back(value);
    };
    test(filter.table, "tablename = ?");
    test(filter.key, "keyvalue = ?");
    test(filter.since, "changed >= ?");
    db::Statement statement =
        c.prepare("SELECT history_id, tablename, keyvalue, columnname, oldvalue, newvalue, login, "
                  "workstation, changed FROM history" +
                  where + " ORDER BY history_id DESC");
    statement.bindAll(params);
    std::vector<Entry> out;
    while (statement.step())
        out.push_back({statement.columnInt(0), statement.column(1).toText(),
                       statement.column(2).toText(), statement.column(3).toText(),
                       statement.column(4), statement.column(5), statement.column(6).toText(),
                       statement.column(7).toText(), statement.column(8).toText()});
    statement.reset();
    return out;
}

std::string shown(std::string_view table, std::string_view column, const db::Value& stored)
{
    const ColumnDef* def = columnDef(table, column);
    // Nulls, unknown columns and password columns come back as their stored text.
    if (stored.isNull() || def == nullptr || def->password)
        return stored.toText();
    if (def->type == "dat") {
        const QDate day = values::storedday(QString::fromStdString(stored.toText()));
        // A date that does not parse is shown as stored rather than dropped.
        return day.isValid() ? values::ukdate(day).toStdString() : stored.toText();
    }
    if (def->type == "cur") {
        bool number = false;
        // Money is stored as a whole number; text that is not one is shown as stored.
        const qlonglong amount = QString::fromStdString(stored.toText()).toLongLong(&number);
        return number ? values::showmoney(amount).toStdString() : stored.toText();
    }
    return stored.toText();
}

std::int64_t countBefore(const db::Connection& c, const std::string& before)
{
    return c.scalar("SELECT count(*) FROM history WHERE changed < ?", {before}).toInt();
}

std::int64_t pruneBefore(db::Connection& c, const std::string& before)
{
    db::Transaction transaction(c);
    // The deleted count from execute is widened to the 64-bit result.
    const int removed = c.execute("DELETE FROM history WHERE changed < ?", {before});
    transaction.commit();
    return removed;
}

} // namespace vtr::schema::history
