#pragma once

#include "platform/graphics/Canvas.h"
#include "quillo/pdf/text/TranslationBlock.h"

#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillo::pdf {

// Draws the translations of a page's blocks onto a canvas that already holds
// the page: `replace` paints over each paragraph with its background and
// writes the translation there; `bilingual` keeps the source and writes the
// translation in teal in a band of the same size just below it. The canvas's
// origin is the page's top-left corner, one unit a page point.
namespace TranslationRenderer {

enum class Layout { replace, bilingual };
inline constexpr Layout allLayouts[] = {Layout::replace, Layout::bilingual};

std::string_view rawValue(Layout layout);  // "replace", "bilingual"
std::optional<Layout> layoutFromRawValue(std::string_view raw);
std::string_view title(Layout layout);     // "Translated", "Both"

inline constexpr std::uint32_t bilingualColor = 0x0D9488;

void draw(std::span<const TranslationBlock> blocks, Layout layout, bool rightToLeft, graphics::Canvas& canvas,
          double width, double height);

// The free space, in page points, between a box and the nearest of the
// page's other boxes above and below it that share some of its width.
struct Room {
    double above = std::numeric_limits<double>::infinity();
    double below = std::numeric_limits<double>::infinity();
};
// The room the other boxes of a page leave around boxes[index]; above it,
// the page's top edge bounds it too.
Room roomAround(std::span<const graphics::Rect> boxes, std::size_t index);

// Fits one text into `box` by shrinking its font step by step from the
// block's own size, and draws it; a one-line block is centred vertically.
// The text grows past its box only into `room`.
void drawText(std::string_view text, const TranslationBlock& block, bool rightToLeft,
              std::optional<std::uint32_t> color, graphics::Canvas& canvas, const graphics::Rect& box,
              double pageWidth, double pageHeight, Room room = {});

// What draw() is built of, for the tests and the previews.
graphics::Rect pageBox(const TranslationBlock& block, double width, double height);
graphics::Rect paintedBox(const graphics::Rect& box);
std::uint32_t snappedBackground(std::uint32_t backgroundHex);
// The ink a translation is drawn in over a box painted `paintedHex`: the
// sampled ink where it stands out from the box, else black or white.
std::uint32_t legibleInk(std::uint32_t inkHex, std::uint32_t paintedHex);

// The font size drawText() settles on and the text's height at it.
struct Fit {
    double size = 0;
    double height = 0;
    int measurements = 0;
};
Fit fit(std::string_view text, const TranslationBlock& block, bool rightToLeft, const graphics::Canvas& canvas,
        const graphics::Rect& box, double pageWidth, double pageHeight, Room room = {});

}  // namespace TranslationRenderer

}  // namespace quillo::pdf
