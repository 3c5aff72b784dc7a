/*
 * Runs a shell command through popen with stderr redirected into stdout, so one pipe gives both
 * streams interleaved.
 */
#include "support/command.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace vtr::test {

CommandRun runCommand(const std::string& command)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return {-1, "cannot start: " + command};
    std::string output;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        output += buffer.data();
    const int status = pclose(pipe);
    // A command that did not exit normally, such as one killed by a signal, reports status 128.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, output};
}

} // namespace vtr::test
