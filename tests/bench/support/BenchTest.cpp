/*
 * Exercises the benchmark support code: the median, the timing of functions and of child programs,
 * peak memory, the comparison line and the command line. Durations differ from machine to machine,
 * so the tests rely on call counts, sample counts and exact text built from fixed samples, and put
 * loose bounds on figures that are really measured. The tests that start programs need the usual
 * small Unix tools (sh, echo, true, false) on the PATH.
 */
#include "bench/support/Bench.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace quillo::bench {
namespace {

TEST(BenchTest, MedianIsTheMiddleValue)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        double want;
    };
    // No values give 0 instead of an error. For an even count the values 8, 2, 4, 6 sort to 2, 4,
    // 6, 8 and the result is (4 + 6) / 2 = 5. The slow run shows why a median is used: the mean of
    // those five values would be 2008.4, the median stays 11.
    const Case cases[] = {
        {"none", {}, 0},
        {"one", {4}, 4},
        {"odd count, unsorted", {9, 1, 5}, 5},
        {"even count takes the mean of the middle two", {8, 2, 4, 6}, 5},
        {"one slow run does not move it", {10, 11, 12, 10000, 9}, 11},
        {"ties", {3, 3, 1, 3}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(median(c.values), c.want);
    }
}

TEST(BenchTest, TimesTheRunsAfterTheWarmUp)
{
    int calls = 0;
    // Warm-up runs call the function but leave no sample: 2 + 5 = 7 calls, 5 samples.
    const Samples samples = timeRuns(Options{.runs = 5, .warmup = 2}, [&] { ++calls; });
    EXPECT_EQ(calls, 7);
    EXPECT_EQ(samples.milliseconds.size(), 5u);
    EXPECT_GT(samples.peakRssKiB, 0);
}

TEST(BenchTest, RunsProgramsWithoutAShell)
{
    // Were a shell involved, it would expand these.
    const auto run = runProgram({"echo", "$(id) *; `x`"}, true);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "$(id) *; `x`\n");
    EXPECT_GT(run.milliseconds, 0);

    // A program's own exit code comes back unchanged, while -1 stands for one that could not be
    // started, an empty argument list included. Neither case throws, so callers have to look at
    // the code.
    EXPECT_EQ(runProgram({"false"}).exitCode, 1);
    EXPECT_EQ(runProgram({"quillo-no-such-program"}).exitCode, -1);
    EXPECT_EQ(runProgram({}).exitCode, -1);
}

TEST(BenchTest, TimesAProgramAndRefusesAFailingOne)
{
    const Samples samples = timeProgram(Options{.runs = 3, .warmup = 1}, {"true"});
    EXPECT_EQ(samples.milliseconds.size(), 3u);
    // A failing program throws instead of yielding samples, so a tool that gives up at once cannot
    // pass for a fast one.
    EXPECT_THROW(timeProgram(Options{.runs = 3, .warmup = 0}, {"false"}), std::runtime_error);
}

// Catches the figure of the benchmark itself reported as the tool's: the
// tool's peak must not grow with what the benchmark holds.
TEST(BenchTest, ToolsPeakRssIsItsOwn)
{
    if (::access("/usr/bin/time", X_OK) != 0)
        GTEST_SKIP() << "GNU time is not installed";
    // The limit below is half of this block, so a figure that took in the memory of this process
    // would exceed it at least twofold.
    std::vector<char> ballast(96u << 20, 1);  // 96 MiB, touched
    const long kib = peakRssOfProgram({"true"});
    EXPECT_GT(kib, 0);
    EXPECT_LT(kib, 48 * 1024) << "true never needs 48 MiB";
    // Reading the block after the measurement keeps it in use until then; otherwise the optimizer
    // would be free to drop it early.
    EXPECT_EQ(ballast[ballast.size() / 2], 1);
}

TEST(BenchTest, PrintsBothMediansAndTheirRatio)
{
    // The fields are the run times, the peak in KiB and the CPU times. The medians 2 and 4 give
    // the ratio 2 / 4 = 0.50, ours over theirs, and a peak of -1 is printed as n/a.
    const Samples ours{{3.0, 1.0, 2.0}, 1024, {}};
    const Samples theirs{{4.0, 5.0, 3.0}, -1, {}};
    EXPECT_EQ(formatComparison("sample", ours, theirs),
              "sample: ours 2.000 ms, theirs 4.000 ms, ratio 0.50 (median of 3 runs; peak RSS ours 1.0 MiB, "
              "theirs n/a)");

    // Unequal run counts are both named in the line, and a median of 0 on their side prints the
    // ratio as n/a instead of dividing by it.
    const Samples fewer{{1.0}, 2048, {}};
    EXPECT_EQ(formatComparison("uneven", fewer, Samples{{0.0, 0.0}, 512, {}}),
              "uneven: ours 1.000 ms, theirs 0.000 ms, ratio n/a (median of 1 and 2 runs; peak RSS ours 2.0 MiB, "
              "theirs 0.5 MiB)");

    // CPU times are shown only when both sides have one for every run.
    const Samples oursCpu{{3.0, 1.0}, 1024, {6.0, 2.0}};
    // The CPU figures are medians too: (6 + 2) / 2 = 4.0 against (1 + 3) / 2 = 2.0, hence 2.00,
    // independent of the 0.50 for elapsed time.
    EXPECT_EQ(formatComparison("cpu", oursCpu, Samples{{4.0, 4.0}, 1024, {1.0, 3.0}}),
              "cpu: ours 2.000 ms, theirs 4.000 ms, ratio 0.50 (median of 2 runs; peak RSS ours 1.0 MiB, "
              "theirs 1.0 MiB; CPU ours 4.0 ms, theirs 2.0 ms, ratio 2.00)");
    EXPECT_EQ(formatComparison("half", oursCpu, Samples{{4.0, 4.0}, 1024, {1.0}}),
              "half: ours 2.000 ms, theirs 4.000 ms, ratio 0.50 (median of 2 runs; peak RSS ours 1.0 MiB, "
              "theirs 1.0 MiB)");
}

// An operation timed in this process that runs a tool is charged the
// tool's CPU time, as timing the tool alone would charge it.
TEST(BenchTest, CpuTimeOfAnOperationIncludesTheProgramsItRuns)
{
    const std::vector<std::string> busy{"sh", "-c", "i=0; while [ $i -lt 100000 ]; do i=$((i+1)); done"};
    // One run without warm-up. The ASSERT inside the lambda leaves just the lambda, so the sizes
    // are asserted again below before index 0 is read.
    const Samples inside = timeRuns({1, 0}, [&] { ASSERT_EQ(runProgram(busy).exitCode, 0); });
    const Samples alone = timeProgram({1, 0}, busy);
    ASSERT_EQ(inside.cpuMilliseconds.size(), 1u);
    ASSERT_EQ(alone.cpuMilliseconds.size(), 1u);
    EXPECT_GT(alone.cpuMilliseconds[0], 10.0) << "100,000 rounds of a shell loop take more than 10 ms of CPU";
    // Two runs of the same loop never cost quite the same, so half is enough here; without the
    // child's share the figure would lie close to zero.
    EXPECT_GT(inside.cpuMilliseconds[0], alone.cpuMilliseconds[0] / 2);
}

// Our program and the tool's steps alternate, warm-up pairs untimed; a
// failing program of ours stops the timing, a failing step of theirs too.
TEST(BenchTest, TimesOurProgramByTurnsWithTheToolsSteps)
{
    // The process id keeps two test processes that run at once from appending to the same file.
    const auto mark = ::testing::TempDir() + "bench-steps-" + std::to_string(::getpid());
    std::string order;
    // With sh -c the argument after the script becomes $0, so the path reaches the script without
    // being quoted into its text.
    const TimedPair pair = timeInterleavedSteps(
        Options{.runs = 3, .warmup = 1}, {"sh", "-c", "echo o >> \"$0\"", mark},
        [&] {
            ASSERT_EQ(runProgram({"sh", "-c", "echo t >> \"$0\"", mark}).exitCode, 0);
            ASSERT_EQ(runProgram({"true"}).exitCode, 0);
        },
        [&] { order += 'p'; });
    std::ifstream written(mark);
    // Each line is a letter and a line break, so the four pairs take 4 × 2 × 2 = 16 characters;
    // the check below cuts there because what follows depends on GNU time.
    const std::string lines((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    std::filesystem::remove(mark);
    // Four pairs, then one more run of ours under GNU time for its peak
    // (when GNU time is there).
    EXPECT_EQ(lines.substr(0, 16), "o\nt\no\nt\no\nt\no\nt\n");
    EXPECT_EQ(order, "ppppp");
    EXPECT_EQ(pair.ours.milliseconds.size(), 3u);
    EXPECT_EQ(pair.ours.cpuMilliseconds.size(), 3u);
    EXPECT_EQ(pair.theirs.milliseconds.size(), 3u);
    EXPECT_EQ(pair.theirs.cpuMilliseconds.size(), 3u);
    // Their side is a function made of several steps, not one program, so its peak stays at -1,
    // the mark for not measured.
    EXPECT_EQ(pair.theirs.peakRssKiB, -1);

    EXPECT_THROW(timeInterleavedSteps(Options{.runs = 1, .warmup = 0}, {"false"}, [] {}), std::runtime_error);
    EXPECT_THROW(timeInterleavedSteps(Options{.runs = 1, .warmup = 0}, {"true"},
                                      [] { throw std::runtime_error("the tool failed"); }),
                 std::runtime_error);
}

TEST(BenchTest, ReadsRunsAndWarmUpFromTheCommandLine)
{
    char program[] = "bench";
    char runs[] = "--runs";
    char seven[] = "7";
    char warmup[] = "--warmup";
    char zero[] = "0";
    char* argv[] = {program, runs, seven, warmup, zero, nullptr};
    const Options options = parseOptions(5, argv);
    EXPECT_EQ(options.runs, 7);
    EXPECT_EQ(options.warmup, 0);

    char* defaults[] = {program, nullptr};
    EXPECT_EQ(parseOptions(1, defaults).runs, Options{}.runs);
}

TEST(BenchTest, BadCommandLineExitsWithUsage)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"unknown option", {"--fast", "1"}},
        {"missing value", {"--runs"}},
        {"zero runs", {"--runs", "0"}},
        {"negative warm-up", {"--warmup", "-1"}},
        {"not a number", {"--runs", "7x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The strings are all in place before any pointer is taken: a vector that grows moves its
        // strings, and pointers into them would dangle.
        std::vector<std::string> storage{"bench"};
        storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (auto& a : storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // EXPECT_EXIT runs the call in a child process, so an exit there does not end the tests;
        // the child must leave with code 2 and print a text matching "usage" to stderr.
        EXPECT_EXIT(parseOptions(static_cast<int>(storage.size()), argv.data()), ::testing::ExitedWithCode(2), "usage");
    }
}

}  // namespace
}  // namespace quillo::bench
