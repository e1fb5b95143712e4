/*
 * Runs the pdfimages and pdfinfo command line tools on a PDF and picks numbers and lines out of
 * their printed text, for tests to compare.
 */
#include "tests/quillo/capture/PDFImageListing.h"

#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quillo::test {

std::vector<ListedImage> listedImages(const std::filesystem::path& pdf)
{
    const auto result = runTool({"pdfimages", "-list", pdf.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::istringstream lines(result.output);
    std::string line;
    std::vector<ListedImage> images;
    int row = 0;
    while (std::getline(lines, line)) {
        if (row++ < 2)
            continue;  // header and rule
        std::istringstream fields(line);
        ListedImage image;
        std::string num, type, color, comp, bpc, interp, object, id;
        // Columns are read by position, and those not needed go into throwaway strings. A row too
        // short to fill them all leaves the stream failed and is dropped below, as are rows of
        // other types such as masks.
        fields >> image.page >> num >> type >> image.width >> image.height >> color >> comp >> bpc >>
            image.encoding >> interp >> object >> id >> image.xPPI >> image.yPPI;
        if (fields && type == "image")
            images.push_back(image);
    }
    return images;
}

namespace {

std::string infoLine(const std::filesystem::path& pdf, const std::string& label)
{
    const auto result = runTool({"pdfinfo", pdf.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(label, 0) == 0)
            return line;
    return {};
}

}  // namespace

int pageCount(const std::filesystem::path& pdf)
{
    // Cuts off the six characters of "Pages:"; stoi skips the padding that follows. Without such a
    // line the count is −1.
    const std::string line = infoLine(pdf, "Pages:");
    return line.empty() ? -1 : std::stoi(line.substr(6));
}

std::string pageSizeLine(const std::filesystem::path& pdf) { return infoLine(pdf, "Page size:"); }

}  // namespace quillo::test
