#pragma once

#include "platform/pdf/Document.h"

#include "platform/foundation/ScriptBlocks.h"
#include "platform/foundation/Unicode.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Page;
class TextPage;

// A page's text as the renderer's text layer gives it, gathered into lines in
// reading order. Used by the document's pages and by the extraction's fuzz
// target; nothing here touches the document's objects.
namespace quillo::pdfdoc::textlines {

// A box in the renderer's space (the upright page, origin top-left, in
// points), corners as the text layer gives them.
struct GlyphBox {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct TextPageRelease {
    void operator()(::TextPage* page) const;
};
using TextPagePtr = std::unique_ptr<::TextPage, TextPageRelease>;

// The renderer page's text layer, laid out as for a selection (in physical
// layout, the page upright with its crop box). `stopped`, when given, is
// asked between drawing operations and ends the reading once it says so.
TextPagePtr readTextPage(::Page& page, bool (*stopped)(void*) = nullptr, void* data = nullptr);

// The first code point of a glyph's text (0 for none).
inline char32_t firstCharacter(std::string_view utf8) { return foundation::unicode::firstCodePoint(utf8).value_or(0); }

// One character of a line of a page's text layer with its box in the
// renderer's space.
struct Glyph {
    std::string utf8;
    GlyphBox box{};
    // The right-to-left word of the text layer the glyph belongs to, counted
    // over the page from 1; 0 for a glyph outside any. Such a word's
    // characters come in logical order.
    int word = 0;
};

// A line of the text layer: its characters and their joint box.
struct GlyphLine {
    std::vector<Glyph> glyphs;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::size_t ink = 0;  // characters other than spaces

    std::string text() const
    {
        std::string out;
        for (const auto& g : glyphs)
            out += g.utf8;
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out;
    }

    // Whether the first strong character is Hebrew or Arabic.
    bool isRightToLeft() const
    {
        for (const auto& g : glyphs) {
            const char32_t c = firstCharacter(g.utf8);
            if (isRightToLeftLetter(c))
                return true;
            if (foundation::unicode::isLetter(c))
                return false;
        }
        return false;
    }

    static bool isRightToLeftLetter(char32_t c)
    {
        return foundation::unicode::isInRightToLeftBlocks(c);
    }
};

// The text layer selects glyphs from the area's first corner to its second in
// reading order, so lines read right to left come out empty or cut when swept
// from the top-left corner, and left-to-right ones when swept from the
// top-right. Both sweeps are taken; where their lines overlap the fuller one
// wins. Lines keep the reading order of the first sweep.
std::vector<GlyphLine> pageLines(::TextPage& page, Size shown);

// The lines of the first sweep with those of the second merged in, so that
// every glyph either sweep gives (by its text and box) comes out exactly
// once. A second-sweep line replaces the one first-sweep line it shares
// glyphs with when it holds all of that line's glyphs, none of another's, and
// more ink (or as much, read right to left); a line sharing nothing is added
// in reading order; of any other line only the glyphs neither sweep's kept
// lines hold yet are added, as a line of their own.
std::vector<GlyphLine> mergedSweeps(std::vector<GlyphLine> fromLeft, std::vector<GlyphLine> fromRight);

// The page's characters (lines separated by line breaks, directional marks
// left out) and one box in page space for each user-perceived character that
// is not a line break; `media` and `rotation` (normalised) are the page's.
Page::CharacterLayer characterLayer(::TextPage& page, const Rect& media, int rotation);

}  // namespace quillo::pdfdoc::textlines
