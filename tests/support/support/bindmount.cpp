/*
 * Mounts a bind view of one path at another for the object's lifetime, but only when the effective
 * user is root and mount succeeds; otherwise mounted_ stays false and nothing is undone later.
 * Read-only is a second step, and the destructor detaches whatever is still mounted.
 */
#include "support/bindmount.h"

#include <sys/mount.h>
#include <unistd.h>

namespace vtr::test {

ReadOnlyBind::ReadOnlyBind(const std::filesystem::path& source, const std::filesystem::path& at,
                           bool readOnly)
    : at_(at)
{
    if (!std::filesystem::exists(at))
        std::filesystem::create_directory(at);
    if (geteuid() != 0 || mount(source.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return;
    mounted_ = true;
    if (readOnly)
        makeReadOnly();
}

ReadOnlyBind::~ReadOnlyBind()
{
    unmount();
}

void ReadOnlyBind::makeReadOnly()
{
    // A first bind mount ignores MS_RDONLY, so read-only takes a remount carrying MS_BIND; if that
    // fails the view is detached rather than left writable.
    if (mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        unmount();
}

void ReadOnlyBind::unmount()
{
    if (mounted_)
        umount2(at_.c_str(), MNT_DETACH);
    mounted_ = false;
}

} // namespace vtr::test
