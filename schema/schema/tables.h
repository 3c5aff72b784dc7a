#pragma once

#include "db/dialect.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vtr::schema {

// One column as the table definitions give it: type word "str", "int", "dat" or "cur";
// sort word "asc" or "nul".
struct ColumnDef
{
    std::string_view name;
    std::string_view type;
    int size;
    std::string_view sort;
    bool autoIncrement;
    bool required;
    // Holds a password hash: no report may read it.
    bool password;
};

struct TableDef
{
    std::string_view name;
    std::string_view key; // empty: no key
    std::span<const ColumnDef> columns;
};

// The seventeen tables in creation order, each with its columns in ordinal order.
std::span<const TableDef> tables();
// The tables that later schema versions add beside them: settings, sessions, record locks
// and history.
std::span<const TableDef> addedTables();
// Either kind, by name.
const TableDef& table(std::string_view name);

// Every password column as (table, column): the columns no report may read.
std::vector<std::pair<std::string, std::string>> passwordColumns();

// The statements that create every table, its key and the supporting indexes, on an engine;
// on a server, first the collation and the folding function the programs' SQL names.
std::vector<std::string> createStatements(db::Engine engine = db::Engine::File);
// The file's statements that make the added tables and their indexes: what an upgrade runs.
std::vector<std::string> addedStatements();

} // namespace vtr::schema
