#pragma once

#include "db/recordset.h"

#include <functional>
#include <string_view>

namespace vtr::common {

class Program;

// Writes the record set's pending change and, when the file keeps history, its history
// entries, in one write transaction. `complete` first sets what else the row holds, so a
// number it takes from a counter is never given twice. Throws with the edit still pending and
// nothing stored when the database refuses it.
void updatewithhistory(Program& program, db::Recordset& rs,
                       const std::function<void(db::Recordset&)>& complete = {});

// Records that `what` happened to a row as a whole, in the caller's transaction; nothing when
// the file keeps no history.
void recordevent(Program& program, std::string_view table, std::string_view key,
                 std::string_view what);

} // namespace vtr::common
