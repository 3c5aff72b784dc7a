/*
 * Configures LockList for tracking records whose recstatus is 1, shown by tracking ID, reference,
 * administrator and lock holder. The two callbacks let LockList ask schema who holds a row's lock,
 * judged against a cutoff, and drop that lock. Both callbacks are keyed by the row's tracking_id.
 */
#include "admin/frmunlckrecord.h"

#include "db/recordset.h"

namespace vtr::admin {

namespace {

std::optional<schema::Holder> lockof(const db::Connection& c, const db::Recordset& row,
                                     const std::string& cutoff)
{
    return schema::recordHolder(c, row.field("tracking_id").toInt(), cutoff);
}

// Drops the lock on that tracking record through schema::forgetLock; this function does not touch
// the row it was given.
void forgetlock(db::Connection& c, const db::Recordset& row)
{
    schema::forgetLock(c, row.field("tracking_id").toInt());
}

} // namespace

frmunlckrecord::frmunlckrecord(common::Program& program, QWidget* parent)
    : LockList(
          program,
          {QStringLiteral("Unlock Record"),
           "SELECT * FROM tracking WHERE recstatus = 1 ORDER BY tracking_id",
           {{{"tracking_id", QStringLiteral("Tracking ID")},
             {"reference", QStringLiteral("Reference")},
             {"user", QStringLiteral("Administrator")},
             {"recuser", QStringLiteral("Locked By")}}},
           {QStringLiteral("record %1 of %2"), QStringLiteral("There are no locked records"), {}},
           QStringLiteral("Are you sure you want to unlock this record? If the record is "
                          "still in use any unsaved work will be lost"),
           QStringLiteral("Unlock Record?"),
           "recstatus",
           "recuser",
           &lockof,
           &forgetlock,
           true},
          parent)
{
}

} // namespace vtr::admin
