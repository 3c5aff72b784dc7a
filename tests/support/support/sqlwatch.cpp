/*
 * Collects each distinct statement text a connection prepares, via its trace hook, and snapshots
 * sqlite_master schema lines and per-table row counts so tests can compare states before and
 * after.
 */
#include "support/sqlwatch.h"

namespace vtr::test {

SqlRecorder::SqlRecorder(const db::Connection& connection) : connection_(connection)
{
    // A set keeps each text once, so repeats and order are lost.
    connection_.setStatementTrace(
        [this](std::string_view sql) { statements_.insert(std::string(sql)); });
}

SqlRecorder::~SqlRecorder()
{
    // The trace captures this; it is cleared on destruction, but only while the connection is
    // still open.
    if (connection_.isOpen())
        connection_.setStatementTrace({});
}

std::set<std::string> schemaOf(const db::Connection& connection)
{
    std::set<std::string> out;
    // ifnull gives objects without SQL, such as automatic indexes, an empty last field instead of
    // null.
    for (const db::Row& row : connection.query(
             "SELECT type, name, tbl_name, ifnull(sql, '') FROM sqlite_master ORDER BY name"))
        out.insert(row[0].toText() + " " + row[1].toText() + " " + row[2].toText() + " " +
                   row[3].toText());
    return out;
}

std::map<std::string, std::int64_t> rowCounts(const db::Connection& connection)
{
    std::map<std::string, std::int64_t> out;
    // Internal sqlite_ tables are skipped; each name is quoted before it is built into the count
    // query.
    for (const db::Row& row :
         connection.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                          "LIKE 'sqlite%'"))
        out[row[0].toText()] =
            connection.scalar("SELECT count(*) FROM " + db::quoteName(row[0].toText())).toInt();
    return out;
}

} // namespace vtr::test
