/*
 * Forks a child per station and counts those not exiting with status 0, and retries work while the
 * database reports Busy. A station body wraps each transaction in retryWhileBusy, so busy errors
 * are retried inside the child and only other failures end it.
 */
#include "support/stations.h"

#include "db/error.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <vector>

namespace vtr::test {

int runStations(int count, const std::function<void()>& station)
{
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid < 0)
            return count;
        if (pid == 0) {
            try {
                station();
                _exit(0);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "station failed: %s\n", e.what());
                _exit(1);
            }
        }
        children.push_back(pid);
    }
    int failures = 0;
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal is not WIFEXITED, so it counts as a failure too.
        failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return failures;
}

void retryWhileBusy(const std::function<void()>& work)
{
    for (;;) {
        try {
            work();
            return;
        } catch (const db::Error& error) {
            if (error.kind() != db::ErrorKind::Busy)
                throw;
        }
    }
}

} // namespace vtr::test
