#include "bench/support/Bench.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillo::bench {

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double milliseconds(const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; }

// This process's CPU time so far, and that of the programs it has waited
// for: an operation that runs outside tools is charged theirs too.
double cpuMillisecondsSoFar()
{
    timespec own{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    return double(own.tv_sec) * 1e3 + double(own.tv_nsec) / 1e6 + milliseconds(children.ru_utime)
           + milliseconds(children.ru_stime);
}

[[noreturn]] void usage(const char* program)
{
    std::fprintf(stderr, "usage: %s [--runs N] [--warmup N]\n", program);
    std::exit(2);
}

constexpr const char* kGnuTime = "/usr/bin/time";

template <class Number>
bool parseNumber(std::string_view text, Number& out)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    out = value;
    return true;
}

bool parseCount(std::string_view text, int minimum, int& out)
{
    int value = 0;
    if (!parseNumber(text, value) || value < minimum)
        return false;
    out = value;
    return true;
}

// Fixed-point, never with the locale's decimal comma.
std::string fixed(double value, int decimals)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

std::string mebibytes(long kib)
{
    return kib < 0 ? std::string("n/a") : fixed(static_cast<double>(kib) / 1024.0, 1) + " MiB";
}

}  // namespace

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (i + 1 >= argc)
            usage(argv[0]);
        const std::string_view value = argv[++i];
        if (argument == "--runs" && parseCount(value, 1, options.runs))
            continue;
        if (argument == "--warmup" && parseCount(value, 0, options.warmup))
            continue;
        usage(argv[0]);
    }
    return options;
}

double FileCommand::number(std::string_view option, double fallback) const
{
    const auto found = numbers.find(option);
    return found == numbers.end() ? fallback : found->second;
}

FileCommand parseFileCommand(int argc, char** argv, int first, Options defaults,
                             std::initializer_list<std::string_view> numbered)
{
    FileCommand command;
    command.timing = defaults;
    for (int i = first; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool valued = i + 1 < argc;
        if (valued && std::find(numbered.begin(), numbered.end(), a) != numbered.end())
            command.numbers[std::string(a)] = std::atof(argv[++i]);
        else if (a == "--runs" && valued)
            command.timing.runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--warmup" && valued)
            command.timing.warmup = std::max(0, std::atoi(argv[++i]));
        else if (a == "--keep" && valued)
            command.keep = std::filesystem::path(argv[++i]);
        else if (a == "--pages" && valued)
            command.pages = std::max(1, std::atoi(argv[++i]));
        else
            command.inputs.emplace_back(a);
    }
    return command;
}

int runReporting(const std::function<int()>& command)
{
    try {
        return command();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

int runCommands(int argc, char** argv, const std::vector<Command>& commands)
{
    const std::string program = std::filesystem::path(argv[0]).filename().string();
    const Command* chosen = nullptr;
    for (const auto& command : commands)
        if (argc >= 3 && argv[1] == command.name)
            chosen = &command;
    if (argc < 3) {
        const char* lead = "usage:";
        for (const auto& command : commands) {
            std::fprintf(stderr, "%-6s %s %.*s %.*s\n", lead, argv[0], int(command.name.size()), command.name.data(),
                         int(command.usage.size()), command.usage.data());
            lead = "";
        }
        return 2;
    }
    int result = 2;
    if (chosen) {
        try {
            result = chosen->run();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
            result = 1;
        }
    }
    removeScratch();
    return result;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

double Samples::median() const { return bench::median(milliseconds); }
double Samples::cpuMedian() const { return bench::median(cpuMilliseconds); }

Samples timeRuns(const Options& options, const std::function<void()>& operation)
{
    for (int i = 0; i < options.warmup; ++i)
        operation();
    Samples samples;
    samples.milliseconds.reserve(static_cast<std::size_t>(options.runs));
    for (int i = 0; i < options.runs; ++i) {
        const double cpuStart = cpuMillisecondsSoFar();
        const auto start = Clock::now();
        operation();
        samples.milliseconds.push_back(millisecondsSince(start));
        samples.cpuMilliseconds.push_back(cpuMillisecondsSoFar() - cpuStart);
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    samples.peakRssKiB = usage.ru_maxrss;
    return samples;
}

ProgramRun runProgram(const std::vector<std::string>& argv, bool captureOutput)
{
    ProgramRun run;
    if (argv.empty())
        return run;
    int fds[2] = {-1, -1};
    if (captureOutput && ::pipe2(fds, O_CLOEXEC) != 0)
        return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (captureOutput)
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (captureOutput)
        ::close(fds[1]);
    if (rc == 0 && captureOutput) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            run.output.append(buffer, static_cast<std::size_t>(n));
    }
    if (captureOutput)
        ::close(fds[0]);
    if (rc != 0)
        return run;

    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            return run;
    }
    run.milliseconds = millisecondsSince(start);
    run.cpuMilliseconds = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    run.peakRssKiB = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

long peakRssOfProgram(const std::vector<std::string>& argv)
{
    // Linux carries the spawning process's resident high-water mark into the
    // child's at exec, so wait4 from a benchmark holding its input reports at
    // least the benchmark's size. GNU time is a small parent whose own figure
    // is close to the tool's.
    if (::access(kGnuTime, X_OK) != 0)
        return -1;
    std::string report = (std::filesystem::temp_directory_path() / "quillo-bench-rss-XXXXXX").string();
    const int fd = ::mkstemp(report.data());
    if (fd < 0)
        return -1;
    ::close(fd);
    std::vector<std::string> timed{kGnuTime, "--format=%M", "--output=" + report};
    timed.insert(timed.end(), argv.begin(), argv.end());
    long kib = -1;
    if (runProgram(timed).exitCode == 0) {
        std::ifstream in(report);
        std::string text;
        std::getline(in, text);
        if (!parseNumber(text, kib))
            kib = -1;
    }
    ::unlink(report.c_str());
    return kib;
}

std::vector<std::string> selfCommand(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{std::filesystem::read_symlink("/proc/self/exe").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

long peakRssOfSelf(const std::vector<std::string>& arguments)
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return -1;
    return peakRssOfProgram(selfCommand(arguments));
}

void recogniseOnOneThread() { ::setenv("OMP_THREAD_LIMIT", "1", 1); }

Samples timeProgram(const Options& options, const std::vector<std::string>& argv)
{
    Samples samples;
    const int total = options.warmup + options.runs;
    for (int i = 0; i < total; ++i) {
        const ProgramRun run = runProgram(argv);
        if (run.exitCode != 0)
            throw std::runtime_error((argv.empty() ? std::string("(nothing)") : argv.front()) + " failed");
        if (i >= options.warmup) {
            samples.milliseconds.push_back(run.milliseconds);
            samples.cpuMilliseconds.push_back(run.cpuMilliseconds);
        }
    }
    samples.peakRssKiB = peakRssOfProgram(argv);
    return samples;
}

Samples timeSelf(const Options& options, const std::vector<std::string>& arguments)
{
    return timeProgram(options, selfCommand(arguments));
}

TimedPair timeInterleaved(const Options& options, const std::vector<std::string>& ours,
                          const std::vector<std::string>& theirs, const std::function<void()>& prepareOurs,
                          const std::function<void()>& prepareTheirs)
{
    TimedPair pair;
    const auto once = [&](const std::vector<std::string>& argv, const std::function<void()>& prepare,
                          Samples& samples, bool timed) {
        if (prepare)
            prepare();
        const ProgramRun run = runProgram(argv);
        if (run.exitCode != 0)
            throw std::runtime_error((argv.empty() ? std::string("(nothing)") : argv.front()) + " failed");
        if (timed) {
            samples.milliseconds.push_back(run.milliseconds);
            samples.cpuMilliseconds.push_back(run.cpuMilliseconds);
        }
    };
    for (int i = 0; i < options.warmup + options.runs; ++i) {
        once(ours, prepareOurs, pair.ours, i >= options.warmup);
        once(theirs, prepareTheirs, pair.theirs, i >= options.warmup);
    }
    if (prepareOurs)
        prepareOurs();
    pair.ours.peakRssKiB = peakRssOfProgram(ours);
    if (prepareTheirs)
        prepareTheirs();
    pair.theirs.peakRssKiB = peakRssOfProgram(theirs);
    return pair;
}

TimedPair timeInterleavedSteps(const Options& options, const std::vector<std::string>& ours,
                               const std::function<void()>& theirs, const std::function<void()>& prepareOurs)
{
    TimedPair pair;
    for (int i = 0; i < options.warmup + options.runs; ++i) {
        if (prepareOurs)
            prepareOurs();
        const ProgramRun our = runProgram(ours);
        if (our.exitCode != 0)
            throw std::runtime_error((ours.empty() ? std::string("(nothing)") : ours.front()) + " failed");
        const Samples their = timeRuns({.runs = 1, .warmup = 0}, theirs);
        if (i < options.warmup)
            continue;
        pair.ours.milliseconds.push_back(our.milliseconds);
        pair.ours.cpuMilliseconds.push_back(our.cpuMilliseconds);
        pair.theirs.milliseconds.push_back(their.milliseconds.front());
        pair.theirs.cpuMilliseconds.push_back(their.cpuMilliseconds.front());
    }
    if (prepareOurs)
        prepareOurs();
    pair.ours.peakRssKiB = peakRssOfProgram(ours);
    return pair;
}

std::string formatComparison(std::string_view name, const Samples& ours, const Samples& theirs)
{
    const double oursMedian = ours.median();
    const double theirsMedian = theirs.median();
    const std::string ratio = theirsMedian > 0 ? fixed(oursMedian / theirsMedian, 2) : std::string("n/a");
    std::string line(name);
    line += ": ours " + fixed(oursMedian, 3) + " ms, theirs " + fixed(theirsMedian, 3) + " ms, ratio " + ratio;
    const auto runs = [](const Samples& samples) { return std::to_string(samples.milliseconds.size()); };
    line += " (median of " + runs(ours);
    if (ours.milliseconds.size() != theirs.milliseconds.size())
        line += " and " + runs(theirs);
    line += " runs; peak RSS ours " + mebibytes(ours.peakRssKiB) + ", theirs " + mebibytes(theirs.peakRssKiB);
    const auto timedCpu = [](const Samples& samples) {
        return !samples.cpuMilliseconds.empty() && samples.cpuMilliseconds.size() == samples.milliseconds.size();
    };
    if (timedCpu(ours) && timedCpu(theirs)) {
        const double oursCpu = ours.cpuMedian(), theirsCpu = theirs.cpuMedian();
        line += "; CPU ours " + fixed(oursCpu, 1) + " ms, theirs " + fixed(theirsCpu, 1) + " ms, ratio "
                + (theirsCpu > 0 ? fixed(oursCpu / theirsCpu, 2) : std::string("n/a"));
    }
    return line + ")";
}

void printComparison(std::string_view name, const Samples& ours, const Samples& theirs)
{
    const std::string line = formatComparison(name, ours, theirs) + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::filesystem::path scratchFolder(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() / ("quillo-bench-" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void removeScratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("quillo-bench-" + std::to_string(::getpid())),
                                ignored);
}

void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace quillo::bench
