/*
 * Runs the command line programs pdfinfo, pdftotext, pdfimages, pdftoppm and qpdf on a file and
 * turns their printed output into values the tests can compare. Page lists start from the page
 * count, and a count of -1 from a failed run becomes an empty list instead of an exception. Page
 * numbers are passed to the tools as they are, counted from 1, while returned vectors start at
 * index 0. The listing of a folder and the lookup in an information text run no program.
 */
#include "tests/quillo/pdf/engine/OutsideTools.h"

#include "tests/support/Tools.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace quillo::pdf::test {

namespace {

using quillo::test::runTool;

// The text without the white space and line breaks around it.
constexpr auto& trimmed = foundation::unicode::trimmingWhitespaceAndNewlines;

}  // namespace

// Returns -1 both when pdfinfo fails and when its output has no page line, so a wrong password or
// a broken file cannot be mistaken for a document with no pages.
int toolPageCount(const std::filesystem::path& file, const std::string& password)
{
    const auto result = runTool({"pdfinfo", "-upw", password, file.string()});
    std::smatch match;
    static const std::regex pages(R"(Pages:\s+(\d+))");
    if (result.exitCode != 0 || !std::regex_search(result.output, match, pages))
        return -1;
    return std::stoi(match[1]);
}

std::vector<ToolPage> toolPages(const std::filesystem::path& file)
{
    const int count = toolPageCount(file);
    std::vector<ToolPage> pages(static_cast<std::size_t>(std::max(count, 0)));
    if (count <= 0)
        return pages;
    // With a page range pdfinfo prints numbered lines for size and rotation, which the patterns
    // below need. Page n goes into slot n - 1, and at() throws if the tool names a page beyond the
    // count.
    const auto result = runTool({"pdfinfo", "-f", "1", "-l", std::to_string(count), file.string()});
    static const std::regex size(R"(Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)");
    static const std::regex rot(R"(Page\s+(\d+) rot:\s+(-?\d+))");
    for (auto it = std::sregex_iterator(result.output.begin(), result.output.end(), size); it != std::sregex_iterator(); ++it)
        pages.at(std::stoul((*it)[1]) - 1).size = {std::stod((*it)[2]), std::stod((*it)[3])};
    for (auto it = std::sregex_iterator(result.output.begin(), result.output.end(), rot); it != std::sregex_iterator(); ++it)
        pages.at(std::stoul((*it)[1]) - 1).rotation = std::stoi((*it)[2]);
    return pages;
}

std::string toolPageText(const std::filesystem::path& file, int page, const std::string& password)
{
    const auto n = std::to_string(page);
    return trimmed(runTool({"pdftotext", "-q", "-upw", password, "-f", n, "-l", n, file.string(), "-"}).output);
}

// The raw option keeps the order in which the content stream draws the text, where toolPageText
// lets the tool arrange it for reading.
std::string toolPageTextInDrawingOrder(const std::filesystem::path& file, int page)
{
    const auto n = std::to_string(page);
    return trimmed(runTool({"pdftotext", "-q", "-raw", "-f", n, "-l", n, file.string(), "-"}).output);
}

// Starts one process for each page, so the texts stay separate without having to look for page
// breaks. A failed count skips the loop and gives an empty list.
std::vector<std::string> toolPageTexts(const std::filesystem::path& file, const std::string& password)
{
    std::vector<std::string> texts;
    const int count = toolPageCount(file, password);
    for (int i = 1; i <= count; ++i)
        texts.push_back(toolPageText(file, i, password));
    return texts;
}

std::vector<ToolWord> toolWords(const std::filesystem::path& file, int page)
{
    const auto n = std::to_string(page);
    const auto result = runTool({"pdftotext", "-q", "-bbox", "-f", n, "-l", n, file.string(), "-"});
    // The raw string needs its own delimiter because the pattern contains a closing parenthesis
    // followed by a quote, which would end a plain one.
    static const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<ToolWord> words;
    for (auto it = std::sregex_iterator(result.output.begin(), result.output.end(), word); it != std::sregex_iterator(); ++it) {
        const double x0 = std::stod((*it)[1]), y0 = std::stod((*it)[2]);
        // The tool gives two corners, stored here as origin and size: xMin 20 and xMax 50 become x
        // 20 and width 30. The text stays as in the markup, so an ampersand appears as its entity.
        words.push_back({(*it)[5], {x0, y0, std::stod((*it)[3]) - x0, std::stod((*it)[4]) - y0}});
    }
    return words;
}

std::vector<ToolImage> toolImages(const std::filesystem::path& file)
{
    const auto result = runTool({"pdfimages", "-list", file.string()});
    std::vector<ToolImage> images;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        ToolImage image;
        int num = 0;
        std::string type, bpc, interpolated;
        // The heading and the dashed line fail at the number columns and are skipped here. Columns
        // after the object number are not read.
        if (!(fields >> image.page >> num >> type >> image.width >> image.height >> image.color >> image.components >> bpc
                     >> image.encoding >> interpolated >> image.object))
            continue;
        // Masks are listed as rows of their own with another type, so they do not count as images.
        if (type == "image")
            images.push_back(image);
    }
    return images;
}

// Gives the filter as written, a name with its slash such as /FlateDecode or a whole array in
// brackets. The result is empty when the tool fails or the object has no filter.
std::string toolStreamFilter(const std::filesystem::path& file, int object)
{
    const auto result = runTool({"qpdf", "--show-object=" + std::to_string(object), file.string()});
    static const std::regex filter(R"(/Filter (\[[^\]]*\]|/[A-Za-z0-9]+))");
    std::smatch match;
    if (result.exitCode != 0 || !std::regex_search(result.output, match, filter))
        return {};
    return match[1].str();
}

std::vector<std::uint8_t> toolGreyRender(const std::filesystem::path& file, int dpi)
{
    const auto prefix = file.parent_path() / (file.stem().string() + "-render");
    // Writing a single file keeps the page number out of the name, so the picture is found at the
    // prefix plus ".pgm".
    const auto result = runTool({"pdftoppm", "-r", std::to_string(dpi), "-f", "1", "-l", "1", "-gray", "-singlefile",
                                 file.string(), prefix.string()});
    const auto picture = prefix.string() + ".pgm";
    std::vector<std::uint8_t> grey;
    std::ifstream in(picture, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    if (result.exitCode == 0 && in >> magic >> width >> height >> maximum && magic == "P5" && maximum == 255) {
        // Exactly one white space byte separates the header from the pixels. Skipping more could
        // swallow pixels whose value happens to be that of a space.
        in.get();
        grey.resize(std::size_t(width) * std::size_t(height));
        in.read(reinterpret_cast<char*>(grey.data()), static_cast<std::streamsize>(grey.size()));
        // A short read leaves no half-filled picture: callers get width times height bytes or an
        // empty vector.
        if (!in)
            grey.clear();
    }
    std::filesystem::remove(picture);
    return grey;
}

std::vector<std::string> fileNamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so sorting makes the list comparable. A folder that
    // does not exist gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string toolEncryption(const std::filesystem::path& file, const std::string& password)
{
    return runTool({"qpdf", "--password=" + password, "--show-encryption", file.string()}).output;
}

std::string toolInfoEntry(const std::string& info, const std::string& key)
{
    // The added line break lets the first line match too and keeps a key from matching inside
    // another. It shifts positions by one, hence the - 1 below: for "Title: Doc" the label has 7
    // characters and is found at 0, so the search for the value starts at 6, the space.
    const std::string label = "\n" + key + ":";
    const auto at = ("\n" + info).find(label);
    if (at == std::string::npos)
        return {};
    const std::size_t begin = info.find_first_not_of(' ', at + label.size() - 1);
    return info.substr(begin, info.find('\n', begin) - begin);
}

}  // namespace quillo::pdf::test
