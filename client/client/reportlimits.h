#pragma once

#include "report/limits.h"

namespace vtr::client {

// The limits of every report the client runs: no password column may be read; rows and
// time as the environment sets them. Throws report::Error for a setting it cannot use.
report::Limits reportlimits();

} // namespace vtr::client
