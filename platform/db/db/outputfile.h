#pragma once

#include <filesystem>

namespace vtr::db {

// A file written under a name of its own beside `target` and moved over it only once whole, so
// that a reader of the folder never meets half a file and a failed run leaves the target as it
// was. It has the desk's file mode from the start; unless placed, it is removed again.
// Failures throw Error.
class OutputFile
{
public:
    explicit OutputFile(std::filesystem::path target);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Where to write.
    const std::filesystem::path& partial() const { return partial_; }
    void place();

private:
    std::filesystem::path target_;
    std::filesystem::path partial_;
    bool placed_ = false;
};

} // namespace vtr::db
