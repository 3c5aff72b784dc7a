#pragma once

#include "report/limits.h"

namespace vtr::deskreports {

// The limits of every desk report, in the client or vtrtool: no password column may be read;
// rows and time as the environment sets them. Throws report::Error for a setting it cannot use.
report::Limits reportlimits();

} // namespace vtr::deskreports
