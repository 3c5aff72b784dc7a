#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vtr::db {

// The folder that holds the running program.
std::filesystem::path programFolder();

// The key file of the programs in `folder`.
std::filesystem::path keyFile(const std::filesystem::path& folder = programFolder());

// The key as written in the file or the environment: a UTF-8 byte-order mark and the line
// end (CR and LF at the end) removed, every other character kept, spaces included.
std::string keyFromText(std::string_view text);

// The database key: $VTR_DB_KEY when it is not empty, else the first line of vtrdb.key in
// `folder`, both read by keyFromText. Throws Error(NoKey) when neither is set, and when the
// file's first line or the variable holds no key.
std::string databaseKey(const std::filesystem::path& folder = programFolder());

} // namespace vtr::db
