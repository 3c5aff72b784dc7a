#pragma once

#include <functional>
#include <string_view>

namespace vtr::bench {

struct Timing
{
    double medianMs;
    double peakMb; // the process's resident high-water mark while the runs went on
};

// The process's resident high-water mark, in MB.
double peakMb();

// Runs `work` `runs` times and gives the median wall time and the peak memory; `between`, if
// given, runs untimed after each run.
Timing measure(int runs, const std::function<void()>& work,
               const std::function<void()>& between = {});
double medianMs(int runs, const std::function<void()>& work);

// Prints the table's column headings, `ours` naming this system's column.
void heading(std::string_view ours);

// Prints one row for the reader, and the same figures with the engine's name on a line of its
// own that starts with "@bench" and is split by tabs, which scripts/bench collects into its table.
void row(std::string_view operation, const Timing& ours, double floorMs,
         std::string_view goal = {});

} // namespace vtr::bench
