#pragma once

#include "platform/imaging/Image.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <optional>
#include <span>

namespace quillo::pdf {

// Reads a line's ink and paper colours off one rendering of its page. Made for
// one call of the text finder and dropped at its end; never shared.
class ColourSampler {
public:
    explicit ColourSampler(imaging::Image image);
    // Nothing when the bytes do not decode to a picture.
    static std::optional<ColourSampler> fromPNG(std::span<const std::uint8_t> pngData);

    static constexpr std::uint32_t defaultInk = 0x111111;
    static constexpr std::uint32_t defaultPaper = 0xFFFFFF;

    // The darkest pixel of every second row and column inside the box
    // (fractions of the picture, top-left origin); the first one met wins a
    // tie. The default ink when the box covers no span of pixels.
    std::uint32_t textHex(const graphics::Rect& box) const;
    // The most common colour, quantised to 5 bits a channel, of every third
    // pixel in the two bands just above and below the box (each 0.6 of the
    // box's height, at least 0.004 of the picture), averaged within its bucket.
    // The default paper when the bands cover no pixels.
    std::uint32_t backgroundHex(const graphics::Rect& box) const;

    const imaging::Image& image() const { return m_image; }

private:
    struct Span {
        int x0, x1, y0, y1;
        bool usable() const { return x0 < x1 && y0 < y1; }
    };
    Span span(double minX, double minY, double maxX, double maxY) const;
    void rgb(int x, int y, int& r, int& g, int& b) const;

    imaging::Image m_image;
};

}  // namespace quillo::pdf
