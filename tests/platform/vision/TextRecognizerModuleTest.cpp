#include "platform/vision/TextRecognizerModule.h"

#include "platform/vision/RectangleDetection.h"
#include "platform/vision/TextRecognition.h"
#include "tests/platform/vision/fixtures/TextImages.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace quillo::vision {
namespace {

namespace fs = std::filesystem;

// The module the build made: the one default place of this program that holds a file.
fs::path builtModule()
{
    for (const auto& candidate : TextRecognizerModule::defaultCandidates())
        if (fs::is_regular_file(candidate))
            return candidate;
    return {};
}

// A shared library of the system that has no recogniser in it.
fs::path someOtherLibrary()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&std::terminate), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

std::string englishDataFolder()
{
    std::vector<fs::path> folders{"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata"};
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix)
        folders.insert(folders.begin(), prefix);
    for (const auto& folder : folders)
        if (fs::is_regular_file(folder / "eng.traineddata"))
            return folder.string();
    return {};
}

std::string mapsOfThisProcess()
{
    std::ifstream maps("/proc/self/maps");
    return {std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
}

TEST(TextRecognizerModule, LoadsTheFirstCandidateThatOffersARecognizer)
{
    test::TestHome home;
    const fs::path notALibrary = home.path() / "libquillo_text_recognizer.so";
    std::ofstream(notALibrary) << "not a shared object\n";
    const fs::path module = builtModule();
    ASSERT_FALSE(module.empty()) << "the build puts the module in one of the default places";
    const fs::path other = someOtherLibrary();
    ASSERT_FALSE(other.empty());
    const fs::path missing = home.path() / "missing" / "libquillo_text_recognizer.so";

    struct Case {
        const char* name;
        std::vector<fs::path> candidates;
        bool present;  // some candidate is a file
        fs::path loaded;  // empty: none loads
    };
    const Case cases[] = {
        {"no candidates", {}, false, {}},
        {"a file that is not there", {missing}, false, {}},
        {"a file that is no library", {notALibrary}, true, {}},
        {"a library without the entry point", {other}, true, {}},
        {"the module after a missing file and a non-library", {missing, notALibrary, other, module}, true, module},
        {"the module first, before a file that would not load", {module, notALibrary}, true, module},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextRecognizerModule candidate(c.candidates);
        EXPECT_EQ(candidate.isPresent(), c.present);
        EXPECT_TRUE(candidate.loadedFrom().empty()) << "nothing loads before the first use";
        if (c.loaded.empty()) {
            try {
                candidate.recognizer();
                ADD_FAILURE() << "a recogniser was found";
            } catch (const VisionError& error) {
                EXPECT_STREQ(error.what(), "Text recognition is not available.");
            }
            // A second ask gives the same answer without trying again.
            EXPECT_THROW(candidate.recognizer(), VisionError);
            EXPECT_TRUE(candidate.loadedFrom().empty());
        } else {
            const recognizer::Recognizer& first = candidate.recognizer();
            EXPECT_EQ(candidate.loadedFrom(), c.loaded);
            EXPECT_EQ(&candidate.recognizer(), &first);
        }
    }
}

TEST(TextRecognizerModule, ReadsAPictureThroughThePlainInterface)
{
    const auto image = test::vision::textImage(520, 90, {{"Invoice total", {20, 15}}}, test::vision::kLatinFamily, 40);
    std::vector<unsigned char> grey(image.pixels.size());
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<unsigned char>(image.pixels[i] & 0xFF);  // black text on white: any channel is grey
    const recognizer::Picture picture{grey.data(), image.width, image.height, 0};
    TextRecognizerModule module({builtModule()});
    const recognizer::Recognizer& recognizer = module.recognizer();
    std::vector<recognizer::Line> lines{recognizer::Line{"left over", 1, {}, {}}};
    const std::string dataFolder = englishDataFolder();
    ASSERT_FALSE(dataFolder.empty()) << "setup installs the English data";

    struct Case {
        const char* name;
        recognizer::Setup setup;
        recognizer::Outcome want;
    };
    const Case cases[] = {
        {"English", {dataFolder, "eng", true}, recognizer::Outcome::recognised},
        {"a language without data", {dataFolder, "qqq", true}, recognizer::Outcome::languagesNotLoaded},
        {"a folder without data", {(fs::path(dataFolder) / "missing").string(), "eng", true},
         recognizer::Outcome::languagesNotLoaded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recognizer.recognize(c.setup, picture, lines), c.want);
        if (c.want != recognizer::Outcome::recognised) {
            EXPECT_TRUE(lines.empty()) << "a failed read leaves no lines behind";
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, "Invoice total");
        ASSERT_EQ(lines[0].words.size(), 2u);
        EXPECT_EQ(lines[0].words[1].text, "total");
        // Pixel boxes of the picture: the line starts near where it was drawn
        // and holds its words.
        EXPECT_NEAR(lines[0].box.left, 20, 8);
        EXPECT_LT(lines[0].box.right, image.width);
        EXPECT_LE(lines[0].box.left, lines[0].words[0].box.left);
        EXPECT_GE(lines[0].box.right, lines[0].words[1].box.right);
        EXPECT_GT(lines[0].confidence, 50.0f);
    }
}

// The point of the module: a program that links recognition maps Tesseract
// only once it reads text.
TEST(TextRecognizerModule, TheProgramMapsTheRecognizerOnlyWhenItReads)
{
    const auto linked = test::runTool({"ldd", fs::read_symlink("/proc/self/exe").string()});
    ASSERT_EQ(linked.exitCode, 0) << linked.output;
    for (const char* library : {"libtesseract", "liblept", "libarchive"})
        EXPECT_EQ(linked.output.find(library), std::string::npos) << library << " is linked:\n" << linked.output;

    // The module itself offers no code but its entry point (the linker's
    // own section markers aside).
    const auto exported = test::runTool({"nm", "-D", "--defined-only", builtModule().string()});
    ASSERT_EQ(exported.exitCode, 0) << exported.output;
    std::istringstream symbols(exported.output);
    std::vector<std::string> names;
    for (std::string address, type, name; symbols >> address >> type >> name;)
        if (type == "T" || type == "W" || type == "i")
            names.push_back(name);
    EXPECT_EQ(names, std::vector<std::string>{recognizer::kEntryPoint}) << exported.output;

    // Another test of this program may have loaded the module already; until
    // one has, nothing of the recogniser is mapped.
    const std::string before = mapsOfThisProcess();
    if (before.find(builtModule().filename().string()) == std::string::npos) {
        EXPECT_EQ(before.find("libtesseract"), std::string::npos);
    }
    TextRecognitionRequest request;
    request.recognitionLanguages = {"en-US"};
    const auto lines = request.perform(
        test::vision::textImage(520, 90, {{"Invoice total", {20, 15}}}, test::vision::kLatinFamily, 40));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].string, "Invoice total");
    EXPECT_EQ(TextRecognizerModule::shared().loadedFrom(), builtModule());
    const std::string maps = mapsOfThisProcess();
    EXPECT_NE(maps.find(builtModule().filename().string()), std::string::npos);
    EXPECT_NE(maps.find("libtesseract"), std::string::npos);
}

}  // namespace
}  // namespace quillo::vision
