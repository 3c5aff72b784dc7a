#pragma once

#include "common/startup.h"

namespace vtr::common {
class frmsplash;
class Program;
} // namespace vtr::common

namespace vtr::admin {

// Offered on a first run after the agreement: asks whether to create a new database and, on
// Yes, creates it in a "Vantrel" folder the administrator places, names it in the
// initialisation file and takes its System Information. Clears startok when it gives up.
common::FirstRunChoice offernewdatabase(common::Program& program, common::frmsplash& splash);

} // namespace vtr::admin
