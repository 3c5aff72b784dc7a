#pragma once

#include <chrono>
#include <string>

namespace vtr::schema {

// Times in the sessions and history tables are UTC in the stored form 'YYYY-MM-DD HH:MM:SS',
// so they compare as text and a workstation's clock change or time zone cannot make a live
// session look stale.
std::string utcText(std::chrono::system_clock::time_point moment);
std::string nowUtc();

} // namespace vtr::schema
