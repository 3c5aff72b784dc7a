#pragma once

#include <filesystem>
#include <string_view>

namespace vtr::bench {

// A report definition as the build installs it beside the programs.
std::filesystem::path installedReport(std::string_view name);

} // namespace vtr::bench
