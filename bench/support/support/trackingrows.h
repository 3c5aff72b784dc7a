#pragma once

#include "db/connection.h"

namespace vtr::bench {

// `records` tracking rows numbered from 10001, with scattered references "REF<n>".
void fillTracking(const db::Connection& c, int records);

} // namespace vtr::bench
