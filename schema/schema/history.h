#pragma once

#include "db/connection.h"
#include "db/recordset.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Who changed what in the recorded tables, and when: written by the programs in the same
// transaction as the change itself, on files of schema version 2 and later.

namespace vtr::schema::history {

// Who writes: a login and the computer it works on.
struct Author
{
    std::string login;
    std::string workstation;
};

// What an entry about a whole row says, in its new value; its column is empty.
inline constexpr std::string_view kCreated = "created";
inline constexpr std::string_view kNoteAdded = "note added";
// What a password column's entry says in place of any hash.
inline constexpr std::string_view kPasswordChanged = "password changed";

// The key under which the record set's current row (its edit buffer while editing) is
// recorded; nothing for a table whose changes are not recorded.
std::optional<std::string> keyOf(const db::Recordset& row);

// Records one save of a row: its creation as one entry, or one entry for each recorded field
// that `changes` alters. In the caller's transaction; nothing for a table not recorded.
void recordSave(db::Connection& c, const Author& who, const db::Recordset& row,
                std::span<const db::FieldChange> changes, bool created);
// Records something that happened to a row as a whole, such as a note added to it.
void recordEvent(db::Connection& c, const Author& who, std::string_view table, std::string_view key,
                 std::string_view what);

struct Entry
{
    std::int64_t id = 0;
    std::string table;
    std::string key;
    std::string column; // empty: about the row as a whole
    db::Value oldValue;
    db::Value newValue;
    std::string login;
    std::string workstation;
    std::string changed; // UTC, "yyyy-MM-dd hh:mm:ss"
};

// Which entries to read: empty parts select everything.
struct Filter
{
    std::string table;
    std::string key;
    std::string since; // UTC, stored form
};

// Newest first. One short read: the rows are taken and the statement let go before returning.
std::vector<Entry> read(const db::Connection& c, const Filter& filter);

// A stored value as the windows show it, by its column's type: dates dd/MM/yyyy, money in the
// system's one £ form, other values as they are.
std::string shown(std::string_view table, std::string_view column, const db::Value& stored);

// How many entries were written before `before` (UTC, stored form).
std::int64_t countBefore(const db::Connection& c, const std::string& before);
// Removes them in one transaction of its own; how many went.
std::int64_t pruneBefore(db::Connection& c, const std::string& before);

} // namespace vtr::schema::history
