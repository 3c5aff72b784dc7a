#pragma once

#include <span>
#include <string>
#include <string_view>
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
};

struct TableDef
{
    std::string_view name;
    std::string_view key; // empty: no key
    std::span<const ColumnDef> columns;
};

// The seventeen tables in creation order, each with its columns in ordinal order.
std::span<const TableDef> tables();
const TableDef& table(std::string_view name);

// The statements that create every table, its key and the supporting indexes.
std::vector<std::string> createStatements();

} // namespace vtr::schema
