#include "quillo/pdf/text/TranslationRenderer.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cmath>

namespace quillo::pdf::TranslationRenderer {

namespace {

// However the sizes came about, fitting gives up after this many tries; a
// finite start size needs at most a dozen.
constexpr int kMaximumMeasurements = 32;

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

graphics::Rect paintedBox(const graphics::Rect& box)
{
    const double pad = std::max(0.12 * box.height, 1.0);
    return {box.x - pad / 2, box.y - pad, box.width + pad, box.height + 2 * pad};
}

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
        const graphics::Rect& box, double pageWidth, double pageHeight)
{
    double s0 = std::min(pageWidth, pageHeight) * block.relativeSize;
    s0 = std::isfinite(s0) ? std::max(s0, 5.0) : 5.0;
    const double minimum = std::max(0.55 * s0, 5.0);
    const double step = 0.06 * s0;
    const double allowed = box.height * (block.lineCount <= 1 ? 1.6 : 1.06);

    Fit result;
    double s = s0;
    for (;;) {
        const double h = canvas.measureText(text, styleFor(s, rightToLeft, 0), box.width).height;
        ++result.measurements;
        result.size = s;
        result.height = h;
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
              double pageWidth, double pageHeight)
{
    const std::string trimmed = foundation::unicode::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty())
        return;
    const Fit fitted = fit(trimmed, block, rightToLeft, canvas, box, pageWidth, pageHeight);
    const auto style = styleFor(fitted.size, rightToLeft, color.value_or(block.colorHex));
    const double h = canvas.measureText(trimmed, style, box.width).height;
    const double y = block.lineCount >= 2 ? box.y : box.midY() - h / 2;
    canvas.drawText(trimmed, style, {box.x, y, box.width, std::max(h, box.height)});
}

void draw(std::span<const TranslationBlock> blocks, Layout layout, bool rightToLeft, graphics::Canvas& canvas,
          double width, double height)
{
    for (const auto& block : blocks) {
        if (block.translatedText.empty())
            continue;
        const graphics::Rect box = pageBox(block, width, height);
        if (!(box.width > 2) || !(box.height > 2))
            continue;
        graphics::Rect target = box;
        std::optional<std::uint32_t> color;
        if (layout == Layout::bilingual) {
            target.y = box.maxY() + 0.06 * box.height;
            if (!(target.maxY() < height))
                continue;
            color = bilingualColor;
        }
        const std::uint32_t painted = snappedBackground(block.backgroundHex);
        canvas.save();
        canvas.setFillColor(graphics::Color::rgb(painted));
        canvas.fillRect(paintedBox(target));
        canvas.restore();
        drawText(block.translatedText, block, rightToLeft, legibleInk(color.value_or(block.colorHex), painted), canvas,
                 target, width, height);
    }
}

}  // namespace quillo::pdf::TranslationRenderer
