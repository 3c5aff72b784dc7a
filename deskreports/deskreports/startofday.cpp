#include "deskreports/startofday.h"

#include "deskreports/limits.h"

#include "db/connection.h"
#include "db/dialect.h"
#include "values/stored.h"

namespace vtr::deskreports {

namespace {

// A range rather than a function of the column, so that each date column's index serves it.
void collect(db::Connection& connection, const char* column, int grouping, const DayRange& range)
{
    const std::string name = db::quoteName(column);
    connection.execute("INSERT INTO sodrpt (tracking_id, grouping) SELECT tracking_id, "
                       "CAST(? AS INTEGER) FROM "
                       "tracking WHERE " +
                           name + " >= ? AND " + name + " < ? ORDER BY tracking_id",
                       {grouping, range.from, range.before});
}

} // namespace

DayRange dayrange(QDate day)
{
    return {values::storedtext(day), values::storedtext(day.addDays(1))};
}

report::Report startofday(db::Connection& connection, const report::Definition& sod, QDate day)
{
    const DayRange range = dayrange(day);
    db::Transaction transaction(connection, db::Transaction::Kind::Immediate);
    // Runs take turns with the one scratch table, each filling it and reading it back alone:
    // a second run waits here until the first commits, and its DELETE, a statement begun after
    // that, then sees the first run's rows. Locking the table itself holds also where the
    // system row is missing.
    db::takeTurnsWith(connection, "sodrpt");
    connection.execute("DELETE FROM sodrpt");
    for (std::size_t i = 0; i < kStartOfDayColumns.size(); ++i)
        collect(connection, kStartOfDayColumns[i], static_cast<int>(i) + 1, range);
    report::Report report = report::run(sod, connection, reportlimits());
    transaction.commit();
    return report;
}

} // namespace vtr::deskreports
