/*
 * Holds the conversions behind the extracted values: text sources to and from names, colour
 * components to packed integers and hex text, hex text back to integers, and reals to integers
 * without overflow. The two colour writers share component(), which rests on clampedInteger(), so
 * they agree on each channel. The rest builds pages and looks up the style of a glyph.
 */
#include "QuilloConvert/extraction/ExtractedDocument.h"

#include "platform/concurrency/ParallelFor.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace quillo::convert {

std::string_view rawValue(TextSource source)
{
    switch (source) {
    case TextSource::embedded:
        return "embedded";
    case TextSource::recognised:
        return "recognised";
    case TextSource::suspect:
        return "suspect";
    case TextSource::none:
        return "none";
    }
    return "none";
}

// Searches through rawValue(), so both directions use the same names; the match is exact.
std::optional<TextSource> textSourceFromRaw(std::string_view raw)
{
    for (TextSource s : {TextSource::embedded, TextSource::recognised, TextSource::suspect, TextSource::none})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

// The vectors are taken by value and moved into place, so a caller that moves its own in pays for
// no copy.
ExtractedPage::ExtractedPage(std::int64_t index_, Size size_, std::vector<ExtractedChar> chars_,
                             std::vector<RuleSegment> rules_, std::vector<Rect> images_,
                             std::vector<ColourSpot> colourSpots_, std::vector<ColourPanel> colourPanels_,
                             std::vector<SizeSpot> sizeSpots_, std::vector<StyleSpot> styleSpots_,
                             std::vector<TextRun> textRuns_, std::vector<FillShape> fillShapes_,
                             std::vector<ExtractedGlyph> glyphs_, std::vector<GlyphStyle> glyphStyles_,
                             TextSource source_)
    : index(index_), size(size_), chars(std::move(chars_)), rules(std::move(rules_)), images(std::move(images_)),
      colourSpots(std::move(colourSpots_)), colourPanels(std::move(colourPanels_)), sizeSpots(std::move(sizeSpots_)),
      styleSpots(std::move(styleSpots_)), textRuns(std::move(textRuns_)), fillShapes(std::move(fillShapes_)),
      glyphs(std::move(glyphs_)), glyphStyles(std::move(glyphStyles_)), source(source_)
{
}

ExtractedPage::ExtractedPage(std::int64_t index_, Size size_, std::vector<ExtractedChar> chars_,
                             std::vector<RuleSegment> rules_, std::vector<Rect> images_, TextSource source_)
    : index(index_), size(size_), chars(std::move(chars_)), rules(std::move(rules_)), images(std::move(images_)),
      source(source_)
{
}

const GlyphStyle& ExtractedPage::styleOf(const ExtractedGlyph& glyph) const
{
    // Static, so a reference to it outlives the call. The other result refers into the page and
    // holds until glyphStyles changes.
    static const GlyphStyle fallback;
    return glyph.style < glyphStyles.size() ? glyphStyles[glyph.style] : fallback;
}

std::int64_t clampedInteger(double value)
{
    if (std::isnan(value))
        return 0;
    // Casting a double outside the 64-bit range is undefined, so both ends are cut off before the
    // cast; NaN is caught earlier because it fails both comparisons.
    constexpr double limit = 9.2233720368547748e18;  // the largest double below 2^63
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

namespace {

// 0.5 gives 127.5 and so 127; -0.2 gives 0 and 1.3 gives 255.
std::int64_t component(double c)
{
    return std::clamp<std::int64_t>(clampedInteger(c * 255), 0, 255);
}

}  // namespace

// Red 1, green 0.5 and blue 0 give 0xFF7F00.
std::int64_t colourValue(double red, double green, double blue)
{
    return (component(red) << 16) | (component(green) << 8) | component(blue);
}

std::string colourHex(double red, double green, double blue)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X", static_cast<unsigned>(component(red)),
                  static_cast<unsigned>(component(green)), static_cast<unsigned>(component(blue)));
    return text;
}

std::optional<std::int64_t> hexColourValue(std::string_view hex)
{
    bool negative = false;
    // from_chars takes no sign for an unsigned number, so the sign is read here; a second one
    // makes the text unreadable.
    if (!hex.empty() && (hex.front() == '+' || hex.front() == '-')) {
        negative = hex.front() == '-';
        hex.remove_prefix(1);
    }
    if (hex.empty())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), magnitude, 16);
    // The text must be used up: "0xFF" reads as 0, stops at the x and is refused.
    if (error != std::errc() || end != hex.data() + hex.size())
        return std::nullopt;
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
    // The negative range reaches one further than the positive.
    if (magnitude > kMax + (negative ? 1 : 0))
        return std::nullopt;
    // A magnitude of 2^63 has no positive signed counterpart to negate, so it is returned as the
    // minimum directly.
    if (negative)
        return magnitude == kMax + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

double luminance(std::int64_t rgb)
{
    // Arithmetic shifts, as on the signed value.
    const auto red = (rgb >> 16) & 255, green = (rgb >> 8) & 255, blue = rgb & 255;
    // 0xFF7F00 gives 76.245 + 74.549 + 0, about 150.8.
    return 0.299 * static_cast<double>(red) + 0.587 * static_cast<double>(green) + 0.114 * static_cast<double>(blue);
}

unsigned pageHelpers(std::size_t pages) { return concurrency::parallelHelpers(pages, 3); }

}  // namespace quillo::convert
