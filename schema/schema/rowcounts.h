#pragma once

#include "db/connection.h"

namespace vtr::schema {

// Keeps the number of tracking records in the row-count table, and in the row-block table by
// blocks of their numbers, as records are added, removed and renumbered, by triggers of the
// database itself, and sets them to the records there now. Counting a million records takes a
// server a tenth of a second, and the file as long whenever another station's write has emptied
// its cache: a record set of every record reads the number instead, and places a record among
// a million by the blocks before it; the references are indexed by block, for type-ahead. Made
// with a new database, a copy and an upgrade; a database without them is counted. Programs that
// know only the number keep working.
void keepRowCounts(db::Connection& c);
// Whether the database keeps the blocks and the index by block; an earlier one kept less.
bool keepsRowCounts(const db::Connection& c);

} // namespace vtr::schema
