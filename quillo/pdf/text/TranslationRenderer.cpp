/*
 * Writes the translations of one page's blocks over their source lines or in a band beneath them.
 * draw() turns each block's page fractions into points, chooses ground and ink, paints the boxes,
 * and then passes each text to drawText(), which takes its font size from fit(). Measuring and
 * drawing share styleFor(), so the height that fit() accepts is the height the text is drawn at.
 * Nothing is kept between calls: the blocks, the canvas and the page size come in as arguments.
 */
#include "quillo/pdf/text/TranslationRenderer.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quillo::pdf::TranslationRenderer {

namespace {

// However the sizes came about, fitting gives up after this many tries; a
// finite start size needs at most a dozen.
constexpr int kMaximumMeasurements = 32;

// Whatever affects line breaking or height belongs here, since fit() measures with this style and
// drawText() draws with it. The colour has no part in the height, so fit() passes 0.
graphics::TextStyle styleFor(double size, bool rightToLeft, std::uint32_t color)
{
    graphics::TextStyle style;
    style.font.face = graphics::FontFace::system;
    style.font.size = size;
    style.color = graphics::Color::rgb(color);
    style.alignment = rightToLeft ? graphics::TextAlignment::right : graphics::TextAlignment::left;
    style.baseDirection = rightToLeft ? graphics::WritingDirection::rightToLeft : graphics::WritingDirection::leftToRight;
    style.wraps = true;
    style.lineHeightMultiple = 0.92;
    return style;
}

// The weights add up to 1, so the result runs from 0 for black to 255 for white, and green counts
// most.
double luma(std::uint32_t hex)
{
    return 0.299 * double(hex >> 16 & 0xFF) + 0.587 * double(hex >> 8 & 0xFF) + 0.114 * double(hex & 0xFF);
}

}  // namespace

std::uint32_t legibleInk(std::uint32_t inkHex, std::uint32_t paintedHex)
{
    // Half the grey scale apart at the least; nearer, the sampled ink is a
    // misreading of the line (light print on a dark band read as its
    // darkest pixel, or a band's own colour) and black or white is used,
    // whichever the box shows better.
    constexpr double kLeast = 128;
    const double painted = luma(paintedHex);
    // The teal 0x0D9488 has a luma of about 106. On white it is about 149 away and stays; on black
    // it is only 106 away, so the text turns white.
    if (std::abs(luma(inkHex) - painted) >= kLeast)
        return inkHex & 0xFFFFFF;
    return painted >= 128 ? 0x000000 : 0xFFFFFF;
}

std::string_view rawValue(Layout layout) { return layout == Layout::replace ? "replace" : "bilingual"; }

std::optional<Layout> layoutFromRawValue(std::string_view raw)
{
    if (raw == "replace")
        return Layout::replace;
    if (raw == "bilingual")
        return Layout::bilingual;
    return std::nullopt;
}

std::string_view title(Layout layout) { return layout == Layout::replace ? "Translated" : "Both"; }

graphics::Rect pageBox(const TranslationBlock& block, double width, double height)
{
    const auto& f = block.frame;
    return {f.x * width, f.y * height, f.width * width, f.height * height};
}

// The padding hides strokes that reach past the line's box. A box 20 points high gets a pad of
// 2.4: 2.4 more above and below, but only 1.2 on each side. Below about 8.3 points of height the
// pad stays at 1.
graphics::Rect paintedBox(const graphics::Rect& box)
{
    const double pad = std::max(0.12 * box.height, 1.0);
    return {box.x - pad / 2, box.y - pad, box.width + pad, box.height + 2 * pad};
}

// Snaps a nearly white or nearly black ground to the pure colour, so that the painted box leaves
// no faint tint on the page. All three channels must qualify: 0xF5F6F4 becomes white, while
// 0xF5F6F0 stays as it is.
std::uint32_t snappedBackground(std::uint32_t backgroundHex)
{
    const std::uint32_t r = (backgroundHex >> 16) & 0xFF, g = (backgroundHex >> 8) & 0xFF, b = backgroundHex & 0xFF;
    if (r >= 244 && g >= 244 && b >= 244)
        return 0xFFFFFF;
    if (r < 13 && g < 13 && b < 13)
        return 0x000000;
    return backgroundHex & 0xFFFFFF;
}

Fit fit(std::string_view text, const TranslationBlock& block, bool rightToLeft, const graphics::Canvas& canvas,
        const graphics::Rect& box, double pageWidth, double pageHeight, Room room)
{
    // On a page 595 by 842 points a relative size of 0.02 starts at 11.9 points, with a step of
    // about 0.71 and a floor of about 6.5, which makes eight sizes at most. A size that is not
    // finite starts at 5, so the loop never computes with NaN.
    double s0 = std::min(pageWidth, pageHeight) * block.relativeSize;
    s0 = std::isfinite(s0) ? std::max(s0, 5.0) : 5.0;
    const double minimum = std::max(0.55 * s0, 5.0);
    const double step = 0.06 * s0;
    // A one-line block grows about its middle, a longer one downwards; into
    // the free room around it only, never onto a neighbour.
    const double above = std::max(0.0, room.above), below = std::max(0.0, room.below);
    // drawText() centres a one-line block, so it grows equally both ways and the tighter side
    // counts twice. A box 10 high with 2 free above and 8 below may reach min(16, 14) = 14.
    const double allowed = block.lineCount <= 1 ? std::min(1.6 * box.height, box.height + 2 * std::min(above, below))
                                                : std::min(1.06 * box.height, box.height + below);

    Fit result;
    double s = s0;
    for (;;) {
        const double h = canvas.measureText(text, styleFor(s, rightToLeft, 0), box.width).height;
        ++result.measurements;
        result.size = s;
        result.height = h;
        // The size and height are stored before this test, so when no size fits, the caller still
        // gets the last one tried, and the text may then be taller than allowed.
        if (h <= allowed || result.measurements >= kMaximumMeasurements)
            break;
        const double next = step <= 0.4 ? s - 0.4 : s - step;
        if (next < minimum)
            break;
        s = next;
    }
    return result;
}

void drawText(std::string_view text, const TranslationBlock& block, bool rightToLeft,
              std::optional<std::uint32_t> color, graphics::Canvas& canvas, const graphics::Rect& box,
              double pageWidth, double pageHeight, Room room)
{
    const std::string trimmed = foundation::unicode::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty())
        return;
    const Fit fitted = fit(trimmed, block, rightToLeft, canvas, box, pageWidth, pageHeight, room);
    const auto style = styleFor(fitted.size, rightToLeft, color.value_or(block.colorHex));
    const double h = canvas.measureText(trimmed, style, box.width).height;
    // This has to agree with how fit() shares out the room: centred text spills evenly above and
    // below, text of several lines only downwards.
    const double y = block.lineCount >= 2 ? box.y : box.midY() - h / 2;
    canvas.drawText(trimmed, style, {box.x, y, box.width, std::max(h, box.height)});
}

// Boxes that merely touch at the sides do not count as sharing width. An overlapping neighbour
// gives a negative distance, which fit() treats as no room. The index must be within the span.
Room roomAround(std::span<const graphics::Rect> boxes, std::size_t index)
{
    const graphics::Rect& box = boxes[index];
    Room room{box.minY(), std::numeric_limits<double>::infinity()};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const graphics::Rect& other = boxes[i];
        if (i == index || !(std::min(box.maxX(), other.maxX()) > std::max(box.minX(), other.minX())))
            continue;  // itself, or not above or below it
        if (other.midY() > box.midY())
            room.below = std::min(room.below, other.minY() - box.maxY());
        else
            room.above = std::min(room.above, box.minY() - other.maxY());
    }
    return room;
}

void draw(std::span<const TranslationBlock> blocks, Layout layout, bool rightToLeft, graphics::Canvas& canvas,
          double width, double height)
{
    struct Placed {
        const TranslationBlock* block;
        graphics::Rect target;
        std::uint32_t painted, ink;
    };
    std::vector<Placed> placed;
    for (const auto& block : blocks) {
        if (block.translatedText.empty())
            continue;
        const graphics::Rect box = pageBox(block, width, height);
        // Written as negations so that a NaN width or height is skipped too.
        if (!(box.width > 2) || !(box.height > 2))
            continue;
        graphics::Rect target = box;
        std::optional<std::uint32_t> color;
        if (layout == Layout::bilingual) {
            // A box from 100 to 120 gets its band from 121.2 to 141.2. A band that would reach the
            // page's bottom edge is left out, and with it the translation.
            target.y = box.maxY() + 0.06 * box.height;
            if (!(target.maxY() < height))
                continue;
            color = bilingualColor;
        }
        const std::uint32_t painted = snappedBackground(block.backgroundHex);
        placed.push_back({&block, target, painted, legibleInk(color.value_or(block.colorHex), painted)});
    }
    // Every box is painted before any translation is written, so that no
    // box covers a neighbour's words; and each translation keeps to the room
    // its neighbours leave it.
    std::vector<graphics::Rect> targets;
    for (const auto& p : placed) {
        canvas.save();
        canvas.setFillColor(graphics::Color::rgb(p.painted));
        canvas.fillRect(paintedBox(p.target));
        canvas.restore();
        targets.push_back(p.target);
    }
    // targets and placed run in step, so i names the same block in both. Skipped blocks are in
    // neither and limit nobody's room.
    for (std::size_t i = 0; i < placed.size(); ++i)
        drawText(placed[i].block->translatedText, *placed[i].block, rightToLeft, placed[i].ink, canvas,
                 placed[i].target, width, height, roomAround(targets, i));
}

}  // namespace quillo::pdf::TranslationRenderer
