// Counts the lines of a 64 MiB text file the way a service reads a document:
// in 1 MiB blocks on its own serial executor, awaited from the main thread.
// Beside `wc -l` on the same file; both counts must agree before anything is
// timed. Both sides are whole programs, run in turn: ours is this benchmark
// started to count the file once (`count-once FILE`).

#include "bench/support/Bench.h"
#include "platform/concurrency/Spawn.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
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

std::size_t countOnService(const std::filesystem::path& file)
{
    concurrency::SerialExecutor service("bench.lines");
    return concurrency::syncWait(countLinesOn(service, file));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "count-once") {
        std::printf("%zu\n", countOnService(argv[2]));
        return 0;
    }
    const auto options = bench::parseOptions(argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "quillo-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    const auto input = folder / "lines.txt";
    writeInput(input);

    const auto once = bench::selfCommand({"count-once", input.string()});
    const std::size_t ours = leadingNumber(bench::runProgram(once, true).output);
    const std::size_t theirs = leadingNumber(bench::runProgram({"wc", "-l", input.string()}, true).output);
    int status = 0;
    if (ours != theirs) {
        std::fprintf(stderr, "line counts differ: ours %zu, wc %zu\n", ours, theirs);
        status = 1;
    } else {
        const auto timed = bench::timeInterleaved(options, once, {"wc", "-l", input.string()});
        bench::printComparison("count lines in 64 MiB (wc -l)", timed.ours, timed.theirs);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
