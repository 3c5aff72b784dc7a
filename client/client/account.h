#pragma once

#include "auth/password.h"

#include <QString>

#include <functional>
#include <string_view>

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

// Finds `login` in `accounts` (the rows of userinfo) without moving it, and marks the account
// logged in at `workstation`. The password is checked before the state, so only the holder of
// the right password learns that an account is in use or disabled. The mark is taken only from
// status 0, in one statement, so two workstations can never both take one account.
// Every log-in runs exactly one password check, against kNoAccountHash when no account has the
// name, so that timing does not tell which names exist. `check` is the hash check.
using PasswordCheck = std::function<bool(std::string_view hash, std::string_view password)>;
LoginOutcome logintoaccount(const db::Connection& connection, const db::Recordset& accounts,
                            const QString& login, const QString& password,
                            const QString& workstation,
                            const PasswordCheck& check = auth::verifyPassword);

enum class LogoutOutcome { LoggedOut, LeftAsItWas, AccountMissing };

// Clears the logged-in mark of `login`. Any other status stays: an account disabled while its
// user worked stays disabled.
LogoutOutcome logoutofaccount(const db::Connection& connection, const QString& login);

// Stores `password` as the new hash through the account's own row. On failure nothing is
// written, the row is read afresh and the error is passed on.
void changepassword(db::Recordset& account, const QString& password);

// The workstation's name, cut to what userinfo.workstation holds.
QString computername(const common::Program& program);

} // namespace vtr::client
