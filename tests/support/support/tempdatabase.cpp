/*
 * Builds throwaway databases for tests. It makes a temporary folder that is removed with its
 * contents on destruction, and a file database made with the test key inside it. It can also make
 * a database on a PostgreSQL test server, with the server schema committed in one transaction. It
 * inserts a row from a column map, and rolls a file back to schema version 1 by dropping what
 * version 2 added.
 */
#include "support/tempdatabase.h"

#include "support/pgserver.h"

#include "schema/createdatabase.h"
#include "schema/tables.h"

#include <cstdlib>
#include <stdexcept>

namespace vtr::test {

TempDir::TempDir()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer is passed and then
    // kept as the path.
    std::string pattern = (std::filesystem::temp_directory_path() / "vtrtest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps remove_all from throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// dir_ is declared before file_, so the folder exists when createdatabase runs.
TempDatabase::TempDatabase() : file_(schema::createdatabase(dir_.path(), kTestKey)) {}

db::Connection TempDatabase::open(db::OpenMode mode) const
{
    return db::Connection::open(file_, kTestKey, mode);
}

db::Engine deskEngine()
{
    const char* engine = std::getenv("VTR_TEST_ENGINE");
    return engine != nullptr && std::string_view(engine) == "server" ? db::Engine::Server
                                                                     : db::Engine::File;
}

db::Location createDeskDatabase(const std::filesystem::path& folder, db::Engine engine)
{
    // The server branch ignores folder and delegates to the overload below with the shared test
    // server.
    return engine == db::Engine::File ? db::Location(schema::createdatabase(folder, kTestKey))
                                      : createDeskDatabase(pgServer());
}

db::Location createDeskDatabase(const PgServer& server)
{
    const db::Location location = db::Location::parse(server.createDatabase("desk"));
    db::Connection c = db::Connection::create(location, {});
    db::Transaction transaction(c);
    schema::createServerSchema(c);
    transaction.commit();
    return location;
}

void insertRow(db::Connection& c, std::string_view table,
               const std::map<std::string, db::Value>& row)
{
    std::string names;
    std::string marks;
    db::Params params;
    // std::map iterates columns in sorted order and all three strings grow in the same pass, so
    // they stay aligned: {b, a} gives (a, b) VALUES (?, ?) with a's value first.
    for (const auto& [column, value] : row) {
        names += (names.empty() ? "" : ", ") + db::quoteName(column);
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(value);
    }
    c.execute("INSERT INTO " + db::quoteName(table) + " (" + names + ") VALUES (" + marks + ")",
              params);
}

void toVersionOne(const std::filesystem::path& file)
{
    db::Connection c = db::Connection::open(file, kTestKey);
    db::Transaction transaction(c);
    for (const schema::TableDef& t : schema::addedTables())
        c.executeScript("DROP TABLE " + db::quoteName(t.name));
    // Version 1 indexed these columns alone, where version 2 adds the record number.
    for (const char* column : {"designer", "publication", "source_id"})
        c.executeScript("CREATE INDEX \"tracking_" + std::string(column) + "\" ON tracking (\"" +
                        column + "\")");
    for (const char* index : {"publication", "designer", "editor", "user", "status", "source"})
        c.executeScript("DROP INDEX \"tracking_" + std::string(index) + "_record\"");
    transaction.commit();
}

} // namespace vtr::test
