#pragma once

#include "db/connection.h"

namespace vtr::schema {

// Keeps the number of tracking records in the row-count table as records are added and
// removed, by triggers of the database itself, and sets it to the records there now. Counting
// a million records takes a server a tenth of a second, and the file as long whenever another
// station's write has emptied its cache: a record set of every record reads the number
// instead. Made with a new database, a copy and an upgrade; a database without it is counted.
void keepRowCounts(db::Connection& c);

} // namespace vtr::schema
