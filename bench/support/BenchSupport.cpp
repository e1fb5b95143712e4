#include "bench/support/BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillo::bench {

namespace {

Measurement reap(pid_t pid, std::chrono::steady_clock::time_point started)
{
    Measurement m;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) < 0)
        return m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    m.peakKiB = usage.ru_maxrss;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

Measurement measureInChild(const std::function<void()>& work)
{
    std::fflush(nullptr);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        int code = 0;
        try {
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench: %s\n", e.what());
            code = 1;
        } catch (...) {
            code = 1;
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    return reap(pid, started);
}

Measurement measureTool(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return {};
    return reap(pid, started);
}

Measurement medianOf(int runs, const std::function<Measurement()>& one)
{
    std::vector<double> seconds, peaks;
    bool ok = true;
    for (int i = 0; i < std::max(runs, 1); ++i) {
        const Measurement m = one();
        ok = ok && m.ok;
        seconds.push_back(m.seconds);
        peaks.push_back(static_cast<double>(m.peakKiB));
    }
    return {median(seconds), static_cast<long>(median(peaks)), ok};
}

void printComparison(const std::string& what, const std::string& tool, const Measurement& ours,
                     const Measurement& theirs)
{
    std::printf("%s\n", what.c_str());
    std::printf("  ours      %8.3f s  %9ld KiB peak%s\n", ours.seconds, ours.peakKiB, ours.ok ? "" : "  (FAILED)");
    std::printf("  %-9s %8.3f s  %9ld KiB peak%s\n", tool.c_str(), theirs.seconds, theirs.peakKiB,
                theirs.ok ? "" : "  (FAILED)");
    if (theirs.seconds > 0 && theirs.peakKiB > 0)
        std::printf("  ratio     time %.2fx  memory %.2fx (ours / %s)\n", ours.seconds / theirs.seconds,
                    double(ours.peakKiB) / double(theirs.peakKiB), tool.c_str());
}

}  // namespace quillo::bench
