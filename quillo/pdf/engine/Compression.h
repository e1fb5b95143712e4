#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quillo::pdf {

// How hard compression tries. Every level re-saves the document with its
// pictures re-encoded as JPEG; the two stronger ones also bring pictures down
// to screen resolution and, when that saves less than 5 %, try an image-only
// copy whose pages are pictures of this many pixels on the longest side.
enum class CompressionLevel { light, balanced, aggressive };

inline constexpr CompressionLevel kAllCompressionLevels[] = {CompressionLevel::light, CompressionLevel::balanced,
                                                             CompressionLevel::aggressive};

// "light", "balanced", "aggressive", and back (exact match only).
std::string_view rawValue(CompressionLevel level);
std::optional<CompressionLevel> compressionLevelFromRawValue(std::string_view raw);
// "Light", "Balanced", "Strongest".
std::string_view title(CompressionLevel level);

struct RasterSettings {
    int maxPixelSize = 0;  // longest side of a page picture
    double jpegQuality = 0;
};
// The image-only fallback of a level; absent for light.
std::optional<RasterSettings> rasterSettings(CompressionLevel level);

// What compression wrote.
struct CompressionResult {
    std::filesystem::path url;
    std::int64_t originalByteCount = 0;
    std::int64_t compressedByteCount = 0;  // the original's when it was kept
    bool keptOriginal = false;             // the result is a byte-for-byte copy of the input

    // The fraction saved, 0 when nothing was (or the input's size is unknown).
    double savedFraction() const;

    friend bool operator==(const CompressionResult&, const CompressionResult&) = default;
};

}  // namespace quillo::pdf
