/*
 * Derives a new file's permission bits from its folder's group bits, and finds the folder a file
 * path lies in.
 */
#include "db/filemode.h"

#include <sys/stat.h>

namespace vtr::db {

mode_t deskFileMode(const std::filesystem::path& folder)
{
    const auto folderMode = static_cast<mode_t>(std::filesystem::status(folder).permissions());
    return S_IRUSR | S_IWUSR | (folderMode & (S_IRGRP | S_IWGRP));
}

std::filesystem::path folderOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

} // namespace vtr::db
