#include "support/sqlwatch.h"

#include <sqlite3.h>

namespace vtr::test {

namespace {

int record(unsigned int, void* context, void*, void* text)
{
    if (text != nullptr)
        static_cast<std::set<std::string>*>(context)->insert(static_cast<const char*>(text));
    return 0;
}

} // namespace

SqlRecorder::SqlRecorder(const db::Connection& connection) : connection_(connection)
{
    sqlite3_trace_v2(connection_.handle(), SQLITE_TRACE_STMT, record, &statements_);
}

SqlRecorder::~SqlRecorder()
{
    if (connection_.isOpen())
        sqlite3_trace_v2(connection_.handle(), 0, nullptr, nullptr);
}

std::set<std::string> schemaOf(const db::Connection& connection)
{
    std::set<std::string> out;
    for (const db::Row& row : connection.query(
             "SELECT type, name, tbl_name, ifnull(sql, '') FROM sqlite_master ORDER BY name"))
        out.insert(row[0].toText() + " " + row[1].toText() + " " + row[2].toText() + " " +
                   row[3].toText());
    return out;
}

std::map<std::string, std::int64_t> rowCounts(const db::Connection& connection)
{
    std::map<std::string, std::int64_t> out;
    for (const db::Row& row :
         connection.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                          "LIKE 'sqlite%'"))
        out[row[0].toText()] =
            connection.scalar("SELECT count(*) FROM " + db::quoteName(row[0].toText())).toInt();
    return out;
}

} // namespace vtr::test
