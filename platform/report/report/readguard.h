#pragma once

#include "report/limits.h"

#include <QString>

#include <chrono>
#include <string_view>

namespace vtr::db {
class Connection;
}

namespace vtr::report {

// While it lives, the connection refuses to prepare a statement that reads one of the
// limits' unreadable columns, and stops a statement still running past the time limit.
class ReadGuard
{
public:
    ReadGuard(const db::Connection& connection, const Limits& limits);
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
    ~ReadGuard();

    // "table.column" of the column a refused statement tried to read; empty when none was.
    const QString& refusedColumn() const { return refusedColumn_; }
    bool timedOut() const;

private:
    bool refuse(std::string_view table, std::string_view column);
    bool unreadable(std::string_view table, std::string_view column) const;

    const db::Connection& connection_;
    const Limits& limits_;
    std::chrono::steady_clock::time_point deadline_;
    QString refusedColumn_;
};

} // namespace vtr::report
