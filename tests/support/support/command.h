#pragma once

#include <string>

namespace vtr::test {

struct CommandRun
{
    int status;
    std::string output;
};

// Runs a shell command and collects what it writes to either stream, and its exit status.
CommandRun runCommand(const std::string& command);

} // namespace vtr::test
