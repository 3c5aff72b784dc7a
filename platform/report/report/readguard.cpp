/*
 * Installs read limits on a connection for the guard's lifetime. The constructor hands the
 * connection a deadline and a callback that vets each table and column a statement would read; the
 * destructor removes both. A refused column is remembered, so that a later statement failure can
 * be explained through refusedColumn or timedOut.
 */
#include "report/readguard.h"

#include "db/connection.h"

namespace vtr::report {

ReadGuard::ReadGuard(const db::Connection& connection, const Limits& limits)
    : connection_(connection), limits_(limits),
      deadline_(std::chrono::steady_clock::now() + limits.maxTime)
{
    // The callback captures this. Deleting the copy operations also suppresses the implicit move,
    // so the guard's address stays valid until the destructor unguards.
    connection_.guardReads(
        {[this](std::string_view table, std::string_view column) { return refuse(table, column); },
         deadline_});
}

ReadGuard::~ReadGuard()
{
    connection_.unguardReads();
}

bool ReadGuard::timedOut() const
{
    // Asked only once a statement has failed: past the deadline, the guard is what stopped it.
    return std::chrono::steady_clock::now() > deadline_;
}

bool ReadGuard::refuse(std::string_view table, std::string_view column)
{
    if (!unreadable(table, column))
        return false;
    // Kept as "table.column" for the error message that names the refused column.
    refusedColumn_ = QStringLiteral("%1.%2").arg(
        QString::fromUtf8(table.data(), static_cast<qsizetype>(table.size())),
        QString::fromUtf8(column.data(), static_cast<qsizetype>(column.size())));
    return true;
}

bool ReadGuard::unreadable(std::string_view table, std::string_view column) const
{
    const QString t = QString::fromUtf8(table.data(), static_cast<qsizetype>(table.size()));
    const QString c = QString::fromUtf8(column.data(), static_cast<qsizetype>(column.size()));
    // Names are matched without regard to case, so "Users" and "users" are both hidden.
    for (const auto& [hiddenTable, hiddenColumn] : limits_.unreadable)
        if (t.compare(QString::fromStdString(hiddenTable), Qt::CaseInsensitive) == 0 &&
            c.compare(QString::fromStdString(hiddenColumn), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace vtr::report
