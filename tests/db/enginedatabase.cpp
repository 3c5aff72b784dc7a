/*
 * Builds the test database for either engine. On the server, a new database on the shared test
 * server gets the server tables and settings through psql, and its URI becomes the location. On a
 * file, a database file in the temporary directory is created with the test key, given the file
 * tables and settings, and stamped with the schema marker. open connects to the stored location
 * with the same key, so each call is a separate connection to the same data.
 */
#include "enginedatabase.h"

#include "support/pgserver.h"

namespace vtr::test {

namespace {

// NOCASE makes login and name letter-case blind; the unique rule is named people_login on both
// engines.
const std::string kFileTables = R"(
CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT);
CREATE TABLE people (login TEXT COLLATE NOCASE NOT NULL CONSTRAINT people_login UNIQUE,
                     name TEXT COLLATE NOCASE, status INTEGER NOT NULL DEFAULT 0, born TEXT);
CREATE TABLE counter (n INTEGER NOT NULL);
)";

// A nondeterministic ICU collation at level 2 is case-blind but keeps accents, as the file side's
// columns compare; every table also gets a rowid identity column.
const std::string kServerTables = R"(
CREATE COLLATION vtr_nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
CREATE TABLE settings (rowid bigint GENERATED ALWAYS AS IDENTITY, name varchar(40) PRIMARY KEY,
                       value varchar(255));
CREATE TABLE people (rowid bigint GENERATED ALWAYS AS IDENTITY,
                     login varchar(20) COLLATE vtr_nocase NOT NULL CONSTRAINT people_login UNIQUE,
                     name varchar(50) COLLATE vtr_nocase, status integer NOT NULL DEFAULT 0,
                     born timestamp(0));
CREATE TABLE counter (rowid bigint GENERATED ALWAYS AS IDENTITY, n integer NOT NULL);
)";

// Appended to either table script: the schema marker and version 2.
const std::string kSettings = "INSERT INTO settings (name, value) VALUES ('schemamarker', '" +
                              std::to_string(db::Connection::kSchemaMarker) +
                              "'), ('schemaversion', '2');";

} // namespace

EngineDatabase::EngineDatabase(db::Engine engine)
{
    if (engine == db::Engine::Server) {
        const std::string uri = pgServer().createDatabase("engine");
        pgServer().psql(PgServer::databaseName(uri), kServerTables + kSettings);
        location_ = db::Location::parse(uri);
        return;
    }
    location_ = db::Location(dir_.path() / "test.mdb");
    db::Connection connection = db::Connection::create(location_.file(), kTestKey);
    connection.executeScript(kFileTables + kSettings);
    connection.setSchemaMarker(db::Connection::kSchemaMarker);
}

db::Connection EngineDatabase::open(db::OpenMode mode) const
{
    return db::Connection::open(location_, kTestKey, mode);
}

std::string engineName(const ::testing::TestParamInfo<db::Engine>& info)
{
    return info.param == db::Engine::File ? "File" : "Server";
}

} // namespace vtr::test
