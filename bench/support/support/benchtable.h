#pragma once

#include <functional>
#include <string_view>

namespace vtr::bench {

struct Timing
{
    double medianMs;
    double peakMb; // the process's resident high-water mark while the runs went on
};

// The process's resident high-water mark, and what it holds now, in MB.
double peakMb();
double residentMb();

// Runs `work` `runs` times and gives the median wall time and the peak memory; `between`, if
// given, runs untimed after each run.
Timing measure(int runs, const std::function<void()>& work,
               const std::function<void()>& between = {});
double medianMs(int runs, const std::function<void()>& work);
// As measure, for work whose operation ends before it returns (a modal window shown, which it
// then closes): each run is timed to its call of `ended`.
Timing measureUntil(int runs, const std::function<void(const std::function<void()>& ended)>& work);

// The median and the worst of steps each timed once, such as the keys of one typed text.
struct Steps
{
    Timing median;
    Timing worst;
    int worstStep = 0;
};
// Runs `step` with 0 to `count` - 1 in turn, and `between` untimed after each.
Steps measureSteps(int count, const std::function<void(int)>& step,
                   const std::function<void()>& between = {});

// Prints the table's column headings, `ours` naming this system's column.
void heading(std::string_view ours);

// Prints one row for the reader, and the same figures with the engine's name on a line of its
// own that starts with "@bench" and is split by tabs, which scripts/bench collects into its table.
void row(std::string_view operation, const Timing& ours, double floorMs,
         std::string_view goal = {});
// A row of memory alone: the MB it gives in the peak column, and no times.
void memoryRow(std::string_view operation, double mb, std::string_view goal);

} // namespace vtr::bench
