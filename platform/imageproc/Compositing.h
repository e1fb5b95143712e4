#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/imaging/Image.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quillo::imageproc {

// Picture-to-picture steps on decoded images, for the composers that place,
// crop and blend photos in pixels rather than through a drawing surface
// (which cannot hold pictures tens of thousands of pixels long).

// Draws `picture` stretched over `rect` (pixels of `canvas`, top-left
// origin; edges rounded to whole pixels, the part outside the canvas cut
// off), over what is there.
void drawImage(imaging::Image& canvas, const imaging::Image& picture, const graphics::Rect& rect);

// The `window` of `image` (pixels, top-left origin; clamped to the image)
// scaled to width × height.
imaging::Image croppedAndScaled(const imaging::Image& image, const graphics::Rect& window, int width, int height);

// A Gaussian blur of standard deviation `radius` pixels, the edges extended.
imaging::Image gaussianBlurred(const imaging::Image& image, double radius);

// `layer` laid over `base` (same size) at `opacity` (0 to 1).
imaging::Image mixed(const imaging::Image& base, const imaging::Image& layer, double opacity);

// The picture where the mask (one byte a pixel, 255 keeps the picture, 0
// takes the colour) is scaled over it, the rest filled with `red`, `green`,
// `blue` (0 to 1).
imaging::Image blendedWithMask(const imaging::Image& image, double red, double green, double blue, int maskWidth,
                               int maskHeight, std::span<const std::uint8_t> mask);

// The picture scaled to width × height in linear-light grey, one byte a pixel,
// rows top to bottom.
std::vector<std::uint8_t> linearGreyThumbnail(const imaging::Image& image, int width, int height);

// The part of `image` in the pixel rectangle (x, y, width, height), which must
// lie inside it.
imaging::Image cropped(const imaging::Image& image, int x, int y, int width, int height);

// A camera's landscape sensor frame: B, G, R bytes, rows of `stride` bytes.
struct SensorFrame {
    const std::uint8_t* bgr;
    int width;
    int height;
    std::size_t stride;
};

struct PixelSize {
    int width;
    int height;
};

// The size of the frame turned upright and reduced to the smallest size that
// covers wanted (upright; never enlarged; 0 × 0 for the whole frame). The side
// that sets the scale comes out exactly as wanted, so a preview of that size
// shows the picture pixel for pixel.
PixelSize uprightPreviewSize(const SensorFrame& frame, PixelSize wanted);

// Writes the frame turned right (upright) at `size`, from uprightPreviewSize,
// as B, G, R, 0xff pixels in rows of outStride bytes. It is reduced before it
// is turned, so the turn touches only the pixels shown.
void writeUprightPreview(const SensorFrame& frame, PixelSize size, std::uint8_t* out, std::size_t outStride);

}  // namespace quillo::imageproc
