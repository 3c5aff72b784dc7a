#include "db/outputfile.h"

#include "db/error.h"
#include "db/filedescriptor.h"
#include "db/filemode.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vtr::db {

namespace {

[[noreturn]] void failWriting(const std::filesystem::path& target, int error)
{
    throw Error(error == ENOSPC || error == EFBIG ? ErrorKind::Full : ErrorKind::CannotOpen,
                "Cannot write " + target.string() + ": " + std::strerror(error));
}

// Made with O_EXCL under a unique name: never a file someone else is writing.
std::filesystem::path makePartial(const std::filesystem::path& target)
{
    std::string name = target.string() + ".partial-XXXXXX";
    const FileDescriptor handle(::mkstemp(name.data()));
    if (handle.get() < 0)
        failWriting(target, errno);
    // fchmod, not the umask, decides, as for the database.
    if (::fchmod(handle.get(), deskFileMode(folderOf(target))) != 0) {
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
    // On disk before it takes the target's name, so a power cut never leaves a named file
    // with pages missing.
    const FileDescriptor handle(::open(partial_.c_str(), O_RDONLY | O_CLOEXEC));
    if (handle.get() < 0 || ::fsync(handle.get()) != 0)
        failWriting(target_, errno);
    if (std::rename(partial_.c_str(), target_.c_str()) != 0)
        failWriting(target_, errno);
    placed_ = true;
}

} // namespace vtr::db
