/*
 * Gives the path of a named report inside the reports folder the build defines.
 */
#include "support/installedreports.h"

namespace vtr::bench {

std::filesystem::path installedReport(std::string_view name)
{
    return std::filesystem::path(VTR_REPORTS_DIR) / name;
}

} // namespace vtr::bench
