#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillo::camera {

using Bytes = std::vector<std::uint8_t>;

// The three small image steps of a capture session. Each works on encoded
// bytes and never scales: a turned picture keeps its pixel count.

// The picture drawn upright (its EXIF orientation applied) as JPEG of quality
// 0.95; the bytes unchanged when they are upright already, do not decode or do
// not encode.
Bytes normalizedOrientation(Bytes data);

// The central part of the picture at `aspect` (width ÷ height), cut from the
// middle 88 % of each side, as JPEG of quality 0.93; none when the bytes do not
// decode or encode, or the aspect is no positive number.
std::optional<Bytes> centerCrop(std::span<const std::uint8_t> data, double aspect);

// The upright picture turned clockwise by `quarterTurns` (any sign), as JPEG of
// `quality`; none when the bytes do not decode or encode. No turn (a multiple
// of four) still re-encodes.
std::optional<Bytes> turnedJPEG(std::span<const std::uint8_t> data, int quarterTurns, double quality);

// turnedJPEG at quality 0.92, the bytes unchanged when there is no turn or the
// picture does not decode or encode: a page's turn never fails.
Bytes rotated(Bytes data, int quarterTurns);

}  // namespace quillo::camera
