#pragma once

#include "db/connection.h"
#include "support/tempdatabase.h"

#include <filesystem>
#include <string>

namespace vtr::bench {

// The 100,000-record demo database every benchmark runs on: the one scripts/bench made, named
// by VTR_BENCH_DEMO, or one made here when a benchmark is run on its own. Each benchmark works
// on its own copy, so that what one writes cannot slow or speed the next.
class DemoDatabase
{
public:
    static constexpr int kRecords = 100000;

    DemoDatabase();
    const std::filesystem::path& file() const { return file_; }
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
    std::filesystem::path file_;
};

} // namespace vtr::bench
