#pragma once

#include <sys/types.h>

#include <filesystem>

namespace vtr::db {

// The mode of a file made for the desk in `folder` (the database, a sheet left for the desk):
// read and write for the owner, and for the group when the folder lets its group write; never
// anything for others.
mode_t deskFileMode(const std::filesystem::path& folder);

// The folder a file named by `file` lies in; "." for a bare name.
std::filesystem::path folderOf(const std::filesystem::path& file);

} // namespace vtr::db
