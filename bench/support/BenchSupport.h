#pragma once

#include <functional>
#include <string>
#include <vector>

// What benchmarks share: timing and peak memory of our own work and of an
// outside tool, measured the same way (each in a child process, reaped with
// wait4 for its resource usage), medians over runs, and the printed ratios.
namespace quillo::bench {

struct Measurement {
    double seconds = 0;
    long peakKiB = 0;  // maximum resident set size
    bool ok = false;
};

// Runs `work` in a forked child; ok when it returned normally.
Measurement measureInChild(const std::function<void()>& work);

// Runs an outside program (no shell); ok when it exited with 0.
Measurement measureTool(const std::vector<std::string>& argv);

// The median of each field over `runs` repetitions; not ok if any run failed.
Measurement medianOf(int runs, const std::function<Measurement()>& one);

// Prints one line: ours, theirs and the ratios ours ÷ theirs.
void printComparison(const std::string& what, const std::string& tool, const Measurement& ours,
                     const Measurement& theirs);

}  // namespace quillo::bench
