#pragma once

#include "db/connection.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vtr::schema {

// Where an upgrade leaves the file as it was: "VTR.mdb" keeps "VTR.mdb.v1.bak" beside it.
std::filesystem::path upgradeBackupOf(const std::filesystem::path& database);

// Moves the file open on `c` from version 1 to the current version. Under the write lock
// taken first, the file is copied beside itself, the copy is checked as `vtrtool check` does
// and for the same rows, and only then are the new tables added, in one transaction. Returns
// the copy, or nothing when the file needed no upgrade. A failure at any step leaves the
// file as it was. Throws db::Error.
std::optional<std::filesystem::path> upgradeDatabase(db::Connection& c, const std::string& key);

} // namespace vtr::schema
