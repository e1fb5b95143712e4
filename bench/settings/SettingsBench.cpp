// The Me tab's storage figure: FileStore::libraryByteCount over a library of
// 10,000 files in 200 folders (hidden ones among them), beside `du -sb` of the
// same folder. The figure may take at most 1.5 times du's time.
//
//   bench_settings [--runs N] [--warmup N]

#include "bench/support/Bench.h"
#include "quillo/storage/FileStore.h"

#include "platform/foundation/Files.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace bench = quillo::bench;

int main(int argc, char** argv)
{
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
        const quillo::storage::FileStore files{{documents, home / "workspace", home / "Caches", home / "Support", home / "Group"}};
        std::int64_t counted = 0;
        const auto ours = bench::timeRuns(options, [&] { counted = files.libraryByteCount(); });
        const auto theirs = bench::timeProgram(options, {"du", "-sb", documents.string()});
        bench::printComparison("library size of 10,000 files in 200 folders", ours, theirs);
        std::printf("counted %lld bytes of %lld written\n", static_cast<long long>(counted), static_cast<long long>(written));
        std::filesystem::remove_all(home);
        return counted == written ? 0 : 1;
    });
}
