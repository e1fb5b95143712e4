#include "platform/pdf/TextLines.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace quillo::pdfdoc::textlines {
namespace {

// A line of one-byte glyphs set from `x` at `advance` points a glyph (right
// to left when negative), its boxes `height` points tall from `top`.
GlyphLine setLine(const std::string& text, double x, double top, double height = 12, double advance = 6)
{
    GlyphLine line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const double a = x + static_cast<double>(i) * advance, b = a + advance;
        Glyph g{std::string(1, text[i]), GlyphBox{std::min(a, b), top, std::max(a, b), top + height}};
        line.glyphs.push_back(g);
        if (text[i] == ' ')
            continue;
        if (line.ink++ == 0)
            line.x1 = g.box.x1, line.y1 = g.box.y1, line.x2 = g.box.x2, line.y2 = g.box.y2;
        line.x1 = std::min(line.x1, g.box.x1), line.x2 = std::max(line.x2, g.box.x2);
    }
    return line;
}

// The same glyphs as `line` from `first` to `last` (inclusive), as a second
// sweep gives a piece of a line.
GlyphLine pieceOf(const GlyphLine& line, std::size_t first, std::size_t last)
{
    GlyphLine piece;
    for (std::size_t i = first; i <= last; ++i) {
        const Glyph& g = line.glyphs[i];
        piece.glyphs.push_back(g);
        if (g.utf8 == " ")
            continue;
        if (piece.ink++ == 0)
            piece.x1 = g.box.x1, piece.y1 = g.box.y1, piece.x2 = g.box.x2, piece.y2 = g.box.y2;
        piece.x1 = std::min(piece.x1, g.box.x1), piece.x2 = std::max(piece.x2, g.box.x2);
    }
    return piece;
}

GlyphLine joined(const GlyphLine& a, const GlyphLine& b)
{
    GlyphLine row = a;
    row.glyphs.push_back(Glyph{" ", GlyphBox{a.x2, a.y1, b.x1, a.y2}});
    for (const auto& g : b.glyphs)
        row.glyphs.push_back(g);
    row.ink += b.ink;
    row.x1 = std::min(a.x1, b.x1), row.x2 = std::max(a.x2, b.x2);
    row.y1 = std::min(a.y1, b.y1), row.y2 = std::max(a.y2, b.y2);
    return row;
}

using Inked = std::map<std::tuple<std::string, double, double>, int>;

// Every glyph other than a space, by text and position, with its count.
Inked inkOf(const std::vector<GlyphLine>& lines)
{
    Inked out;
    for (const auto& line : lines)
        for (const auto& g : line.glyphs)
            if (g.utf8 != " ")
                ++out[{g.utf8, g.box.x1, g.box.y1}];
    return out;
}

// The glyphs either sweep gives, each as often as the sweep that gives it
// most often.
Inked unionOf(const std::vector<GlyphLine>& a, const std::vector<GlyphLine>& b)
{
    Inked out = inkOf(a);
    for (const auto& [key, n] : inkOf(b))
        out[key] = std::max(out[key], n);
    return out;
}

std::vector<std::string> textsOf(const std::vector<GlyphLine>& lines)
{
    std::vector<std::string> out;
    for (const auto& line : lines)
        out.push_back(line.text());
    return out;
}

struct SweepCase {
    const char* name;
    std::vector<GlyphLine> fromLeft;
    std::vector<GlyphLine> fromRight;
    std::vector<std::string> lines;  // the merged lines' texts, top down
};

TEST(TextLinesTest, MergedSweepsGiveEveryGlyphOnce)
{
    // Two columns, and lines whose boxes reach into the next line's, as tall
    // glyph boxes of a tightly set paragraph do.
    const GlyphLine shortLine = setLine("church.", 50, 100);
    const GlyphLine below = setLine("The library extends its hours", 50, 108);
    const GlyphLine left = setLine("Lamps along the", 50, 200);
    const GlyphLine right = setLine("at the front desk", 320, 200);
    const GlyphLine cut = setLine("abc", 50, 300);
    const GlyphLine whole = setLine("abc def", 50, 300);
    const GlyphLine alone = setLine("footnote", 50, 400);
    // A full page, read alike by both sweeps but for its last line, which
    // the second gives cut.
    std::vector<GlyphLine> page, pageAgain;
    std::vector<std::string> pageTexts;
    for (int row = 0; row < 60; ++row) {
        const std::string text = "Line " + std::to_string(row) + " of the quarterly figures";
        page.push_back(setLine(text, 50, 40 + row * 12));
        pageTexts.push_back(text);
    }
    pageAgain = page;
    pageAgain.back() = pieceOf(page.back(), 0, 4);
    std::vector<SweepCase> cases{
        {"a neighbour's fuller line leaves the line it overlaps", {shortLine, below}, {below},
         {"church.", "The library extends its hours"}},
        {"a row across both columns joins neither column's line", {left, right}, {joined(left, right)},
         {"Lamps along the", "at the front desk"}},
        {"a fuller reading of the same line replaces it", {cut}, {whole}, {"abc def"}},
        {"a line only the second sweep gives is added in reading order", {shortLine, cut}, {alone, left},
         {"church.", "Lamps along the", "abc", "footnote"}},
        {"of a line sharing some glyphs only the new ones are added", {left, pieceOf(whole, 0, 2)},
         {pieceOf(whole, 2, 6)}, {"Lamps along the", "abc", "def"}},
        {"a shorter piece of a line adds nothing", {whole}, {pieceOf(whole, 4, 6)}, {"abc def"}},
        {"a page both sweeps read alike stays as the first read it", page, pageAgain, pageTexts},
        {"a line the first sweep gives twice stays twice, and a fuller reading adds only its new glyphs",
         {cut, pieceOf(whole, 0, 2)}, {whole}, {"abc", "abc", "def"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto merged = mergedSweeps(c.fromLeft, c.fromRight);
        EXPECT_EQ(inkOf(merged), unionOf(c.fromLeft, c.fromRight));
        EXPECT_EQ(textsOf(merged), c.lines);
    }
}

}  // namespace
}  // namespace quillo::pdfdoc::textlines
