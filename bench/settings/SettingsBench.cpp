// The Me tab's storage figure: FileStore::libraryByteCount over a library of
// 10,000 files in 200 folders (hidden ones among them), beside `du -sb` of the
// same folder. The figure may take at most 1.5 times du's time. Both sides
// are whole programs, run in turn: ours is this benchmark started to count
// the library once (`count-once HOME`).
//
//   bench_settings [--runs N] [--warmup N]

#include "bench/support/Bench.h"
#include "quillo/storage/FileStore.h"

#include "platform/foundation/Files.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace bench = quillo::bench;

namespace {

quillo::storage::FileStore storeIn(const std::filesystem::path& home)
{
    return quillo::storage::FileStore{
        {home / "Documents", home / "workspace", home / "Caches", home / "Support", home / "Group"}};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "count-once")
        return bench::runReporting([&] { return storeIn(argv[2]).libraryByteCount() > 0 ? 0 : 1; });
    const auto options = bench::parseOptions(argc, argv);
    return bench::runReporting([&] {
        const std::filesystem::path home = std::filesystem::temp_directory_path() / "quillo-bench-settings";
        std::filesystem::remove_all(home);
        const auto documents = home / "Documents";
        std::int64_t written = 0;
        for (int folder = 0; folder < 200; ++folder) {
            const auto dir = documents / (folder % 10 == 0 ? "." + std::to_string(folder) : "Folder " + std::to_string(folder));
            std::filesystem::create_directories(dir);
            for (int file = 0; file < 50; ++file) {
                const std::string bytes(static_cast<std::size_t>(100 + (folder * 50 + file) % 4000), 'x');
                quillo::foundation::files::writeFileAtomically(dir / ("Scan " + std::to_string(file) + ".pdf"), bytes);
                written += static_cast<std::int64_t>(bytes.size());
            }
        }
        const std::int64_t counted = storeIn(home).libraryByteCount();
        const auto timed = bench::timeInterleaved(options, bench::selfCommand({"count-once", home.string()}),
                                                  {"du", "-sb", documents.string()});
        bench::printComparison("library size of 10,000 files in 200 folders", timed.ours, timed.theirs);
        std::printf("counted %lld bytes of %lld written\n", static_cast<long long>(counted), static_cast<long long>(written));
        std::filesystem::remove_all(home);
        return counted == written ? 0 : 1;
    });
}
