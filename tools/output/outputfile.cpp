/*
 * Writes output to a uniquely named sibling file that is created at construction; place() renames
 * it over the target, and if place() never succeeds the destructor deletes it. Callers write their
 * data, then call place() once.
 */
#include "output/outputfile.h"

#include "db/filedescriptor.h"
#include "db/filemode.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vtr::tools {

namespace {

// Marked noreturn so callers need no return after it; the message ends with the errno text.
[[noreturn]] void failWriting(const std::filesystem::path& target, int error)
{
    throw std::runtime_error("Cannot write " + target.string() + ": " + std::strerror(error));
}

// Made with O_EXCL under a unique name: never a file someone else is writing.
std::filesystem::path makePartial(const std::filesystem::path& target)
{
    std::string name = target.string() + ".partial-XXXXXX";
    // mkstemp rewrites the six X's inside name, so name holds the real path afterwards.
    const db::FileDescriptor handle(::mkstemp(name.data()));
    if (handle.get() < 0)
        failWriting(target, errno);
    // fchmod, not the umask, decides, as for the database.
    if (::fchmod(handle.get(), db::deskFileMode(db::folderOf(target))) != 0) {
        // Saved first, because remove may change errno.
        const int error = errno;
        std::error_code ignored;
        std::filesystem::remove(name, ignored);
        failWriting(target, error);
    }
    return name;
}

} // namespace

OutputFile::OutputFile(std::filesystem::path target)
    : target_(std::move(target)), partial_(makePartial(target_))
{
}

OutputFile::~OutputFile()
{
    if (placed_)
        return;
    std::error_code ignored;
    std::filesystem::remove(partial_, ignored);
}

void OutputFile::place()
{
    // Sets placed_ only on success, so a failed rename still lets the destructor remove the
    // partial file.
    if (std::rename(partial_.c_str(), target_.c_str()) != 0)
        failWriting(target_, errno);
    placed_ = true;
}

} // namespace vtr::tools
