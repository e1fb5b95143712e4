#include "quillo/pdf/engine/PDFEngine.h"

#include "quillo/record/AchievementStore.h"

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace quillo::pdf {

namespace {

// The name rule of workspace files: characters that paths or shells treat
// specially become "-", control characters go, white space is trimmed, at
// most 120 characters (whole UTF-8 sequences) are kept, and nothing at all
// becomes "Document".
std::string cleanedName(std::string_view name)
{
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            continue;
        out += std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos ? '-' : ch;
    }
    const auto first = out.find_first_not_of(" \t");
    const auto last = out.find_last_not_of(" \t");
    out = first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
    std::size_t kept = 0, characters = 0;
    while (kept < out.size() && characters < 120) {
        std::size_t length = 1;
        const auto c = static_cast<unsigned char>(out[kept]);
        if (c >= 0xF0) length = 4;
        else if (c >= 0xE0) length = 3;
        else if (c >= 0xC0) length = 2;
        kept = std::min(out.size(), kept + length);
        ++characters;
    }
    out.resize(kept);
    if (out == "." || out == "..")
        out.clear();
    return out.empty() ? "Document" : out;
}

std::filesystem::path workspaceFolder()
{
    std::filesystem::path root;
    if (const char* home = std::getenv("QUILLO_HOME"); home && *home)
        root = std::filesystem::path(home) / "tmp";
    else
        root = std::filesystem::temp_directory_path() / ("quillo-" + std::to_string(::getuid()));
    return root / "workspace";
}

}  // namespace

std::unique_ptr<PDFEngine> makeSharedPDFEngine()
{
    return std::make_unique<PDFEngine>([](const std::string& name, const std::string& extension) {
        const std::filesystem::path folder = workspaceFolder();
        std::filesystem::create_directories(folder);  // its error passes through
        ::chmod(folder.c_str(), 0700);
        const std::string base = cleanedName(name);
        for (int n = 1;; ++n) {
            const std::string stem = n == 1 ? base : base + " " + std::to_string(n);
            std::filesystem::path candidate = folder / (stem + "." + extension);
            std::error_code error;
            if (!std::filesystem::exists(candidate, error))
                return candidate;
        }
    }, [](const record::RecordEvent& event) { record::AchievementStore::post(event); });
}

}  // namespace quillo::pdf
