#pragma once

#include <filesystem>
#include <string>

namespace vtr::db {

struct PageCount
{
    int damaged = 0;
    int total = 0;
};

// Checks the seal of every page of a keyed file. The engine stops at the first page that
// fails, so only this tells how many are damaged.
PageCount countDamagedPages(const std::filesystem::path& file, const std::string& key,
                            int pageSize);

} // namespace vtr::db
