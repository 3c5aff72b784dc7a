/*
 * Timing helpers and table printing shared by the benchmarks. Every measure runs through timeRuns,
 * which resets the memory high-water mark, collects one wall time per run and reads the peak once
 * at the end. measure, measureUntil and measureSteps differ only in where a run's end is taken and
 * how the times are reduced. row and memoryRow print a line for the reader and a tab-split
 * "@bench" line for scripts, both naming the engine that benchEngine reports.
 */
#include "support/benchtable.h"

#include "support/demodatabase.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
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

// A line such as "VmHWM:    12345 kB" gives 12345 / 1024, about 12.1 MB, since stod skips the
// spaces after the field name; a field not found gives 0.
double statusMb(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field))
            return std::stod(line.substr(field.size())) / 1024.0;
    return 0.0;
}

using Clock = std::chrono::steady_clock;

// Each run's wall time, from its start to the end that `work` gives, and the peak over them all.
struct Runs
{
    std::vector<double> times;
    double peakMb;
};

// The end comes from `work`, so `between` runs outside every timed span, though the memory it uses
// still counts toward the peak.
Runs timeRuns(int runs, const std::function<Clock::time_point()>& work,
              const std::function<void()>& between = {})
{
    // The reset comes before the first run, so the peak read at the end covers only these runs,
    // where the kernel allows it.
    restartPeak();
    Runs made{{}, 0.0};
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        const Clock::time_point end = work();
        made.times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        if (between)
            between();
    }
    made.peakMb = peakMb();
    return made;
}

// nth_element puts the size / 2 smallest time in place: for 7 runs that is the 4th smallest, and
// for 4 runs index 2, the higher of the two middle times.
double median(std::vector<double> times)
{
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    return *middle;
}

} // namespace

double peakMb()
{
    return statusMb("VmHWM:");
}

double residentMb()
{
    return statusMb("VmRSS:");
}

Timing measure(int runs, const std::function<void()>& work, const std::function<void()>& between)
{
    const Runs made = timeRuns(
        runs,
        [&] {
            work();
            return Clock::now();
        },
        between);
    return {median(made.times), made.peakMb};
}

double medianMs(int runs, const std::function<void()>& work)
{
    return measure(runs, work).medianMs;
}

Timing measureUntil(int runs, const std::function<void(const std::function<void()>& ended)>& work)
{
    // The run ends when `work` calls `ended`, so anything it does afterwards, such as closing a
    // window, is left out of the time.
    const Runs made = timeRuns(runs, [&] {
        std::optional<Clock::time_point> end;
        work([&] { end = Clock::now(); });
        // `work` returning without calling `ended` would leave no end time, so the whole measure
        // fails instead.
        if (!end)
            throw std::runtime_error("The operation under measure never ended");
        return *end;
    });
    return {median(made.times), made.peakMb};
}

Steps measureSteps(int count, const std::function<void(int)>& step,
                   const std::function<void()>& between)
{
    int next = 0;
    const Runs made = timeRuns(
        count,
        [&] {
            // Each run times exactly one step, so a time's index in `times` is its step number,
            // which gives worstStep.
            step(next++);
            return Clock::now();
        },
        between);
    // The median and the worst share the one peak taken over all steps.
    const auto worst = std::max_element(made.times.begin(), made.times.end());
    return {{median(made.times), made.peakMb},
            {*worst, made.peakMb},
            static_cast<int>(worst - made.times.begin())};
}

void heading(std::string_view ours)
{
    const std::string name(ours);
    // The first column's heading names the engine, as in "operation, on the server".
    const std::string operation = "operation, on the " + std::string(engineName(benchEngine()));
    std::printf("%-44s %13s %13s %8s %10s   %s\n", operation.c_str(), name.c_str(), "floor",
                "ratio", "peak", "goal");
}

void row(std::string_view operation, const Timing& ours, double floorMs, std::string_view goal)
{
    const std::string name(operation);
    // The ratio is ours over the floor: 30 ms against 10 ms prints 3.00x. `%.*s` prints the
    // string_view by its length, since it need not end in a null.
    std::printf("%-44s %10.3f ms %10.3f ms %7.2fx %7.1f MB   %.*s\n", name.c_str(), ours.medianMs,
                floorMs, ours.medianMs / floorMs, ours.peakMb, static_cast<int>(goal.size()),
                goal.data());
    const std::string engine(engineName(benchEngine()));
    std::printf("@bench\t%s\t%s\t%.3f\t%.3f\t%.1f\t%.*s\n", engine.c_str(), name.c_str(),
                ours.medianMs, floorMs, ours.peakMb, static_cast<int>(goal.size()), goal.data());
    // Flushing sends each row out as soon as it is made, before the next operation starts.
    std::fflush(stdout);
}

void memoryRow(std::string_view operation, double mb, std::string_view goal)
{
    const std::string name(operation);
    std::printf("%-44s %13s %13s %8s %7.1f MB   %.*s\n", name.c_str(), "-", "-", "-", mb,
                static_cast<int>(goal.size()), goal.data());
    const std::string engine(engineName(benchEngine()));
    // The two time fields are "-" here, and scripts reading "@bench" lines must accept that.
    std::printf("@bench\t%s\t%s\t-\t-\t%.1f\t%.*s\n", engine.c_str(), name.c_str(), mb,
                static_cast<int>(goal.size()), goal.data());
    std::fflush(stdout);
}

} // namespace vtr::bench
