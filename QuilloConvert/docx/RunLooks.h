#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"
#include "QuilloConvert/layout/TextGrouping.h"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

// How each character of a line was shown, read from the glyph it was drawn
// with (font size, fill colour, baseline) and the thin rules drawn through
// or under it, so that a paragraph's runs follow the page's own formatting.
namespace quillo::convert::DocxWriter {

// What the page drew glyphs and rules with.
struct PageGlyphs {
    std::span<const ExtractedGlyph> glyphs;
    std::span<const GlyphStyle> styles;
    std::span<const RuleSegment> rules;
};

enum class Baseline { normal, superscript, subscript };

struct CharLook {
    std::optional<double> size;         // the glyph's size in points; absent without a glyph
    std::optional<std::string> colour;  // "RRGGBB" of a glyph not drawn black
    Baseline baseline = Baseline::normal;
    bool underline = false;
    bool strike = false;
    friend bool operator==(const CharLook&, const CharLook&) = default;
};

// One look per character of `lines`, words in order and characters in word
// order. The glyph of a character is the visible one whose origin lies in
// its box (or a fifth of its height below) nearest its left edge, of those
// showing the character's text. A glyph
// markedly smaller than the line's common size whose baseline stands above
// or below the common baseline is a superscript or a subscript. A horizontal
// rule under the glyph's baseline (down to a third of its size) underlines
// it; one between a fifth and a half of its size above strikes it through;
// a rule that reaches more than two sizes past the line's ends is a border
// and neither. A character without a glyph of its own (one of a ligature)
// looks as the nearest character of its word that has one, the earlier of
// two as near.
std::vector<CharLook> charLooks(std::span<const TextLine> lines, const PageGlyphs& page);

// The names of the fonts of the glyphs that show the line's characters
// (found as for their looks); empty when no glyph shows one.
std::set<std::string> lineFonts(const TextLine& line, const PageGlyphs& page);

// The size most characters of the looks carry, as half-points rounded half
// away from zero (the larger of sizes as common); superscripts and
// subscripts do not count. Absent when no look has a size.
std::optional<std::int64_t> commonHalfPoints(std::span<const CharLook> looks);

}  // namespace quillo::convert::DocxWriter
