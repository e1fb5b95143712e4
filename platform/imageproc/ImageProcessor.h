#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <variant>
#include <vector>

namespace quillo::imaging {
struct Image;
}

namespace quillo::imageproc {

// Image work on encoded photos: decode (upright, bounded), a chain of page
// filters, perspective correction, downscaling, encode. The steps mirror the
// usual photo-filter building blocks; which chain makes which scan filter is
// the caller's business.

enum class ImageProcError { unreadableImage, renderFailed, encodeFailed };

struct ImageProcFailure : std::runtime_error {
    explicit ImageProcFailure(ImageProcError c);
    ImageProcError code;
};

// Photos from outside larger than this are decoded at a reduced size (a half,
// quarter or eighth) so that a hostile or huge file cannot exhaust memory.
inline constexpr std::uint64_t kMaxDecodedPixels = 50'000'000;
// Above this nothing is decoded at all.
inline constexpr std::uint64_t kMaxStoredPixels = 1'000'000'000;

namespace step {
struct FlattenShading { double divisor; };          // divide by the blur of radius long side ÷ divisor
struct CleanPage { double strength; };              // paper to white, ink deeper
struct Exposure { double ev; };                     // × 2^ev in linear light
struct Gamma { double power; };
struct UnsharpMask { double radius; double intensity; };
struct ColorControls { double saturation; double brightness; double contrast; };
struct OtsuThreshold { };                           // black or white by Otsu's threshold of the luma
struct WhitenInk { double minSaturation; double minBrightness; };  // coloured ink to white
struct WhitePoint { double grey; };                 // a grey of this level becomes white
struct Vibrance { double amount; };
struct Median3 { };
struct NoiseReduction { double level; double sharpness; };
}  // namespace step

using FilterStep = std::variant<step::FlattenShading, step::CleanPage, step::Exposure, step::Gamma, step::UnsharpMask,
                                step::ColorControls, step::OtsuThreshold, step::WhitenInk, step::WhitePoint,
                                step::Vibrance, step::Median3, step::NoiseReduction>;

struct Encoding {
    enum class Format { jpeg, png } format = Format::jpeg;
    double quality = 0.9;  // JPEG only, 0 to 1
};

// The chain on a decoded picture. Throws ImageProcFailure.
imaging::Image filtered(const imaging::Image& image, std::span<const FilterStep> chain);

// Decodes, turns upright, runs the chain and encodes. Throws ImageProcFailure.
std::vector<std::uint8_t> filtered(std::span<const std::uint8_t> data, std::span<const FilterStep> chain, Encoding encoding);

// How many chains this process has run on whole pictures through the two
// filtered() above (an empty chain is no run), so that a test can see how
// often a path filters.
std::uint64_t filterRuns();

// One JPEG per chain, each made from a copy scaled so that its long side is at
// most `maxDimension` (full size when it is already smaller).
std::vector<std::vector<std::uint8_t>> previews(std::span<const std::uint8_t> data,
                                                std::span<const std::vector<FilterStep>> chains, double maxDimension,
                                                double quality);

// The quadrilateral with corners (top-left origin, normalised to the upright
// image; TL, TR, BR, BL) straightened into a rectangle, as JPEG.
std::vector<std::uint8_t> perspectiveCorrected(std::span<const std::uint8_t> data,
                                               const std::array<std::array<double, 2>, 4>& corners, double quality);

// Upright JPEG whose long side is at most `maxPixelSize`; nothing when the data
// does not decode or encoding fails.
std::optional<std::vector<std::uint8_t>> downscaledJPEG(std::span<const std::uint8_t> data, double maxPixelSize,
                                                        double quality);

// The 32 × 32 × 32 colour table that turns coloured ink white (red fastest,
// then green, then blue; four floats per entry), as the whitening step uses it.
std::vector<float> inkCube(int size, double minSaturation, double minBrightness);

}  // namespace quillo::imageproc
