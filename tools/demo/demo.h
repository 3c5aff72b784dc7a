#pragma once

#include "db/connection.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vtr::demo {

struct Login
{
    std::string login;
    std::string password;
};

struct Options
{
    int records = 200;
    std::string adminPassword;          // generated when empty
    std::vector<std::string> passwords; // for the three users in turn; generated when missing
};

struct Result
{
    std::filesystem::path database;
    std::string adminPassword;
    std::vector<Login> users;
};

// A ready database in `folder`: the defaults, an administrator password, three desk users,
// sources, agents, list values and `records` tracking records ordered at a steady pace up to
// today (over 60 days at the least), the newest still due, some with notes. Most work came in
// on time; a few hundred in 100,000 are overdue, some are due this week and some have their
// images to be removed within 30 days, all counted from today. It is built under a
// name of its own and renamed to VTR.mdb only when complete, never over an existing file.
Result makeDemo(const std::filesystem::path& folder, const std::string& key, Options options);

// A password of letters and digits from the system's random source.
std::string randomPassword(int length = 10);

} // namespace vtr::demo
