#pragma once

#include "quillo/editor/signature/SignatureTypes.h"

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::ink {
class Drawing;
}

// The images a signature leaves the sheet as: PNG with a transparent
// background for a drawn or typed one and for ink lifted off a photo. Free of
// state and of Qt; callable from any thread.
namespace quillo::signature {

// Pixels per point of every rendered signature.
inline constexpr double kRenderScale = 3;
// A typed name is set at this size, with this margin left and right, and
// the other above and below.
inline constexpr double kTypedPointSize = 96;
inline constexpr double kTypedSideMargin = 12;
inline constexpr double kTypedEndMargin = 8;
// A drawing is rendered over its bounds grown by this on every side.
inline constexpr double kDrawnMargin = 8;
// The pen of the drawing canvas.
inline constexpr double kPenWidth = 6;
// The longest side a typed image may have; a longer name is shrunk to fit.
// Bitmaps may be 32,767 px a side, but cairo draws no text at all into one
// that wide, so the image keeps clear of the limit.
inline constexpr int kMaxPixelSide = 32000;
// A chosen photo larger than this is not read.
inline constexpr std::uintmax_t kMaxPhotoBytes = 100u << 20;

// `typed` without the white space and line breaks at either end.
std::string trimmedName(std::string_view typed);

// The trimmed name set in `font` (the system face for Arabic letters) in
// `ink`: (w + 24) by (h + 16) points at three pixels a point for a name that
// measures w by h points, the whole image shrunk evenly when a side would
// exceed kMaxPixelSide. Nothing for a blank name or when encoding fails.
std::optional<std::vector<std::uint8_t>> renderTypedSignature(std::string_view typed, ScriptFont font,
                                                              const graphics::Color& ink);

// The rectangle a drawing is rendered over: its bounds grown by kDrawnMargin.
// Empty for a drawing without ink.
graphics::Rect drawnSignatureRect(const ink::Drawing& drawing);
// The drawing over that rectangle at kRenderScale, strokes in their own
// colours; nothing for a drawing without ink.
std::optional<std::vector<std::uint8_t>> renderDrawnSignature(const ink::Drawing& drawing);

// The signature in a photo of it on paper: the ink alone in `ink`, cropped;
// the photo's own bytes when it decodes but no ink comes out of it; nothing
// when the bytes are no picture we decode.
std::optional<std::vector<std::uint8_t>> liftSignature(std::span<const std::uint8_t> photo,
                                                       const graphics::Color& ink);

// A chosen photo's bytes: nothing when the file cannot be read or is larger
// than kMaxPhotoBytes.
std::optional<std::vector<std::uint8_t>> readPhoto(const std::filesystem::path& file);

}  // namespace quillo::signature
