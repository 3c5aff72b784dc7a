#pragma once

#include "db/compact.h"
#include "db/connection.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vtr::schema {

// Every table's row count and checksum, in creation order, over the columns the table defines
// and the values as the database layer returns them: the same rows give the same figures on
// either engine. The sum does not depend on the order of the rows.
std::vector<db::TableDigest> tableChecks(const db::Connection& c);

// Copies every row of every table of `source`, a database of the current schema version, into
// `dest`, which has the schema and no rows, keeping every key and counter; the caller holds the
// transaction on `dest`. A server's auto-numbers carry on after the highest key copied.
void copyRows(const db::Connection& source, db::Connection& dest);

// Makes `file`, a new keyed file, a copy of `source`; a failure removes the half-made file.
void copyToFile(const db::Connection& source, const std::filesystem::path& file,
                const std::string& key);

// Gives `dest`, an empty server database, the schema and a copy of `source`, in one transaction.
void copyToServer(const db::Connection& source, db::Connection& dest);

} // namespace vtr::schema
