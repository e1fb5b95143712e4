#pragma once

// What the outside PDF tools (pdfinfo, pdftotext, pdfimages, qpdf) say about
// a written file, parsed for the engine-operation tests.

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillo::pdf::test {

// The tools read an encrypted file with its user password.

// pdfinfo's page count; -1 when it cannot read the file.
int toolPageCount(const std::filesystem::path& file, const std::string& password = {});

struct ToolPage {
    graphics::Size size;  // as pdfinfo reports it: the media box, not turned
    int rotation = 0;
};
// pdfinfo's size and rotation of every page.
std::vector<ToolPage> toolPages(const std::filesystem::path& file);

// pdftotext of one page (1-based), white space at both ends trimmed.
std::string toolPageText(const std::filesystem::path& file, int page, const std::string& password = {});
// pdftotext -raw of one page: the text in the order the page draws it. Text
// set at a slant (a watermark at -30 degrees) reads whole only so; the
// layout above breaks it into a line per letter.
std::string toolPageTextInDrawingOrder(const std::filesystem::path& file, int page);
// Every page's text, in order.
std::vector<std::string> toolPageTexts(const std::filesystem::path& file, const std::string& password = {});

struct ToolWord {
    std::string text;
    graphics::Rect box;  // points, origin top-left of the displayed page
};
// pdftotext -bbox of one page (1-based).
std::vector<ToolWord> toolWords(const std::filesystem::path& file, int page);

struct ToolImage {
    int page = 0;
    int width = 0;
    int height = 0;
    std::string encoding;  // "jpeg", "image", ...
    std::string color;     // "gray", "rgb", "icc", ...
    int components = 0;
    int object = 0;  // its stream's object number
};
// pdfimages -list, soft masks left out.
std::vector<ToolImage> toolImages(const std::filesystem::path& file);

// qpdf's /Filter of the stream `object` ("/DCTDecode", "[ /FlateDecode
// /DCTDecode ]", ...); empty when it has none or cannot be read.
std::string toolStreamFilter(const std::filesystem::path& file, int object);

// pdftoppm's picture of the first page at `dpi`, as grey levels row by row
// (its file is written beside `file` and removed); empty when it fails.
std::vector<std::uint8_t> toolGreyRender(const std::filesystem::path& file, int dpi);

// The names of the files in a folder, sorted; none when it does not exist.
std::vector<std::string> fileNamesIn(const std::filesystem::path& folder);

// pdfinfo's line for `key` ("Title", ...) in its output `info`, without its
// label; empty when absent.
std::string toolInfoEntry(const std::string& info, const std::string& key);

// qpdf --show-encryption with a password.
std::string toolEncryption(const std::filesystem::path& file, const std::string& password);

}  // namespace quillo::pdf::test
