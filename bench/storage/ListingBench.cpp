// Lists a library of 2,000 documents the way the library screens do, first
// with an empty page-count cache (every PDF opened) and then warm (no PDF
// opened), beside `find` over the same folder (walking the tree only) and
// `pdfinfo` run on every file (opening every PDF).
//
//   storage_bench [document count]
//   storage_bench list-once HOME      one cold listing of the library in HOME
//
// The cold listing is the app's first after its start (the page-count cache
// lives in memory): this program run again to list once, timed from spawn to
// exit, by turns with pdfinfo over every file. The warm listing happens only
// inside a running app, so it is shown as a time of its own, with find's
// whole run beside it but no ratio.

#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/QpdfPageCounter.h"

#include "tests/quillo/storage/MinimalPdf.h"

#include "bench/support/Bench.h"

#include "platform/concurrency/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace quillo;
using Clock = std::chrono::steady_clock;

// Runs a program without a shell, its output discarded; false when it failed.
bool runQuietly(const std::vector<std::string>& argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <class F>
double secondsOf(F&& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// 2,000 documents of 1 to 12 pages: a quarter at the root, the rest in 30
// folders two levels deep, with a locked folder and hidden files the walk skips.
std::vector<fs::path> makeLibrary(const fs::path& documents, int count)
{
    std::vector<fs::path> made;
    for (int i = 0; i < count; ++i) {
        fs::path folder = documents;
        if (i % 4 != 0)
            folder = documents / ("Folder " + std::to_string(i % 10)) / ("Sub " + std::to_string(i % 3));
        fs::create_directories(folder);
        const fs::path file = folder / ("Scan " + std::to_string(i) + ".pdf");
        std::ofstream(file, std::ios::binary) << storage::test::minimalPdf(1 + i % 12);
        made.push_back(file);
    }
    fs::create_directories(documents / "Locked");
    std::ofstream(documents / "Locked" / ".locked");
    std::ofstream(documents / ".edits-placeholder");
    return made;
}

// Our side of the cold listing, once: the library below `home` listed by a
// fresh store, every page count read from its file.
int listOnce(const fs::path& home)
{
    ::setenv("QUILLO_HOME", home.c_str(), 1);
    const storage::FileStore files = storage::FileStore::fromEnvironment();
    storage::QpdfPageCounter counter;
    storage::NoEditSidecars sidecars;
    storage::DocumentStore store(files, counter, sidecars);
    return concurrency::syncWait(store.allDocuments()).empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "list-once")
        return listOnce(argv[2]);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;

    std::string pattern = (fs::temp_directory_path() / "quillo-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path home = pattern;
    ::setenv("QUILLO_HOME", home.c_str(), 1);
    const storage::FileStore files = storage::FileStore::fromEnvironment();
    const auto made = makeLibrary(files.documentsURL(), count);

    storage::QpdfPageCounter counter;
    storage::NoEditSidecars sidecars;
    storage::DocumentStore store(files, counter, sidecars);

    // Listed once to fill the cache, as the app's first listing does.
    const std::size_t listed = concurrency::syncWait(store.allDocuments()).size();
    constexpr int kWarmRuns = 5;
    const double warm = secondsOf([&] {
                            for (int i = 0; i < kWarmRuns; ++i)
                                concurrency::syncWait(store.allDocuments());
                        })
                        / kWarmRuns;

    const double find = secondsOf([&] {
        runQuietly({"find", files.documentsURL().string(), "-name", "*.pdf", "-type", "f"});
    });
    bool pdfinfoRan = true;
    const auto timed = bench::timeInterleavedSteps({.runs = 1, .warmup = 0},
                                                   bench::selfCommand({"list-once", home.string()}), [&] {
                                                       for (const auto& file : made)
                                                           pdfinfoRan = runQuietly({"pdfinfo", file.string()})
                                                                        && pdfinfoRan;
                                                   });
    const double cold = timed.ours.median() / 1000;
    const double pdfinfo = timed.theirs.median() / 1000;

    std::printf("library of %d documents, %zu listed\n", count, listed);
    std::printf("%-28s %10.4f s  (a fresh process)\n", "cold listing (opens all)", cold);
    std::printf("%-28s %10.4f s\n", "pdfinfo on every file", pdfinfo);
    std::printf("%-28s %10.4f s  (in the running app)\n", "warm listing (opens none)", warm);
    std::printf("%-28s %10.4f s  (its whole run)\n", "find over the folder", find);
    std::printf("ratio cold / pdfinfo: %.3f (whole programs)\n", cold / pdfinfo);
    if (!pdfinfoRan)
        std::printf("note: pdfinfo failed on some files (is poppler-utils installed?)\n");

    std::error_code ignored;
    fs::remove_all(home, ignored);
    return listed == made.size() ? 0 : 1;
}
