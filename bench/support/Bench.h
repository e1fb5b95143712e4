#pragma once

// Benchmarks put one of our operations beside an outside tool that does the
// same job, on the same input, in the same run, and print both medians and
// their ratio, so a number always comes with what it is compared to:
//
//   #include "bench/support/Bench.h"
//   namespace bench = quillo::bench;
//
//   int main(int argc, char** argv)
//   {
//       const auto options = bench::parseOptions(argc, argv);  // --runs N --warmup N
//       const auto input = ...;                                // made once, before timing
//       const auto ours = bench::timeRuns(options, [&] { countLines(input); });
//       const auto theirs = bench::timeProgram(options, {"wc", "-l", input.string()});
//       bench::printComparison("count lines in 64 MiB", ours, theirs);
//   }
//
// prints one line on standard output:
//
//   count lines in 64 MiB: ours 21.4 ms, theirs 30.2 ms, ratio 0.71 (median of 15 runs;
//   peak RSS ours 9.6 MiB, theirs 2.1 MiB)
//
// The ratio is ours over theirs: below 1 we are faster. Each side is run
// `warmup` times untimed (caches, page faults), then `runs` times timed, and
// the median is reported, which one slow run cannot move. An outside program
// is timed from spawn to exit, because that is what using it costs, and a
// comparison with one times our side the same way (timeSelf: this benchmark
// started to do the operation once), start-up, loading and exit on both
// sides; timeRuns, inside this process, is for peers that are not programs
// of their own (a library call, a screen's model). An outside program runs
// without a shell, with standard input from /dev/null and its output
// discarded unless asked for. Peak RSS is, for the tool, the largest resident
// set of one extra run under GNU time (`time` package; "n/a" without it),
// because wait4 from a large parent reports at least the parent's size; for
// our side it is this whole process's (getrusage), which includes whatever
// the benchmark set up before, unless the benchmark measures it apart with
// peakRssOfSelf (a fresh run of itself under GNU time, as the tool gets).
//
// Benchmarks are run on demand (build the `release` preset), never by ctest.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::bench {

struct Options {
    int runs = 15;
    int warmup = 2;
};

// Reads `--runs N` and `--warmup N`; prints usage and exits with status 2 on
// anything else.
Options parseOptions(int argc, char** argv);

// The arguments of a command over files: `--runs N`, `--warmup N` and
// `--keep DIR` among the file names, from argv[first] on; `--pages N` too
// for commands that take it, and a number after each of `numbered` (such as
// "--dpi"), read with number().
struct FileCommand {
    std::vector<std::string> inputs;
    Options timing;
    std::optional<std::filesystem::path> keep;
    std::optional<int> pages;
    std::map<std::string, double, std::less<>> numbers;

    double number(std::string_view option, double fallback) const;
};
FileCommand parseFileCommand(int argc, char** argv, int first, Options defaults,
                             std::initializer_list<std::string_view> numbered = {});

// Runs a benchmark's command, printing an exception's text and returning 1.
int runReporting(const std::function<int()>& command);

// One command of a benchmark program run as `program COMMAND ARG...`.
struct Command {
    std::string_view name;
    std::string_view usage;  // the arguments, as the usage shows them
    std::function<int()> run;
};
// Runs the command named by argv[1]: with fewer than two arguments after the
// program's name it prints the usage and returns 2, as for an unknown
// command; an exception's text is printed after the program's name and gives
// 1. The scratch folder goes either way.
int runCommands(int argc, char** argv, const std::vector<Command>& commands);

// The timings of one side, in milliseconds, in run order.
struct Samples {
    std::vector<double> milliseconds;
    long peakRssKiB = -1;  // -1 when unknown
    // The CPU time of each run (every thread of the process, user and
    // system), which a loaded machine stretches far less than the wall
    // clock; empty when unknown.
    std::vector<double> cpuMilliseconds;

    double median() const;
    double cpuMedian() const;
};

// The middle value (the mean of the two middle ones for an even count); 0
// for none.
double median(std::vector<double> values);

// Times `operation` in this process; its CPU time includes that of the
// programs it runs.
Samples timeRuns(const Options& options, const std::function<void()>& operation);

struct ProgramRun {
    int exitCode = -1;  // -1 when it could not start or was killed by a signal
    double milliseconds = 0;
    double cpuMilliseconds = 0;  // user and system time, from wait4
    long peakRssKiB = -1;  // from wait4; see above for why it can be too high
    std::string output;    // standard output, when captured
};

// Runs an outside program once, without a shell. Standard error is left to
// the terminal, so that a tool's complaint is seen.
ProgramRun runProgram(const std::vector<std::string>& argv, bool captureOutput = false);

// The peak resident set of one run of an outside program, in KiB, measured
// under GNU time; -1 when that is not possible.
long peakRssOfProgram(const std::vector<std::string>& argv);

// The same for this benchmark's own executable run with `arguments`: a
// benchmark that can run only our side of a comparison, once, measures that
// side's peak alone this way, on the same footing as the tool's.
long peakRssOfSelf(const std::vector<std::string>& arguments);

// This benchmark's own executable with `arguments`, as an argv for
// runProgram or timeProgram.
std::vector<std::string> selfCommand(const std::vector<std::string>& arguments);

// Our side timed as the tool is, when the tool is a whole program: this
// benchmark run with `arguments` (a command that does the operation once and
// exits) from spawn to exit, `warmup` times untimed and `runs` times timed,
// start-up and exit included; the peak RSS is that of one more run under GNU
// time. Throws std::runtime_error when a run fails.
Samples timeSelf(const Options& options, const std::vector<std::string>& arguments);

// Our recogniser runs the engine's thread teams with one thread (pages are
// recognised in parallel instead); this gives the tesseract commands a
// benchmark runs, and anything else reading text in this process, the same
// setting, or on a busy machine their spinning teams would measure the load,
// not the engine.
void recogniseOnOneThread();

// Times an outside program; throws std::runtime_error when a run fails, since
// a timing of a failing tool compares nothing.
Samples timeProgram(const Options& options, const std::vector<std::string>& argv);

// Two programs timed by turns, ours and then theirs, `warmup` pairs untimed
// and then `runs` pairs timed, so that a load on the machine that comes and
// goes weighs on both sides alike; `prepareOurs` and `prepareTheirs`
// (untimed) run before every run of their side, to clear what its run before
// left. Peak RSS as timeProgram's.
// Throws std::runtime_error when a run fails.
struct TimedPair {
    Samples ours;
    Samples theirs;
};
TimedPair timeInterleaved(const Options& options, const std::vector<std::string>& ours,
                          const std::vector<std::string>& theirs, const std::function<void()>& prepareOurs = {},
                          const std::function<void()>& prepareTheirs = {});

// The same when the tool is several programs run one after another (one
// writes the file the next reads): `theirs` runs them once, with runProgram,
// and is timed from the first spawn to the last exit, its CPU that of the
// programs it waited for; by turns with our program as above. Their peak RSS
// is left unknown (-1) for the caller to measure with peakRssOfProgram, on
// the step it wants. Throws std::runtime_error when our program fails, and
// passes on what `theirs` throws.
TimedPair timeInterleavedSteps(const Options& options, const std::vector<std::string>& ours,
                               const std::function<void()>& theirs, const std::function<void()>& prepareOurs = {});

// A fresh, empty folder for outputs nobody asked to keep, under a folder
// of this process that removeScratch() takes away.
std::filesystem::path scratchFolder(const std::string& name);
void removeScratch();

void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// "name: ours X ms, theirs Y ms, ratio Z (median of N runs; peak RSS ...;
// CPU ours X ms, theirs Y ms, ratio Z)", the CPU part when both sides have
// a CPU time for each run.
std::string formatComparison(std::string_view name, const Samples& ours, const Samples& theirs);
void printComparison(std::string_view name, const Samples& ours, const Samples& theirs);

}  // namespace quillo::bench
