#include "support/benchtable.h"

#include "support/demodatabase.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace vtr::bench {

namespace {

// Writing 5 to clear_refs restarts the high-water mark; kernels without it keep the process
// peak, which still bounds the runs from above.
void restartPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

double peakMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

Timing measure(int runs, const std::function<void()>& work, const std::function<void()>& between)
{
    restartPeak();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (between)
            between();
    }
    const auto middle = times.begin() + runs / 2;
    std::nth_element(times.begin(), middle, times.end());
    return {*middle, peakMb()};
}

double medianMs(int runs, const std::function<void()>& work)
{
    return measure(runs, work).medianMs;
}

void heading(std::string_view ours)
{
    const std::string name(ours);
    const std::string operation = "operation, on the " + std::string(engineName(benchEngine()));
    std::printf("%-44s %13s %13s %8s %10s   %s\n", operation.c_str(), name.c_str(), "floor",
                "ratio", "peak", "goal");
}

void row(std::string_view operation, const Timing& ours, double floorMs, std::string_view goal)
{
    const std::string name(operation);
    std::printf("%-44s %10.3f ms %10.3f ms %7.2fx %7.1f MB   %.*s\n", name.c_str(), ours.medianMs,
                floorMs, ours.medianMs / floorMs, ours.peakMb, static_cast<int>(goal.size()),
                goal.data());
    const std::string engine(engineName(benchEngine()));
    std::printf("@bench\t%s\t%s\t%.3f\t%.3f\t%.1f\t%.*s\n", engine.c_str(), name.c_str(),
                ours.medianMs, floorMs, ours.peakMb, static_cast<int>(goal.size()), goal.data());
    std::fflush(stdout);
}

} // namespace vtr::bench
