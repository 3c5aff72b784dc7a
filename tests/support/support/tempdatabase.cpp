#include "support/tempdatabase.h"

#include "schema/createdatabase.h"

#include <cstdlib>
#include <stdexcept>

namespace vtr::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vtrtest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

TempDatabase::TempDatabase() : file_(schema::createdatabase(dir_.path(), kTestKey)) {}

db::Connection TempDatabase::open(db::OpenMode mode) const
{
    return db::Connection::open(file_, kTestKey, mode);
}

} // namespace vtr::test
