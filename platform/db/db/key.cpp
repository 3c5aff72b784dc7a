#include "db/key.h"

#include "db/error.h"

#include <cstdlib>
#include <fstream>

namespace vtr::db {

std::filesystem::path programFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::string databaseKey(const std::filesystem::path& folder)
{
    if (const char* env = std::getenv("VTR_DB_KEY"); env != nullptr && *env != '\0')
        return env;
    const auto file = folder / "vtrdb.key";
    std::ifstream in(file);
    std::string line;
    if (in && std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            return line;
    }
    throw Error(ErrorKind::NoKey, "The database key is not set: put it in " + file.string() +
                                      " or in the environment variable VTR_DB_KEY");
}

} // namespace vtr::db
