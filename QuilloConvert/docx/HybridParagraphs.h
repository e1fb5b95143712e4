#pragma once

#include "QuilloConvert/docx/RunLooks.h"
#include "QuilloConvert/extraction/ExtractedDocument.h"
#include "QuilloConvert/layout/TextGrouping.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Flowing text of the hybrid engine: one paragraph of page lines whose look
// is rebuilt from what extraction measured (size and style samples, line
// colours, background panels, line positions and distances).
namespace quillo::convert::DocxWriter {

// The page's samples and panels a paragraph or table is written with.
struct PageLook {
    std::span<const SizeSpot> sizes;
    std::span<const StyleSpot> styles;
    std::span<const ColourPanel> panels;
    PageGlyphs glyphs = {};  // empty for pages built without glyphs: runs follow the samples alone
};

// Whether a box stands centred on a page `pageWidth` wide: its middle within
// 6 % of the page's, clear of the outer 8 % on both sides, narrower than 70 %.
bool isCentred(const Rect& box, double pageWidth);

// One paragraph of `lines`, their texts joined by single spaces, after
// `spaceBefore` twentieths of a point: right to left when asked and its text
// reads so, shaded by the panel under its first line (white text on a dark
// one), centred or indented from the line positions, at the exact pitch of
// its lines when that lies between 5 and 60 points, sized and styled from
// the samples at its first line. Where the glyphs show them, the stretches
// of other sizes, colours, faces, underlines, strikes and raised or lowered
// baselines are runs of their own, and the paragraph takes the size most of
// its characters carry. Empty when the text is only white space.
std::string proseParagraphXML(std::span<const TextLine> lines, bool detectRTL, std::int64_t spaceBefore,
                              const PageLook& look, double pageWidth);

// What every run of a stretch of text carries unless its glyphs say
// otherwise.
struct RunBase {
    std::string family;                 // run properties of the font family and the text's emphasis
    std::int64_t halfPoints = 0;        // the text's common size
    bool white = false;                 // on a dark panel: every run white
    std::optional<std::string> colour;  // "RRGGBB" of characters without a glyph
    bool rtl = false;
    bool leadingSpace = false;          // a space before the first word
};

// The runs of the words of `lines`, one space between words (and lines):
// one run when every character is shown alike, else one per stretch of
// characters of one emphasis (from the style samples, by word), size,
// colour, underline, strike and baseline (from `looks`, the characters'
// looks, found from the page's glyphs when empty). A space between two
// stretches joins the plainer of them (the later when both are as plain),
// never underlined, struck or raised. Empty without words.
std::string lookRunsXML(std::span<const TextLine> lines, const RunBase& base, const PageLook& look,
                        std::span<const CharLook> looks = {});

// A size from a text height when no sample says better: 2 × 0.84 × height
// half-points, rounded half away from zero, at least 10.
std::int64_t fallbackHalfPoints(double height);

}  // namespace quillo::convert::DocxWriter
