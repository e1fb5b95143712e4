#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillo::test {

struct ListedImage {
    int page = 0;
    int width = 0;
    int height = 0;
    std::string encoding;
    double xPPI = 0;
    double yPPI = 0;
};

// pdfimages -list: page, pixel size, encoding and the resolution each image is drawn at.
std::vector<ListedImage> listedImages(const std::filesystem::path& pdf);

// pdfinfo's "Pages:" and "Page size:" lines, e.g. "Page size:       595 x 842 pts (A4)".
int pageCount(const std::filesystem::path& pdf);
std::string pageSizeLine(const std::filesystem::path& pdf);

}  // namespace quillo::test
