/*
 * Handles a user's own row in userinfo: logging it in and out, changing its password and reporting
 * the workstation name. logintoaccount checks the password against the hash it looks up (or a
 * placeholder hash), may take over a stale session mark, and otherwise moves the status from
 * active to logged in with a conditional UPDATE inside a transaction. On files that keep sessions,
 * the session row is written in the same transaction as the mark. logoutofaccount ends the session
 * row before it clears the mark. When a conditional UPDATE matches no row, accountStatus reads the
 * row again so the caller learns what changed.
 */
#include "client/account.h"

#include "common/history.h"
#include "common/program.h"

#include "auth/password.h"
#include "db/connection.h"
#include "db/error.h"
#include "db/recordset.h"
#include "schema/sessions.h"
#include "schema/tables.h"
#include "schema/version.h"
#include "values/text.h"

#include <QCoreApplication>

#include <algorithm>

namespace vtr::client {

namespace {

using values::utf8;

// Callers read a null result as "no account has this login".
db::Value accountStatus(const db::Connection& connection, const QString& login)
{
    return connection.scalar("SELECT status FROM userinfo WHERE login = ? COLLATE vtr_nocase",
                             {utf8(login)});
}

LoginOutcome refusal(std::int64_t status)
{
    // Any status other than logged in, including values with no constant here such as 2, is
    // reported as Disabled.
    return status == kStatusLoggedIn ? LoginOutcome::AlreadyLoggedIn : LoginOutcome::Disabled;
}

// Looks the column up by name in the schema's definition of the table and returns its declared
// size.
int columnSize(std::string_view table, std::string_view column)
{
    const auto& columns = schema::table(table).columns;
    const auto it = std::find_if(columns.begin(), columns.end(),
                                 [column](const schema::ColumnDef& c) { return c.name == column; });
    return it->size;
}

std::int64_t beginsession(db::Connection& connection, const QString& login,
                          const QString& workstation)
{
    // The returned id is what a later log-out passes to endSession. The row also carries this
    // process's id and the program's name.
    return schema::beginSession(connection, {utf8(login), utf8(workstation),
                                             QCoreApplication::applicationPid(), "VTR Client"});
}

// Takes over the account's mark when its session has gone stale; nothing when the mark is
// live, has no session row, or changed meanwhile.
std::optional<LoginResult> takeover(db::Connection& connection, const QString& login,
                                    const QString& workstation)
{
    // Every early return below happens before commit, so only a complete takeover is committed.
    db::Transaction transaction(connection);
    // One cutoff serves both the holder lookup and the takeover, so both judge staleness against
    // the same moment.
    const std::string cutoff = schema::staleCutoff(connection);
    const std::optional<schema::Holder> dead =
        schema::accountHolder(connection, utf8(login), cutoff);
    if (!dead || !dead->stale)
        return std::nullopt;
    // An empty result means the session changed after it was read. The UPDATE must also find the
    // account still logged in and change exactly one row.
    std::optional<std::vector<std::int64_t>> released =
        schema::takeOverSession(connection, dead->session, utf8(login), cutoff);
    if (!released || connection.execute("UPDATE userinfo SET workstation = ? "
                                        "WHERE login = ? COLLATE vtr_nocase AND status = ?",
                                        {utf8(workstation), utf8(login), kStatusLoggedIn}) != 1)
        return std::nullopt;
    // The new session joins the same transaction, so the moved mark and its session are committed
    // together.
    const std::int64_t session = beginsession(connection, login, workstation);
    transaction.commit();
    return LoginResult{
        LoginOutcome::LoggedIn, session,
        TakenOver{QString::fromStdString(dead->workstation), dead->lastseen, std::move(*released)}};
}

} // namespace

LoginResult logintoaccount(db::Connection& connection, const db::Recordset& accounts,
                           const QString& login, const QString& password,
                           const QString& workstation, const PasswordCheck& check)
{
    // Works on a clone so the caller's record set keeps its position.
    db::Recordset lookup = accounts.clone();
    lookup.moveFirst();
    const bool found = lookup.find("login", utf8(login));
    // The placeholder hash keeps the check running when the login is unknown.
    const std::string hash =
        found ? lookup.field("password").toText() : std::string(auth::kNoAccountHash);
    // The check runs before found is tested, so every call hashes exactly once.
    if (!check(hash, utf8(password)) || !found)
        return {LoginOutcome::Incorrect, {}, {}};
    const bool sessions = schema::keepsSessions(connection);
    const std::int64_t status = lookup.field("status").toInt();
    // If the takeover yields nothing, the status is still logged in, so the next test refuses it
    // as AlreadyLoggedIn.
    if (sessions && status == kStatusLoggedIn)
        if (std::optional<LoginResult> taken = takeover(connection, login, workstation))
            return *taken;
    if (status != kStatusActive)
        return {refusal(status), {}, {}};
    // The UPDATE's own condition decides between two stations logging in to one account: on
    // the server the second waits for the first's row lock and, once it commits, tests the
    // status again on the row as it is now; the file lets one writer in at a time.
    db::Transaction transaction(connection);
    if (connection.execute("UPDATE userinfo SET status = ?, workstation = ? "
                           "WHERE login = ? COLLATE vtr_nocase AND status = ?",
                           {kStatusLoggedIn, utf8(workstation), utf8(login), kStatusActive}) == 1) {
        std::optional<std::int64_t> session;
        // Without sessions the result carries no session id.
        if (sessions)
            session = beginsession(connection, login, workstation);
        transaction.commit();
        return {LoginOutcome::LoggedIn, session, {}};
    }
    // Another station changed the account since it was read: report it as it is now.
    const db::Value now = accountStatus(connection, login);
    // A row that vanished meanwhile reads as null and is reported as Incorrect.
    return {now.isNull() ? LoginOutcome::Incorrect : refusal(now.toInt()), {}, {}};
}

LogoutOutcome logoutofaccount(db::Connection& connection, const QString& login,
                              std::optional<std::int64_t> session)
{
    db::Transaction transaction(connection);
    // Without a session id the mark is always ours. With one, the mark is ours only if endSession
    // ends that row.
    const bool ours = !session || schema::endSession(connection, *session);
    const bool cleared =
        ours && connection.execute("UPDATE userinfo SET status = ?, workstation = '' "
                                   "WHERE login = ? COLLATE vtr_nocase AND status = ?",
                                   {kStatusActive, utf8(login), kStatusLoggedIn}) == 1;
    // Commits even when nothing was cleared, keeping the ended session row.
    transaction.commit();
    if (cleared)
        return LogoutOutcome::LoggedOut;
    // Read after the commit, to tell a deleted account from one whose status is no longer logged
    // in.
    return accountStatus(connection, login).isNull() ? LogoutOutcome::AccountMissing
                                                     : LogoutOutcome::LeftAsItWas;
}

void changepassword(common::Program& program, db::Recordset& account, const QString& password)
{
    // The hash is set on the row's buffer before the history-writing update.
    account.setField("password", auth::hashPassword(utf8(password)));
    try {
        common::updatewithhistory(program, account);
    } catch (const db::Error&) {
        // Nothing was written; a second try starts from the row as it is now.
        account.cancelUpdate();
        account.refresh();
        throw;
    }
}

QString computername(const common::Program& program)
{
    // Computed once, on the first call, and reused for the rest of the process.
    static const int size = columnSize("userinfo", "workstation");
    // For example, with a column size of 15, a 20-character name keeps its first 15 characters.
    return program.platform().computername().left(size);
}

} // namespace vtr::client
