#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vtr::report {

// What a run may read and how much, so that no definition can reach a secret, exhaust the
// client's memory or hold it for ever.
struct Limits
{
    static constexpr std::size_t kDefaultMaxRows = 200'000;
    static constexpr std::chrono::seconds kDefaultMaxTime{60};

    // (table, column) pairs no query may read, not even in a condition.
    std::vector<std::pair<std::string, std::string>> unreadable;
    // The most rows a run's queries may read together.
    std::size_t maxRows = kDefaultMaxRows;
    // How long a run's queries may take together before they are stopped.
    std::chrono::milliseconds maxTime = kDefaultMaxTime;
};

// The environment variables that change the limits for the desk.
inline constexpr const char* kMaxRowsSetting = "VTR_REPORT_MAX_ROWS";
inline constexpr const char* kMaxSecondsSetting = "VTR_REPORT_SECONDS";

// The limits with `unreadable`, and rows and seconds from the environment where set;
// throws Error when a setting is not a whole number above 0.
Limits limitsFromEnvironment(std::vector<std::pair<std::string, std::string>> unreadable);

} // namespace vtr::report
