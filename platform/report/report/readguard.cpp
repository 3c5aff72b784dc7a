#include "report/readguard.h"

#include "db/connection.h"

#include <sqlite3.h>

namespace vtr::report {

namespace {

// Virtual-machine steps between looks at the clock: often enough to stop within a blink,
// seldom enough to cost nothing.
constexpr int kStepsBetweenChecks = 10'000;

} // namespace

ReadGuard::ReadGuard(const db::Connection& connection, const Limits& limits)
    : db_(connection.handle()), limits_(limits),
      deadline_(std::chrono::steady_clock::now() + limits.maxTime)
{
    sqlite3_set_authorizer(db_, &ReadGuard::authorize, this);
    sqlite3_progress_handler(db_, kStepsBetweenChecks, &ReadGuard::checkTime, this);
}

ReadGuard::~ReadGuard()
{
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
}

int ReadGuard::authorize(void* self, int action, const char* table, const char* column,
                         const char* /*database*/, const char* /*trigger*/)
{
    auto* guard = static_cast<ReadGuard*>(self);
    if (action != SQLITE_READ || !guard->unreadable(table, column))
        return SQLITE_OK;
    guard->refusedColumn_ =
        QStringLiteral("%1.%2").arg(QString::fromUtf8(table), QString::fromUtf8(column));
    // Refused outright: a column read as null would make a report silently wrong.
    return SQLITE_DENY;
}

int ReadGuard::checkTime(void* self)
{
    auto* guard = static_cast<ReadGuard*>(self);
    guard->timedOut_ = std::chrono::steady_clock::now() > guard->deadline_;
    return guard->timedOut_ ? 1 : 0;
}

bool ReadGuard::unreadable(const char* table, const char* column) const
{
    if (table == nullptr || column == nullptr)
        return false;
    const QString t = QString::fromUtf8(table);
    const QString c = QString::fromUtf8(column);
    for (const auto& [hiddenTable, hiddenColumn] : limits_.unreadable)
        if (t.compare(QString::fromStdString(hiddenTable), Qt::CaseInsensitive) == 0 &&
            c.compare(QString::fromStdString(hiddenColumn), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace vtr::report
