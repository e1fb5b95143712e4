#pragma once

#include "platform/pdf/Document.h"

#include "platform/foundation/ScriptBlocks.h"

#include <poppler.h>

#include <string>
#include <vector>

// A page's text as the renderer's text layer gives it, gathered into lines in
// reading order. Used by the document's pages and by the extraction's fuzz
// target; nothing here touches the document's objects.
namespace quillo::pdfdoc::textlines {

// One character of a line of a page's text layer with its box in the
// renderer's space.
struct Glyph {
    std::string utf8;
    PopplerRectangle box{};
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
            const gunichar c = g_utf8_get_char(g.utf8.c_str());
            if (isRightToLeftLetter(c))
                return true;
            if (g_unichar_isalpha(c))
                return false;
        }
        return false;
    }

    static bool isRightToLeftLetter(gunichar c)
    {
        return foundation::unicode::isInRightToLeftBlocks(c);
    }
};

// Poppler selects glyphs from the area's first corner to its second in
// reading order, so lines read right to left come out empty or cut when swept
// from the top-left corner, and left-to-right ones when swept from the
// top-right. Both sweeps are taken; where their lines overlap the fuller one
// wins. Lines keep the reading order of the first sweep.
std::vector<GlyphLine> pageLines(PopplerPage* page, Size shown);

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
Page::CharacterLayer characterLayer(PopplerPage* page, const Rect& media, int rotation);

}  // namespace quillo::pdfdoc::textlines
