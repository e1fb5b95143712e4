#pragma once

#include <functional>
#include <string>
#include <vector>

// What every benchmark needs to compare one of our operations with an outside
// tool on the same input: wall time, the peak memory of the process doing the
// work, and medians over runs.
namespace quillo::bench {

struct Run {
    double seconds = 0;
    long peakRssKiB = 0;  // the peak resident set of the process that did the work
    int exitCode = -1;
};

// Runs an outside program without a shell, its output discarded.
Run runTool(const std::vector<std::string>& argv);

// Runs `work` in a forked child, so that its peak memory is its own; the
// child's exit code is what `work` returns.
Run runInChild(const std::function<int()>& work);

double median(std::vector<double> values);

// "12.3 ms", "1.25 s"; "512 KiB", "180.2 MiB".
std::string formatSeconds(double seconds);
std::string formatKiB(long kib);

}  // namespace quillo::bench
