/*
 * Formats a system_clock moment as UTC text in the stored form; nowUtc applies it to the present
 * moment.
 */
#include "schema/clock.h"

#include <array>
#include <ctime>

namespace vtr::schema {

std::string utcText(std::chrono::system_clock::time_point moment)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    // Nineteen characters and the terminating null.
    std::array<char, 20> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &parts);
    return text.data();
}

std::string nowUtc()
{
    return utcText(std::chrono::system_clock::now());
}

} // namespace vtr::schema
