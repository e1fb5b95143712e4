#pragma once

#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillo::storage {

// Turns a photo of a signature on paper into ink: paper becomes transparent,
// the strokes take the ink colour with an opacity that grows with their
// darkness, and the picture is cropped to the writing with a small margin.
// Free of state; callable from any thread.
namespace SignatureInk {

// The trim's default: alpha bytes above it count as ink.
inline constexpr int kAlphaThreshold = 24;

// PNG with alpha of the ink in `color` (its own alpha is not used), or
// nothing when the photo does not decode, holds no ink, or encoding fails.
// The photo is turned upright by its orientation tag first, so the ink comes
// out the way the photo is shown.
std::optional<std::vector<std::uint8_t>> extractInk(std::span<const std::uint8_t> photo, const graphics::Color& color);

// The ink of a decoded picture at its full size, before trimming.
imaging::Image inkImage(const imaging::Image& photo, const graphics::Color& color);

// `image` cropped to the pixels whose alpha is above `alphaThreshold`, padded
// by max(4, 3 % of the larger extent) and kept inside the picture. Nothing
// when there is no ink, or the ink lies in a single row or column.
std::optional<imaging::Image> trimToInk(const imaging::Image& image, int alphaThreshold = kAlphaThreshold);

}  // namespace SignatureInk

}  // namespace quillo::storage
