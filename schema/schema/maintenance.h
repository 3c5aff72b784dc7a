#pragma once

#include "db/connection.h"
#include "schema/sessions.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vtr::schema {

// How many accounts are marked logged in.
int loggedInCount(const db::Connection& c);

// The repair: refuses (Error Other, with the message the desk knows) while anyone is logged
// in, otherwise compacts the file in place, keeping every row and the key. The logged-in
// accounts are counted under the lock that the compaction holds to its end, so nobody logs in
// between the count and the rewrite.
void repairDatabase(const std::filesystem::path& database, const std::string& key);
inline constexpr const char* kStillLoggedIn =
    "Unable to compact and repair the database, there are still people logged in";

// The marks a client leaves behind: logged-in accounts and records being edited.
struct Mark
{
    enum class Kind { Account, Record } kind;
    std::string id;     // login, or record number
    std::string holder; // workstation, or the user editing the record
    // On a file that keeps sessions: the session behind the mark, when it has one.
    std::optional<Holder> session;
};
std::vector<Mark> staleMarks(const db::Connection& c);
// Clears one mark if it is still set, with the session or lock rows behind it, in one
// transaction; false when it was already gone.
bool releaseMark(db::Connection& c, const Mark& mark);

} // namespace vtr::schema
