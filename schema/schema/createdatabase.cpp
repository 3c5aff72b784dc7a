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

std::vector<std::string> deskGrantStatements()
{
    const std::string role = db::quoteName(kDeskRole);
    return {"GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role,
            "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role};
}

} // namespace vtr::schema
