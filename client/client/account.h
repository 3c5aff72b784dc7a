#pragma once

#include "auth/password.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// The user's own row in userinfo: logging in and out of it, and the workstation's name.

namespace vtr::db {
class Connection;
class Recordset;
} // namespace vtr::db

namespace vtr::common {
class Program;
}

namespace vtr::client {

// Account states of userinfo.status.
inline constexpr int kStatusActive = 0;
inline constexpr int kStatusLoggedIn = 1;

enum class LoginOutcome { LoggedIn, Incorrect, AlreadyLoggedIn, Disabled };

// An earlier session of the account that stopped being seen, taken over by this log-in.
struct TakenOver
{
    QString workstation;
    std::string lastseen;               // stored UTC text
    std::vector<std::int64_t> released; // the records it was editing, now free
};

struct LoginResult
{
    LoginOutcome outcome;
    std::optional<std::int64_t> session; // logged in on a file that keeps sessions
    std::optional<TakenOver> takenover;
};

// Finds `login` in `accounts` (the rows of userinfo) without moving it, and marks the account
// logged in at `workstation`. The password is checked before the state, so only the holder of
// the right password learns that an account is in use or disabled. The mark is taken only from
// status 0, in one statement, so two workstations can never both take one account.
// Every log-in runs exactly one password check, against kNoAccountHash when no account has the
// name, so that timing does not tell which names exist. `check` is the hash check.
// On a file that keeps sessions the mark and the session row are written together, and a mark
// whose session has gone stale is taken over, releasing the records that session was editing.
// A mark without a session row is refused like a live one: a program that writes no sessions
// may still be using it.
using PasswordCheck = std::function<bool(std::string_view hash, std::string_view password)>;
LoginResult logintoaccount(db::Connection& connection, const db::Recordset& accounts,
                           const QString& login, const QString& password,
                           const QString& workstation,
                           const PasswordCheck& check = auth::verifyPassword);

enum class LogoutOutcome { LoggedOut, LeftAsItWas, AccountMissing };

// Clears the logged-in mark of `login`. Any other status stays: an account disabled while its
// user worked stays disabled. With `session`, the session row goes with the mark; when that row
// is gone already, the mark now belongs to a later log-in and stays.
LogoutOutcome logoutofaccount(db::Connection& connection, const QString& login,
                              std::optional<std::int64_t> session = std::nullopt);

// Stores `password` as the new hash through the account's own row. On failure nothing is
// written, the row is read afresh and the error is passed on.
void changepassword(common::Program& program, db::Recordset& account, const QString& password);

// The workstation's name, cut to what userinfo.workstation holds.
QString computername(const common::Program& program);

} // namespace vtr::client
