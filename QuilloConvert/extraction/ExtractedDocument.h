#pragma once

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What extraction learns about a PDF, as plain values built once per document
// and only read afterwards. Geometry is the page's default user space:
// points, x right, y up, origin where the file puts it, /Rotate not applied.
// Every array keeps the order its elements were produced in.
namespace quillo::convert {

using graphics::AffineTransform;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

// One user-perceived character of a page's text layer.
struct ExtractedChar {
    std::string value;  // one extended grapheme cluster, UTF-8
    Rect box;
    friend bool operator==(const ExtractedChar&, const ExtractedChar&) = default;
};

// A thin stroke or bar: thickness at most 3.5 points, length at least 8.
struct RuleSegment {
    Rect rect;  // standardised

    bool isHorizontal() const { return rect.width >= rect.height; }
    double length() const { return std::max(rect.width, rect.height); }
    double thickness() const { return std::min(rect.width, rect.height); }
    friend bool operator==(const RuleSegment&, const RuleSegment&) = default;
};

// A large filled rectangle and its colour as 0xRRGGBB.
struct FillShape {
    Rect rect;
    std::int64_t colour = 0;
    friend bool operator==(const FillShape&, const FillShape&) = default;
};

// A filled rectangle whose colour is a visible background.
struct ColourPanel {
    Rect rect;
    std::string hex;  // "RRGGBB"
    friend bool operator==(const ColourPanel&, const ColourPanel&) = default;
};

struct ColourSpot {
    Point point;
    std::string hex;
    friend bool operator==(const ColourSpot&, const ColourSpot&) = default;
};

struct SizeSpot {
    Point point;
    double size = 0;
    friend bool operator==(const SizeSpot&, const SizeSpot&) = default;
};

struct StyleSpot {
    Point point;
    bool bold = false;
    bool italic = false;
    std::optional<std::string> family;
    friend bool operator==(const StyleSpot&, const StyleSpot&) = default;
};

// Font flag bits shared by text runs and glyphs.
namespace fontflags {
inline constexpr std::int64_t italic = 2;
inline constexpr std::int64_t serif = 4;
inline constexpr std::int64_t fixedPitch = 8;
inline constexpr std::int64_t bold = 16;
}  // namespace fontflags

// One text-showing operator (Tj, ', " or TJ) that showed bytes at a
// plausible size.
struct TextRun {
    Point origin;
    double size = 0;
    std::string font;
    double ascender = 1.0;
    double descender = -0.3;
    std::int64_t colour = 0;
    std::int64_t flags = 0;
    std::int64_t glyphs = 0;  // bytes of the string operands
    std::int64_t renderMode = 0;
    std::int64_t order = 0;   // position in the page's runs
    bool newObject = false;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The font and paint glyphs were shown with; the glyphs of one showing
// operator, and of the shows after it that changed none of these, share one.
struct GlyphStyle {
    std::string font;
    double ascender = 1.0;
    double descender = -0.3;
    std::int64_t colour = 0;
    std::int64_t flags = 0;
    std::int64_t renderMode = 0;
    friend bool operator==(const GlyphStyle&, const GlyphStyle&) = default;
};

// One character code shown while a font was set.
struct ExtractedGlyph {
    std::optional<std::string> text;
    std::int64_t code = 0;
    Point origin;
    Point end;
    double size = 0;
    std::int64_t order = 0;   // text-showing operators that ran before this glyph's
    std::uint32_t style = 0;  // its entry of the page's glyph styles
    bool hidden = false;
    bool white = false;
    bool newObject = false;
    friend bool operator==(const ExtractedGlyph&, const ExtractedGlyph&) = default;
};

// Where a page's text comes from.
enum class TextSource { embedded, recognised, suspect, none };

std::string_view rawValue(TextSource source);
std::optional<TextSource> textSourceFromRaw(std::string_view raw);

struct ExtractedPage {
    std::int64_t index = 0;
    Size size;
    std::vector<ExtractedChar> chars;
    std::vector<RuleSegment> rules;
    std::vector<Rect> images;
    std::vector<ColourSpot> colourSpots;
    std::vector<ColourPanel> colourPanels;
    std::vector<SizeSpot> sizeSpots;
    std::vector<StyleSpot> styleSpots;
    std::vector<TextRun> textRuns;
    std::vector<FillShape> fillShapes;
    std::vector<ExtractedGlyph> glyphs;
    std::vector<GlyphStyle> glyphStyles;
    TextSource source = TextSource::none;

    ExtractedPage() = default;
    ExtractedPage(std::int64_t index, Size size, std::vector<ExtractedChar> chars, std::vector<RuleSegment> rules,
                  std::vector<Rect> images, std::vector<ColourSpot> colourSpots, std::vector<ColourPanel> colourPanels,
                  std::vector<SizeSpot> sizeSpots, std::vector<StyleSpot> styleSpots, std::vector<TextRun> textRuns,
                  std::vector<FillShape> fillShapes, std::vector<ExtractedGlyph> glyphs,
                  std::vector<GlyphStyle> glyphStyles, TextSource source);
    // A page whose style samples, runs, shapes and glyphs are empty.
    ExtractedPage(std::int64_t index, Size size, std::vector<ExtractedChar> chars, std::vector<RuleSegment> rules,
                  std::vector<Rect> images, TextSource source);

    // The style of one of the page's glyphs; the default style for an index
    // the page does not have.
    const GlyphStyle& styleOf(const ExtractedGlyph& glyph) const;

    friend bool operator==(const ExtractedPage&, const ExtractedPage&) = default;
};

struct DocumentProfile;

struct ExtractedDocument {
    std::vector<ExtractedPage> pages;  // pages that could be read; indices may have gaps
    std::filesystem::path url;         // the file the pages were read from
    // When the source has turned or cropped pages, `url` is an upright copy
    // of it (see PDFExtractor::extract); the copy is removed when the last
    // document holding it goes.
    std::shared_ptr<const std::filesystem::path> uprightCopy;

    // The census of the document.
    DocumentProfile profile() const;
    friend bool operator==(const ExtractedDocument&, const ExtractedDocument&) = default;
};

// How far long work over a document's pages has come: `done` of `total`
// pages, reported after each page in page order, one report at a time, on
// whichever thread of the work finished it.
using PageProgress = std::function<void(int done, int total)>;

// How many jobs of the shared pool work on a conversion's `pages` pages
// besides its caller: one per further core, at most 3. Each holds a document
// and a recogniser of its own (60 to 75 MiB), so more would buy a long
// document little time for much memory.
unsigned pageHelpers(std::size_t pages);

// A fill colour component pair as the model stores colours: each of red,
// green and blue times 255, truncated toward zero and clamped to a byte.
std::int64_t colourValue(double red, double green, double blue);
std::string colourHex(double red, double green, double blue);
// "RRGGBB" read as a hexadecimal integer (a leading sign allowed); absent
// for text that does not read or does not fit 64 bits.
std::optional<std::int64_t> hexColourValue(std::string_view hex);
// 0.299 red + 0.587 green + 0.114 blue of 0xRRGGBB, 0 to 255: the low byte
// of each channel counts.
double luminance(std::int64_t rgb);

// A real read from a file as an integer: truncated toward zero and clamped to
// the range of a 64-bit integer; 0 for a value that is not a number.
std::int64_t clampedInteger(double value);

}  // namespace quillo::convert
