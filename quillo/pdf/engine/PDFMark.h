#pragma once

#include "platform/graphics/Canvas.h"
#include "quillo/pdf/engine/NormalizedRect.h"

#include <cstdint>
#include <string>
#include <variant>

namespace quillo::pdf {

// One markup annotation to add to a document: a note with text, a highlight,
// an underline, a strike-through or a box, at a rectangle of a page, in a
// colour.
struct PDFMark {
    struct Note {
        std::string text;
        friend bool operator==(const Note&, const Note&) = default;
    };
    struct Highlight {
        friend bool operator==(const Highlight&, const Highlight&) = default;
    };
    struct Underline {
        friend bool operator==(const Underline&, const Underline&) = default;
    };
    struct Strikeout {
        friend bool operator==(const Strikeout&, const Strikeout&) = default;
    };
    struct Box {
        friend bool operator==(const Box&, const Box&) = default;
    };
    using Kind = std::variant<Note, Highlight, Underline, Strikeout, Box>;

    std::int64_t pageIndex = 0;
    NormalizedRect frame;  // fractions of the displayed page, origin top-left
    Kind kind = Highlight {};
    graphics::Color color;

    friend bool operator==(const PDFMark&, const PDFMark&) = default;
};

}  // namespace quillo::pdf
