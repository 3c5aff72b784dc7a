#include "admin/frmunlckrecord.h"

namespace vtr::admin {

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
           "recuser"},
          parent)
{
}

} // namespace vtr::admin
