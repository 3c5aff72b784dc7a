#pragma once

#include "db/connection.h"
#include "db/recordset.h"

#include <string_view>

namespace vtr::schema {

// Fills a new database with its system row (counters 10000, 70000, 80000 and the
// administrator password, hashed), the placeholder agent and source and the first values
// of six lookup lists. The system row goes through `sysinfo`, open on "Select * From sysinfo";
// its first row is overwritten if there is one. All or nothing: one transaction.
void writedefaults(db::Connection& dbconn, db::Recordset& sysinfo, std::string_view password);

// The current local date and time as stored in date/time columns.
std::string currentDateTime();

} // namespace vtr::schema
