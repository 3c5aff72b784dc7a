#pragma once

#include <QString>

#include <filesystem>
#include <stdexcept>

namespace vtr::report {

// A report that cannot be loaded, run or written; the message names the file concerned.
class Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;

    // "Report definition "FILE": WHAT".
    static Error inDefinition(const std::filesystem::path& file, const QString& what);
};

} // namespace vtr::report
