#include "bench/support/BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillo::bench {

namespace {

using Clock = std::chrono::steady_clock;

Run waitFor(pid_t pid, Clock::time_point start)
{
    Run run;
    int status = 0;
    rusage usage {};
    if (::wait4(pid, &status, 0, &usage) < 0)
        return run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakRssKiB = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

Run runTool(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return {};
    return waitFor(pid, start);
}

Run runInChild(const std::function<int()>& work)
{
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    if (pid == 0)
        ::_exit(work());
    return waitFor(pid, start);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string formatSeconds(double seconds)
{
    char buffer[32];
    if (seconds < 1)
        std::snprintf(buffer, sizeof buffer, "%.1f ms", seconds * 1000);
    else
        std::snprintf(buffer, sizeof buffer, "%.2f s", seconds);
    return buffer;
}

std::string formatKiB(long kib)
{
    char buffer[32];
    if (kib < 1024)
        std::snprintf(buffer, sizeof buffer, "%ld KiB", kib);
    else
        std::snprintf(buffer, sizeof buffer, "%.1f MiB", static_cast<double>(kib) / 1024);
    return buffer;
}

}  // namespace quillo::bench
