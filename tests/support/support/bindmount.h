#pragma once

#include <filesystem>

namespace vtr::test {

// A view of `source` (a folder or a file) at `at` while it lives, if this process may mount
// one (root only); read-only unless asked otherwise, and made read-only later with
// makeReadOnly(). Lets tests running as root meet storage that refuses writes.
class ReadOnlyBind
{
public:
    ReadOnlyBind(const std::filesystem::path& source, const std::filesystem::path& at,
                 bool readOnly = true);
    ReadOnlyBind(const ReadOnlyBind&) = delete;
    ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;
    ~ReadOnlyBind();
    bool mounted() const { return mounted_; }
    void makeReadOnly();

private:
    void unmount();
    std::filesystem::path at_;
    bool mounted_ = false;
};

} // namespace vtr::test
