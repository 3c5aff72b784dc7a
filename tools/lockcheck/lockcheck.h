#pragma once

#include <chrono>
#include <filesystem>
#include <iosfwd>

namespace vtr::tools {

struct LockcheckOptions
{
    std::chrono::seconds duration{60};
    // Opens the scratch file with SQLite's lock-free file layer: shows what a share that
    // ignores locks looks like, without one.
    bool withoutLocks = false;
};

enum LockcheckVerdict { kLockingWorks = 0, kLockingBroken = 1, kOtherNeverSeen = 3 };

// Run on two workstations at once against the same database file: each repeatedly takes
// the write lock of a scratch database beside the file (never the file itself) and checks
// that no other station is inside while it holds it. Prints a plain verdict.
LockcheckVerdict lockcheck(const std::filesystem::path& databaseFile,
                           const LockcheckOptions& options, std::ostream& out);

} // namespace vtr::tools
