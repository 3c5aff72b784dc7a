#pragma once

#include "db/key.h"

#include "db/connection.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vtr::schema {

inline constexpr std::string_view kDatabaseFileName = "VTR.mdb";

// Creates `folder`/VTR.mdb, keyed from the start, with every table empty, and returns its
// path. The folder must exist and the file must not; a failure removes the half-made file.
std::filesystem::path createdatabase(const std::filesystem::path& folder,
                                     const std::string& key = db::databaseKey());

// The same under any file name: for a database built under a name of its own and moved into
// place when it is complete.
void createdatabaseFile(const std::filesystem::path& file, const std::string& key);
// The same with `content` written in place of the version settings, in the same transaction: a
// copy brings its own.
void createdatabaseFile(const std::filesystem::path& file, const std::string& key,
                        const std::function<void(db::Connection&)>& content);

// The role whose members are the desk's logins on a server: it may read and write the rows of
// every table, and nothing more.
inline constexpr std::string_view kDeskRole = "vtr_desk";

// What the desk role is granted on the schema's tables and their numbering.
std::vector<std::string> deskGrantStatements();

// What the report role (db::kReportRole) is granted: every column of every table but the
// password columns, to read.
std::vector<std::string> reportGrantStatements();

// Gives an empty server database every table, the version settings and the schema marker,
// and the report role its rights (made first when missing and this login may make roles),
// inside the caller's transaction. Refuses a database that has tables already, before it
// changes anything.
void createServerSchema(db::Connection& c);
// The same with `content` written in place of the version settings: a copy brings its own.
void createServerSchema(db::Connection& c, const std::function<void(db::Connection&)>& content);

// Makes the desk role when it is missing and this login may make roles, and grants it its
// rights on the schema and membership of the report role, whose rights its reports take. False,
// with nothing done, when the role is missing and cannot be made.
bool grantDeskRole(db::Connection& c);

} // namespace vtr::schema
