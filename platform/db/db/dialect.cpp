#include "db/dialect.h"

#include "db/connection.h"

namespace vtr::db {

std::string daysBetween(Engine engine, std::string_view from, std::string_view to)
{
    if (engine == Engine::Server)
        return "(CAST(CAST(" + std::string(to) + " AS timestamp) AS date) - CAST(CAST(" +
               std::string(from) + " AS timestamp) AS date))";
    return "CAST(julianday(substr(" + std::string(to) + ", 1, 10)) - julianday(substr(" +
           std::string(from) + ", 1, 10)) AS INTEGER)";
}

std::string earliestOf(Engine engine, std::span<const std::string> values)
{
    std::string listed;
    for (const std::string& value : values)
        listed += (listed.empty() ? "" : ", ") +
                  (engine == Engine::Server ? value : "coalesce(" + value + ", '~')");
    if (engine == Engine::Server)
        return "LEAST(" + listed + ")";
    // The file's min() of several values is null when any one is: '~' sorts after every date.
    return "NULLIF(min(" + listed + "), '~')";
}

std::string folded(Engine engine, std::string_view text)
{
    const std::string call = "vtr_fold(" + std::string(text) + ")";
    return engine == Engine::Server ? call + " COLLATE \"C\"" : call;
}

std::string_view lockingRows(Engine engine)
{
    return engine == Engine::Server ? " FOR UPDATE" : "";
}

void takeTurnsWith(Connection& connection, std::string_view table)
{
    // Readers go on: a report of the table's last rows need not wait.
    if (connection.engine() == Engine::Server)
        connection.executeScript("LOCK TABLE " + quoteName(table) + " IN EXCLUSIVE MODE");
}

std::string changeMark(const Connection& connection)
{
    // The server's snapshot names the transactions begun and still running: any commit moves it.
    if (connection.engine() == Engine::Server)
        return connection.scalar("SELECT CAST(pg_current_snapshot() AS TEXT)").toText();
    // data_version moves with every other connection's commit, total_changes with this one's.
    return connection.scalar("PRAGMA data_version").toText() + ":" +
           connection.scalar("SELECT total_changes()").toText();
}

} // namespace vtr::db
