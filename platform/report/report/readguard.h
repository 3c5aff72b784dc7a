#pragma once

#include "report/limits.h"

#include <QString>

#include <chrono>

struct sqlite3;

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
    bool timedOut() const { return timedOut_; }

private:
    static int authorize(void* self, int action, const char* table, const char* column,
                         const char* database, const char* trigger);
    static int checkTime(void* self);
    bool unreadable(const char* table, const char* column) const;

    sqlite3* db_;
    const Limits& limits_;
    std::chrono::steady_clock::time_point deadline_;
    QString refusedColumn_;
    bool timedOut_ = false;
};

} // namespace vtr::report
