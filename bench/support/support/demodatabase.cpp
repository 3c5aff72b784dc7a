/*
 * Gives each benchmark a private demo database, either as a file or as a database on a PostgreSQL
 * server, chosen by VTR_BENCH_ENGINE. A file is copied from VTR_BENCH_DEMO or generated. A server
 * copy is made by template from a running server named in VTR_BENCH_SERVER, or else a new server
 * is started and the file's contents are copied into it. Only server copies are dropped on
 * destruction.
 */
#include "support/demodatabase.h"

#include "db/key.h"
#include "demo/demo.h"
#include "schema/copy.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace vtr::bench {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::filesystem::path copyOrMake(const std::filesystem::path& folder, const std::string& key)
{
    const std::filesystem::path file = folder / "VTR.mdb";
    // A ready-made file named by VTR_BENCH_DEMO saves generating the records anew for each
    // benchmark.
    if (const std::string made = environment("VTR_BENCH_DEMO"); !made.empty()) {
        std::filesystem::copy_file(made, file);
        return file;
    }
    std::printf("Making a demo database of %d tracking records...\n", DemoDatabase::kRecords);
    demo::Options options;
    options.records = DemoDatabase::kRecords;
    return demo::makeDemo(folder, key, options).database;
}

// A template copy is the server's own file copy: far quicker than copying row by row.
std::string copyOnServer(const test::PgServer& server)
{
    static int made = 0;
    // The process id plus a per-process count keeps copies apart across concurrent processes and
    // across several copies within one process, for example bench_4321_1 and bench_4321_2.
    const std::string name = "bench_" + std::to_string(getpid()) + "_" + std::to_string(++made);
    server.psql("postgres", "CREATE DATABASE \"" + name + "\" TEMPLATE \"" +
                                std::string(DemoDatabase::kServerDemo) + "\"");
    return server.uri(name);
}

std::string copyIntoOwnServer(const test::PgServer& server, const std::filesystem::path& folder,
                              const std::string& key)
{
    const std::filesystem::path file = copyOrMake(folder, key);
    // With a server of its own, the template database itself is filled and used, with no further
    // copy made.
    const std::string uri = server.createDatabase(std::string(DemoDatabase::kServerDemo));
    std::printf("Copying the demo database into a server of its own...\n");
    db::Connection copy = db::Connection::create(db::Location::parse(uri), key);
    schema::copyToServer(db::Connection::open(file, key, db::OpenMode::ReadOnly), copy);
    return uri;
}

} // namespace

db::Engine benchEngine()
{
    // Any value other than exactly "server", including an unset variable, selects the file engine.
    return environment("VTR_BENCH_ENGINE") == "server" ? db::Engine::Server : db::Engine::File;
}

std::string_view engineName(db::Engine engine)
{
    return engine == db::Engine::Server ? "server" : "file";
}

DemoDatabase::DemoDatabase() : key_(db::databaseKey())
{
    if (benchEngine() == db::Engine::File) {
        location_ = db::Location(copyOrMake(dir_.path(), key_));
        return;
    }
    // A running server is expected to already hold the kServerDemo database, which is cloned by
    // template.
    if (const std::string running = environment("VTR_BENCH_SERVER"); !running.empty()) {
        server_ = std::make_unique<test::PgServer>(running);
        location_ = db::Location::parse(copyOnServer(*server_));
    } else {
        server_ = std::make_unique<test::PgServer>();
        location_ = db::Location::parse(copyIntoOwnServer(*server_, dir_.path(), key_));
    }
}

DemoDatabase::~DemoDatabase()
{
    if (!server_)
        return;
    try {
        // WITH (FORCE) ends any connections still open to the copy, so the drop cannot be refused
        // on that account.
        server_->psql("postgres", "DROP DATABASE IF EXISTS \"" +
                                      test::PgServer::databaseName(location_.uri()) +
                                      "\" WITH (FORCE)");
    } catch (const std::exception& error) {
        // The error is reported instead of thrown, because an exception escaping a destructor
        // would end the program.
        std::fprintf(stderr, "The benchmark's copy stays on the server: %s\n", error.what());
    }
}

db::Engine DemoDatabase::engine() const
{
    return location_.isServer() ? db::Engine::Server : db::Engine::File;
}

std::string DemoDatabase::iniLine() const
{
    return location_.isServer() ? location_.uri() : location_.file().string();
}

db::Connection DemoDatabase::open(db::OpenMode mode) const
{
    return db::Connection::open(location_, key_, mode);
}

std::string DemoDatabase::user() const
{
    // Sorting by login makes this the alphabetically first login, so every call gives the same
    // user.
    return open(db::OpenMode::ReadOnly)
        .scalar("SELECT login FROM userinfo ORDER BY login LIMIT 1")
        .toText();
}

long long DemoDatabase::records() const
{
    // A new read-only connection for each call, so the count includes rows committed by other
    // processes, as the saving benchmark relies on.
    return open(db::OpenMode::ReadOnly).scalar("SELECT count(*) FROM tracking").toInt();
}

} // namespace vtr::bench
