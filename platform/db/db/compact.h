#pragma once

#include <filesystem>
#include <string>

namespace vtr::db {

// Rewrites `file` compactly: exports every table into `copy` (removed first if present),
// verifies the copy, then writes its pages back over `file` through the engine so that any
// other program with the file open sees the new content and loses no write. The copy is
// removed afterwards. Throws Error and leaves `file` as it was when anything fails before
// the write-back.
void compactDatabase(const std::filesystem::path& file, const std::filesystem::path& copy,
                     const std::string& key);

} // namespace vtr::db
