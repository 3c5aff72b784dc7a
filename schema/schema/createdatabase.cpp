#include "schema/createdatabase.h"

#include "db/connection.h"
#include "db/error.h"
#include "schema/rowcounts.h"
#include "schema/tables.h"
#include "schema/version.h"

namespace vtr::schema {

namespace {

// Roles belong to the whole server: one made for another database is taken as it is. False
// when the role is missing and this login may not make roles.
bool makeRole(db::Connection& c, std::string_view role)
{
    if (c.scalar("SELECT count(*) FROM pg_roles WHERE rolname = ?", {std::string(role)}).toInt() !=
        0)
        return true;
    if (c.scalar("SELECT count(*) FROM pg_roles WHERE rolname = current_user AND "
                 "(rolsuper OR rolcreaterole)")
            .toInt() == 0)
        return false;
    // Another database made at the same moment may make it first.
    c.executeScript("DO $$ BEGIN CREATE ROLE " + db::quoteName(role) +
                    " NOLOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; "
                    "END $$");
    return true;
}

} // namespace

std::filesystem::path createdatabase(const std::filesystem::path& folder, const std::string& key)
{
    const auto file = folder / kDatabaseFileName;
    createdatabaseFile(file, key);
    return file;
}

void createdatabaseFile(const std::filesystem::path& file, const std::string& key)
{
    createdatabaseFile(file, key, writeVersionSettings);
}

void createdatabaseFile(const std::filesystem::path& file, const std::string& key,
                        const std::function<void(db::Connection&)>& content)
{
    db::Connection connection = db::Connection::create(file, key);
    try {
        db::Transaction transaction(connection);
        for (const std::string& statement : createStatements())
            connection.executeScript(statement);
        content(connection);
        keepRowCounts(connection);
        connection.setSchemaMarker(db::Connection::kSchemaMarker);
        transaction.commit();
    } catch (...) {
        connection.close();
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        throw;
    }
}

void createServerSchema(db::Connection& c)
{
    createServerSchema(c, writeVersionSettings);
}

void createServerSchema(db::Connection& c, const std::function<void(db::Connection&)>& content)
{
    const std::int64_t tables =
        c.scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema NOT IN "
                 "('pg_catalog', 'information_schema')")
            .toInt();
    if (tables > 0)
        throw db::Error(db::ErrorKind::Other,
                        "The database has " + std::to_string(tables) +
                            " tables already; the schema is made only in an empty database");
    for (const std::string& statement : createStatements(db::Engine::Server))
        c.executeScript(statement);
    content(c);
    keepRowCounts(c);
    // The server has no header to keep the marker in; the connection reads it from settings.
    c.setSchemaMarker(db::Connection::kSchemaMarker);
    if (makeRole(c, db::kReportRole))
        for (const std::string& statement : reportGrantStatements())
            c.executeScript(statement);
}

bool grantDeskRole(db::Connection& c)
{
    if (!makeRole(c, kDeskRole))
        return false;
    for (const std::string& statement : deskGrantStatements())
        c.executeScript(statement);
    // Its members' reports read with the report role's rights, which they must be able to take.
    if (makeRole(c, db::kReportRole))
        c.executeScript("GRANT " + db::quoteName(db::kReportRole) + " TO " +
                        db::quoteName(kDeskRole));
    return true;
}

std::vector<std::string> deskGrantStatements()
{
    const std::string role = db::quoteName(kDeskRole);
    return {"GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role,
            "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role};
}

std::vector<std::string> reportGrantStatements()
{
    const std::string role = db::quoteName(db::kReportRole);
    std::vector<std::string> statements;
    for (const auto& group : {tables(), addedTables()})
        for (const TableDef& table : group) {
            std::string readable;
            bool hides = false;
            for (const ColumnDef& column : table.columns) {
                hides = hides || column.password;
                if (!column.password)
                    readable += (readable.empty() ? "" : ", ") + db::quoteName(column.name);
            }
            // The row identity too: a grant on some columns covers only those named.
            statements.push_back("GRANT SELECT " +
                                 (hides ? "(rowid, " + readable + ") " : std::string()) + "ON " +
                                 db::quoteName(table.name) + " TO " + role);
        }
    return statements;
}

} // namespace vtr::schema
