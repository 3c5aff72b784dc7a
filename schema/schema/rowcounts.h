#pragma once

#include "db/connection.h"

namespace vtr::schema {

// Keeps the number of tracking records in the row-count table, by blocks of their numbers, as
// records are added, removed and renumbered, by triggers of the database itself, and sets it to
// the records there now. Counting a million records takes a server a tenth of a second, and the
// file as long whenever another station's write has emptied its cache: a record set of every
// record adds the blocks' numbers instead, and places a record among a million by the blocks
// before it. Made with a new database, a copy and an upgrade; a database without it is counted.
void keepRowCounts(db::Connection& c);
// Whether the database keeps them by blocks; an earlier one kept one number.
bool keepsRowCounts(const db::Connection& c);

} // namespace vtr::schema
