/*
 * Configures LockList for user accounts whose status is 1, the value frmusers treats as logged in,
 * listed by login with name and workstation. The callbacks look up the account's current session
 * in schema against a cutoff and end its sessions. Both callbacks are keyed by the row's login
 * text.
 */
#include "admin/frmunlkuser.h"

#include "db/recordset.h"

namespace vtr::admin {

namespace {

std::optional<schema::Holder> sessionof(const db::Connection& c, const db::Recordset& row,
                                        const std::string& cutoff)
{
    return schema::accountHolder(c, row.field("login").toText(), cutoff);
}

void forgetsession(db::Connection& c, const db::Recordset& row)
{
    schema::endSessionsOf(c, row.field("login").toText());
}

} // namespace

// status and workstation are the columns LockList gets as the lock flag and its holder, in the
// places where the record list uses recstatus and recuser.
frmunlkuser::frmunlkuser(common::Program& program, QWidget* parent)
    : LockList(
          program,
          {QStringLiteral("Unlock User Account"),
           "SELECT * FROM userinfo WHERE status = 1 ORDER BY login",
           {{{"login", QStringLiteral("Login")},
             {"first_name", QStringLiteral("First Name")},
             {"last_name", QStringLiteral("Last Name")},
             {"workstation", QStringLiteral("Workstation")}}},
           {QStringLiteral("Account %1 of %2"), QStringLiteral("There are no locked accounts"), {}},
           QStringLiteral("Are you sure you want to unlock this account? If the accout is "
                          "still is use any unsaved work will be lost"),
           QStringLiteral("Unlock User?"),
           "status",
           "workstation",
           &sessionof,
           &forgetsession,
           false},
          parent)
{
}

} // namespace vtr::admin
