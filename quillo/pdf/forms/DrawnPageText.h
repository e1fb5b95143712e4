#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillo::pdfdoc {
class Document;
}

namespace quillo::pdf {

// The text a page's content draws, read from its text operators by the
// converter's drawing reader: each character with the point its box centres
// on. Reading it costs no layout of the page, and the fonts of a document are
// read once for all its pages. A page whose text this cannot read as the
// renderer's text layer does (characters without text, right-to-left
// script) gives nothing, and its caller asks the text layer instead.
class DrawnPageText {
public:
    struct Character {
        std::string text;          // one character's text; " " for a word break
        graphics::Point centre;    // page space
        graphics::Point direction; // of the baseline, a unit vector in page space
        double size = 0;           // of the font, in page space
        double start = 0, end = 0; // along the baseline, from the page's origin
    };

    // The text drawn inside a rectangle of page space, line by line (top
    // first, each read along its baseline), words apart by one space, as
    // Page::TextLayout::text gives it.
    std::string text(const graphics::Rect& pageRect) const;

    std::vector<Character> characters;
};

// Reads the pages of one open document, sharing its fonts between pages; the
// document's content is opened at the first page asked for. For the thread
// that reads the document, while the document stays open and unchanged.
class DrawnTextReader {
public:
    explicit DrawnTextReader(const pdfdoc::Document& document);
    ~DrawnTextReader();
    DrawnTextReader(const DrawnTextReader&) = delete;
    DrawnTextReader& operator=(const DrawnTextReader&) = delete;

    // Absent when the page's text is not one this reader reads (see above).
    std::optional<DrawnPageText> page(int index);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quillo::pdf
