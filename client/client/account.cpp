#include "client/account.h"

#include "common/program.h"

#include "auth/password.h"
#include "db/connection.h"
#include "db/error.h"
#include "db/recordset.h"
#include "schema/tables.h"
#include "values/text.h"

#include <algorithm>

namespace vtr::client {

namespace {

using values::utf8;

db::Value accountStatus(const db::Connection& connection, const QString& login)
{
    return connection.scalar("SELECT status FROM userinfo WHERE login = ? COLLATE vtr_nocase",
                             {utf8(login)});
}

LoginOutcome refusal(std::int64_t status)
{
    return status == kStatusLoggedIn ? LoginOutcome::AlreadyLoggedIn : LoginOutcome::Disabled;
}

int columnSize(std::string_view table, std::string_view column)
{
    const auto& columns = schema::table(table).columns;
    const auto it = std::find_if(columns.begin(), columns.end(),
                                 [column](const schema::ColumnDef& c) { return c.name == column; });
    return it->size;
}

} // namespace

LoginOutcome logintoaccount(const db::Connection& connection, const db::Recordset& accounts,
                            const QString& login, const QString& password,
                            const QString& workstation, const PasswordCheck& check)
{
    db::Recordset lookup = accounts.clone();
    lookup.moveFirst();
    const bool found = lookup.find("login", utf8(login));
    const std::string hash =
        found ? lookup.field("password").toText() : std::string(auth::kNoAccountHash);
    if (!check(hash, utf8(password)) || !found)
        return LoginOutcome::Incorrect;
    const std::int64_t status = lookup.field("status").toInt();
    if (status != kStatusActive)
        return refusal(status);
    if (connection.execute("UPDATE userinfo SET status = ?, workstation = ? "
                           "WHERE login = ? COLLATE vtr_nocase AND status = ?",
                           {kStatusLoggedIn, utf8(workstation), utf8(login), kStatusActive}) == 1)
        return LoginOutcome::LoggedIn;
    // Another station changed the account since it was read: report it as it is now.
    const db::Value now = accountStatus(connection, login);
    return now.isNull() ? LoginOutcome::Incorrect : refusal(now.toInt());
}

LogoutOutcome logoutofaccount(const db::Connection& connection, const QString& login)
{
    if (connection.execute("UPDATE userinfo SET status = ?, workstation = '' "
                           "WHERE login = ? COLLATE vtr_nocase AND status = ?",
                           {kStatusActive, utf8(login), kStatusLoggedIn}) == 1)
        return LogoutOutcome::LoggedOut;
    return accountStatus(connection, login).isNull() ? LogoutOutcome::AccountMissing
                                                     : LogoutOutcome::LeftAsItWas;
}

void changepassword(db::Recordset& account, const QString& password)
{
    account.setField("password", auth::hashPassword(utf8(password)));
    try {
        account.update();
    } catch (const db::Error&) {
        // Nothing was written; a second try starts from the row as it is now.
        account.cancelUpdate();
        account.refresh();
        throw;
    }
}

QString computername(const common::Program& program)
{
    static const int size = columnSize("userinfo", "workstation");
    return program.platform().computername().left(size);
}

} // namespace vtr::client
