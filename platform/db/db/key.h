#pragma once

#include <filesystem>
#include <string>

namespace vtr::db {

// The folder that holds the running program.
std::filesystem::path programFolder();

// The database key: $VTR_DB_KEY, else the first line of vtrdb.key in `folder`.
// Throws Error(NoKey) when neither is set.
std::string databaseKey(const std::filesystem::path& folder = programFolder());

} // namespace vtr::db
