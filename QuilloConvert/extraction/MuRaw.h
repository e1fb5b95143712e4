#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"

#include <optional>
#include <string>
#include <vector>

namespace quillo::pdfdoc {
class Page;
}

// A page's text described as blocks, lines, spans and characters, with its
// filled rectangles, rules and link areas, built from an extracted page.
// Geometry stays in page space (y up); only the JSON text measures y down.
namespace quillo::convert::MuRaw {

struct Char {
    std::string c;
    Point origin;
    Rect bbox;
    bool hidden = false;
    friend bool operator==(const Char&, const Char&) = default;
};

struct Span {
    std::string font;
    double size = 0;
    std::int64_t flags = 0;  // font flags, plus 1 for characters raised above the line
    std::int64_t colour = 0;
    double ascender = 0;
    double descender = 0;
    Point origin;
    std::vector<Char> chars;

    Rect bbox() const;
    std::string text() const;
    friend bool operator==(const Span&, const Span&) = default;
};

struct Line {
    std::vector<Span> spans;

    Rect bbox() const;
    std::string text() const;
    double spanHeight() const;
    friend bool operator==(const Line&, const Line&) = default;
};

struct Block {
    std::vector<Line> lines;
    std::optional<Rect> imageBox;  // present for an image block

    Rect bbox() const;
    friend bool operator==(const Block&, const Block&) = default;
};

struct Shape {
    Rect bbox;
    std::optional<std::int64_t> colour;  // 0 for a rule, absent for a link
    std::optional<std::string> uri;      // links only
    friend bool operator==(const Shape&, const Shape&) = default;
};

struct Page {
    Size size;
    std::vector<Block> blocks;  // text blocks, then image blocks
    std::vector<Shape> shapes;  // filled rectangles, rules, then links
    friend bool operator==(const Page&, const Page&) = default;
};

// The description of a page; the page of the file, when given, adds its links.
Page lines(const ExtractedPage& page, const pdfdoc::Page* pdfPage = nullptr);

// A link area of the page: its rectangle and the absolute text of its URL.
struct LinkArea {
    Rect bounds;
    std::string uri;
};
// The same with the page's link areas given.
Page lines(const ExtractedPage& page, const std::vector<LinkArea>& links);

std::string json(const Page& page);
std::string bboxText(const Rect& rect, double pageHeight);
std::string jsonEscape(std::string_view text);
std::string spanJSON(const Span& span, double pageHeight);
std::string charJSON(const Char& c, double pageHeight);
std::string shapeJSON(const Shape& shape, double pageHeight);

// 1 or -1 for a strong character, the current direction for any other.
int direction(std::string_view character, int current);
// "#order@(x,y)" with the run's origin truncated to integers.
std::string traceLabel(const TextRun& run);

}  // namespace quillo::convert::MuRaw
