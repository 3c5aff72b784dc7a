#pragma once

#include "db/connection.h"
#include "support/pgserver.h"
#include "support/tempdatabase.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vtr::bench {

// The engine the benchmarks run on: the server when VTR_BENCH_ENGINE is "server", else the file.
db::Engine benchEngine();
std::string_view engineName(db::Engine engine);

// The demo database every benchmark runs on, on the engine benchEngine() names. On the file:
// the one scripts/bench made or kept, of as many records as it was asked for, named by
// VTR_BENCH_DEMO, or one of kRecords made here when a benchmark is run on its own. On the server: a
// copy of the database "demo" on the server running in the folder VTR_BENCH_SERVER names, or else,
// run on its own, the file demo copied into a server of its own. Each benchmark works on its own
// copy, so that what one writes cannot slow or speed the next.
class DemoDatabase
{
public:
    static constexpr int kRecords = 100000;
    // The server's database each copy is made from, as scripts/bench names it.
    static constexpr std::string_view kServerDemo = "demo";

    DemoDatabase();
    DemoDatabase(const DemoDatabase&) = delete;
    DemoDatabase& operator=(const DemoDatabase&) = delete;
    ~DemoDatabase();

    db::Engine engine() const;
    const db::Location& location() const { return location_; }
    // What line 1 of a program's ini names: the file's path or the server's URI.
    std::string iniLine() const;
    // A folder of the copy's own: the desk's installation, and where outputs go.
    const std::filesystem::path& folder() const { return dir_.path(); }
    // The installation's key, as the programs beside the benchmarks use it.
    const std::string& key() const { return key_; }
    db::Connection open(db::OpenMode mode = db::OpenMode::ReadWrite) const;
    // A desk user of the demo.
    std::string user() const;
    long long records() const;

private:
    test::TempDir dir_;
    std::string key_;
    std::unique_ptr<test::PgServer> server_;
    db::Location location_;
};

} // namespace vtr::bench
