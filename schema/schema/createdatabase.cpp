#include "schema/createdatabase.h"

#include "db/connection.h"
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

} // namespace vtr::schema
