#pragma once

#include "com.h"

#include <optional>
#include <string_view>

namespace vtr::maskbridge {

// Reads a class id written in braces, {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}, leniently:
// text before the first "{" is ignored, hexadecimal digits may be of either case, blanks
// and hyphens between the digit groups are skipped, and "}" must follow the last group.
std::optional<com::GUID> readClassId(std::string_view text);

} // namespace vtr::maskbridge
