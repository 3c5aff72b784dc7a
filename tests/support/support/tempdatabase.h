#pragma once

#include "db/connection.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace vtr::test {

// The key every test database is made with.
inline const std::string kTestKey = "test-key-Qx7";

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir
{
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A new empty database with every table, in its own temporary folder.
class TempDatabase
{
public:
    TempDatabase();
    const std::filesystem::path& file() const { return file_; }
    const std::filesystem::path& folder() const { return dir_.path(); }
    db::Connection open(db::OpenMode mode = db::OpenMode::ReadWrite) const;

private:
    TempDir dir_;
    std::filesystem::path file_;
};

// The engine the desk's tests run on: the server when VTR_TEST_ENGINE is "server" (the
// test run registers such programs twice), else the file.
db::Engine deskEngine();

class PgServer;

// A new database with every table and the version settings on `engine`: VTR.mdb in `folder`, or
// a database of the test program's server.
db::Location createDeskDatabase(const std::filesystem::path& folder, db::Engine engine);
// The same on a server of the test's own, for a test that stops or restarts it.
db::Location createDeskDatabase(const PgServer& server);

// Inserts one row of `table` holding the columns named in `row`.
void insertRow(db::Connection& c, std::string_view table,
               const std::map<std::string, db::Value>& row);

// Takes a database back to schema version 1, as every file made before versions is.
void toVersionOne(const std::filesystem::path& file);

} // namespace vtr::test
