#include "quillo/editor/signature/SignatureRendering.h"

#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "platform/ink/InkDrawing.h"
#include "quillo/pdf/forms/ArabicScript.h"
#include "quillo/storage/SignatureInk.h"

#include <algorithm>
#include <cmath>

namespace quillo::signature {

namespace {

// The length of the white space or line break that starts `text` at `at`
// (0 when none): ASCII white space, NEL, no-break space and the Unicode
// spaces and separators.
std::size_t spaceAt(std::string_view text, std::size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    const auto byte = [&](std::size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0; };
    if (c == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0))
        return 2;
    if (c == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80)  // U+1680
        return 3;
    if (c == 0xE2 && byte(1) == 0x80 && (byte(2) <= 0x8A || byte(2) == 0xA8 || byte(2) == 0xA9 || byte(2) == 0xAF))
        return 3;  // U+2000–200A, U+2028, U+2029, U+202F
    if (c == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F)  // U+205F
        return 3;
    if (c == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80)  // U+3000
        return 3;
    return 0;
}

// The size of a typed image whose text measures `text` pixels at `scale`
// pixels a point, rounded up.
std::pair<int, int> pixelSize(const graphics::Size& text, double scale)
{
    return {static_cast<int>(std::ceil(text.width + 2 * kTypedSideMargin * scale - 1e-9)),
            static_cast<int>(std::ceil(text.height + 2 * kTypedEndMargin * scale - 1e-9))};
}

// The name's extents in pixels with the font at `scale` pixels a point.
graphics::Size measure(const std::string& name, graphics::TextStyle& style, double scale)
{
    style.font.size = kTypedPointSize * scale;
    graphics::BitmapContext probe(1, 1, /*opaque=*/false);
    return probe.isValid() ? probe.canvas().measureText(name, style) : graphics::Size{};
}

}  // namespace

std::string trimmedName(std::string_view typed)
{
    std::size_t begin = 0;
    while (begin < typed.size()) {
        const auto n = spaceAt(typed, begin);
        if (n == 0)
            break;
        begin += n;
    }
    // The end lies just past the last character that is not a space.
    std::size_t end = begin;
    for (std::size_t at = begin; at < typed.size();) {
        const auto n = spaceAt(typed, at);
        if (n > 0) {
            at += n;
            continue;
        }
        // One whole UTF-8 sequence (or a stray byte) that is not a space.
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(typed[at]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        at = std::min(typed.size(), at + length);
        end = at;
    }
    return std::string(typed.substr(begin, end - begin));
}

std::optional<std::vector<std::uint8_t>> renderTypedSignature(std::string_view typed, ScriptFont font,
                                                              const graphics::Color& ink)
{
    const std::string name = trimmedName(typed);
    if (name.empty())
        return std::nullopt;
    graphics::TextStyle style;
    style.font = renderFont(font, kTypedPointSize, pdf::containsArabic(name));
    style.color = ink;
    style.wraps = false;

    // Laid out in pixels, with the font at three pixels a point: hinting
    // then rounds the extents in the image's own units.
    double scale = kRenderScale;
    auto text = measure(name, style, scale);
    if (!(text.width > 0) || !(text.height > 0))
        return std::nullopt;
    auto [width, height] = pixelSize(text, scale);
    if (width > kMaxPixelSide || height > kMaxPixelSide) {
        // A long pasted name: the whole picture shrinks evenly until its
        // longer side fits, rather than the bitmap being refused.
        scale *= std::min(double(kMaxPixelSide) / width, double(kMaxPixelSide) / height);
        text = measure(name, style, scale);
        std::tie(width, height) = pixelSize(text, scale);
        width = std::min(width, kMaxPixelSide);
        height = std::min(height, kMaxPixelSide);
    }

    graphics::BitmapContext bitmap(width, height, /*opaque=*/false);
    if (!bitmap.isValid())
        return std::nullopt;
    bitmap.canvas().drawText(name, style,
                             {kTypedSideMargin * scale, kTypedEndMargin * scale, text.width, text.height});
    auto picture = bitmap.image();
    picture.hasAlpha = true;
    return imaging::encodePNG(picture);
}

graphics::Rect drawnSignatureRect(const ink::Drawing& drawing)
{
    const auto bounds = drawing.bounds();
    if (bounds.isEmpty())
        return {};
    return bounds.insetBy(-kDrawnMargin, -kDrawnMargin);
}

std::optional<std::vector<std::uint8_t>> renderDrawnSignature(const ink::Drawing& drawing)
{
    const auto rect = drawnSignatureRect(drawing);
    if (rect.isEmpty())
        return std::nullopt;
    return drawing.pngData(rect, kRenderScale);
}

std::optional<std::vector<std::uint8_t>> liftSignature(std::span<const std::uint8_t> photo, const graphics::Color& ink)
{
    if (auto lifted = storage::SignatureInk::extractInk(photo, ink))
        return lifted;
    // Only a picture may stand in for its own ink: bytes that do not decode
    // are not a signature.
    if (!imaging::decode(photo))
        return std::nullopt;
    return std::vector<std::uint8_t>(photo.begin(), photo.end());
}

std::optional<std::vector<std::uint8_t>> readPhoto(const std::filesystem::path& file)
{
    return imaging::readFile(file, kMaxPhotoBytes);
}

}  // namespace quillo::signature
