// Counts the lines of a 64 MiB text file the way a service reads a document:
// in 1 MiB blocks on its own serial executor, awaited from the main thread.
// Beside `wc -l` on the same file; both counts must agree before anything is
// timed.

#include "bench/support/Bench.h"
#include "platform/concurrency/Spawn.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace bench = quillo::bench;
namespace concurrency = quillo::concurrency;

constexpr std::size_t kInputBytes = 64u << 20;
constexpr std::size_t kBlockBytes = 1u << 20;

std::size_t countLines(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> block(kBlockBytes);
    std::size_t lines = 0;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<std::ptrdiff_t>(in.gcount());
        lines += static_cast<std::size_t>(std::count(block.data(), block.data() + got, '\n'));
    }
    return lines;
}

concurrency::Task<std::size_t> countLinesOn(concurrency::SerialExecutor& service, std::filesystem::path file)
{
    co_await concurrency::on(service);
    co_return countLines(file);
}

// Lines of 0 to 119 characters, the same on every run.
void writeInput(const std::filesystem::path& file)
{
    std::ofstream out(file, std::ios::binary);
    std::string line;
    for (std::size_t written = 0, i = 0; written < kInputBytes; ++i) {
        line.assign(i * 7919 % 120, static_cast<char>('a' + i % 26));
        line += '\n';
        out << line;
        written += line.size();
    }
}

std::size_t leadingNumber(const std::string& text)
{
    std::size_t value = 0;
    const char* begin = text.data() + text.find_first_not_of(' ');
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

}  // namespace

int main(int argc, char** argv)
{
    const auto options = bench::parseOptions(argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "quillo-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    const auto input = folder / "lines.txt";
    writeInput(input);

    concurrency::SerialExecutor service("bench.lines");
    const auto count = [&] { return concurrency::syncWait(countLinesOn(service, input)); };
    const std::size_t ours = count();
    const std::size_t theirs = leadingNumber(bench::runProgram({"wc", "-l", input.string()}, true).output);
    int status = 0;
    if (ours != theirs) {
        std::fprintf(stderr, "line counts differ: ours %zu, wc %zu\n", ours, theirs);
        status = 1;
    } else {
        const auto oursTimed = bench::timeRuns(options, [&] { count(); });
        const auto theirsTimed = bench::timeProgram(options, {"wc", "-l", input.string()});
        bench::printComparison("count lines in 64 MiB (wc -l)", oursTimed, theirsTimed);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
