#include "schema/createdatabase.h"

#include "db/connection.h"
#include "db/error.h"
#include "schema/tables.h"
#include "schema/version.h"

namespace vtr::schema {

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
                        const std::function<void(const db::Connection&)>& content)
{
    db::Connection connection = db::Connection::create(file, key);
    try {
        db::Transaction transaction(connection);
        for (const std::string& statement : createStatements())
            connection.executeScript(statement);
        content(connection);
        connection.setSchemaMarker(db::Connection::kSchemaMarker);
        transaction.commit();
    } catch (...) {
        connection.close();
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        throw;
    }
}

void createServerSchema(const db::Connection& c)
{
    createServerSchema(c, writeVersionSettings);
}

void createServerSchema(const db::Connection& c,
                        const std::function<void(const db::Connection&)>& content)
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
    // The server has no header to keep the marker in; the connection reads it from settings.
    c.setSchemaMarker(db::Connection::kSchemaMarker);
}

bool grantDeskRole(const db::Connection& c)
{
    const std::string role(kDeskRole);
    if (c.scalar("SELECT count(*) FROM pg_roles WHERE rolname = ?", {role}).toInt() == 0) {
        if (c.scalar("SELECT count(*) FROM pg_roles WHERE rolname = current_user AND "
                     "(rolsuper OR rolcreaterole)")
                .toInt() == 0)
            return false;
        c.executeScript("CREATE ROLE " + db::quoteName(kDeskRole) + " NOLOGIN");
    }
    for (const std::string& statement : deskGrantStatements())
        c.executeScript(statement);
    return true;
}

std::vector<std::string> deskGrantStatements()
{
    const std::string role = db::quoteName(kDeskRole);
    return {"GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role,
            "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role};
}

} // namespace vtr::schema
