#pragma once

// Internal to platform/db: what each database engine does behind Connection and Statement.

#include "db/connection.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vtr::db::detail {

// What a statement may do: one prepared to read is refused where it would write.
enum class Access { ReadOnly, ReadWrite };

class StatementEngine
{
public:
    virtual ~StatementEngine() = default;

    virtual void bind(int index, const Value& value) = 0;
    // The 1-based position of ":name", or 0 when the statement has none.
    virtual int parameterIndex(std::string_view name) const = 0;
    virtual bool step() = 0;
    virtual void reset() = 0;
    virtual int parameterCount() const = 0;
    virtual int columnCount() const = 0;
    virtual std::string columnName(int index) const = 0;
    virtual Value column(int index) const = 0;
};

class ConnectionEngine
{
public:
    virtual ~ConnectionEngine() = default;

    virtual std::unique_ptr<StatementEngine> prepare(std::string_view sql, Access access) = 0;
    virtual void executeScript(std::string_view sql) = 0;
    virtual int changes() const = 0;
    virtual std::int64_t lastInsertRowid() = 0;
    virtual bool inTransaction() const = 0;
    virtual void begin(Transaction::Kind kind) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    virtual int schemaMarker() = 0;
    virtual void setSchemaMarker(int marker) = 0;
    virtual bool hasTable(std::string_view table) = 0;
    virtual bool hasIndex(std::string_view index) = 0;
    // The table's own columns in their defined order, without any row identity.
    virtual std::vector<std::string> tableColumns(std::string_view table) = 0;
    virtual void verifyPages(const std::string& key) = 0;

    virtual void guardReads(const ReadRules& rules) = 0;
    virtual void unguardReads() noexcept = 0;
};

} // namespace vtr::db::detail
