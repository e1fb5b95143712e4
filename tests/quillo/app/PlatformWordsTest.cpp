// The app's texts name what this platform has: the vault opens with the
// owner's login password, so no text, key or comment names a phone's face or
// fingerprint unlock or a device passcode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quillo::app {
namespace {

std::string lowered(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST(PlatformWordsTest, NoSourceNamesAPhoneUnlock)
{
    const char* source = std::getenv("QUILLO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::vector<std::string> words{"face id", "faceid", "touch id", "touchid", "passcode"};
    const std::vector<std::string> extensions{".qml", ".cpp", ".h", ".desktop", ".json"};
    std::ostringstream found;
    int scanned = 0;
    for (const char* tree : {"quillo", "platform"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(source) / tree)) {
            if (std::ranges::find(extensions, entry.path().extension().string()) == extensions.end())
                continue;
            ++scanned;
            std::ifstream file(entry.path());
            int number = 0;
            for (std::string line; std::getline(file, line);) {
                ++number;
                const std::string text = lowered(line);
                for (const auto& word : words) {
                    if (text.find(word) != std::string::npos)
                        found << "\n  " << std::filesystem::relative(entry.path(), source).string() << ':' << number
                              << " \"" << word << '"';
                }
            }
        }
    }
    ASSERT_GT(scanned, 100) << "the scan of " << source << " found almost no sources";
    EXPECT_EQ(found.str(), "");
}

}  // namespace
}  // namespace quillo::app
