#pragma once

#include <functional>

namespace vtr::test {

// Runs `station` in `count` child processes at once, each a workstation with its own connection;
// a station that throws or returns non-zero fails. Returns how many failed.
int runStations(int count, const std::function<void()>& station);

// Runs one transaction's work, and again while the database answers that it is busy: the file's
// lock has no queue, so on a loaded machine a station can lose it for longer than the busy wait.
// Told so, a person tries again; what the tests prove is that nothing is lost or doubled.
void retryWhileBusy(const std::function<void()>& work);

} // namespace vtr::test
