#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace quillo::imaging {

// A decoded picture in memory: 32-bit pixels with premultiplied alpha, stored
// as native-endian 0xAARRGGBB words, rows top to bottom with no padding. This is
// the layout cairo draws from, so handing an image to a canvas copies nothing.
struct Image {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<std::uint32_t> pixels;

    Image() = default;
    Image(int w, int h, bool alpha = false);

    bool isEmpty() const { return width <= 0 || height <= 0; }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};

enum class ImageFormat { unknown, jpeg, png };

// What a file's first bytes say it holds.
ImageFormat sniffFormat(std::span<const std::uint8_t> data);

// Bounds on what a decode may allocate; a picture beyond them is refused, not
// scaled, so a hostile header cannot make us reserve gigabytes. With
// `reduce`, a JPEG beyond them is decoded reduced instead, to the largest
// size within them that keeps its proportions: the decoder itself scales it
// by eighths as it decodes (at most to an eighth), and the rows it gives
// are averaged into the picture as they come, so no more than the picture
// and a row are ever held. A PNG cannot be decoded reduced and stays
// refused. The JPEG decoder's own working memory is bounded too (a
// progressive JPEG keeps all of its coefficients): beyond it, no picture.
struct DecodeLimits {
    std::uint64_t maxPixels = 120'000'000;
    int maxSide = 40'000;
    bool reduce = false;
};

// The size a JPEG of width × height decodes to under `limits` with `reduce`
// (its own size when it is within them), and the eighths the decoder is
// asked to scale it to on the way (8: not scaled).
struct ReducedSize {
    int width = 0;
    int height = 0;
    int eighths = 8;
};
ReducedSize reducedSize(int width, int height, const DecodeLimits& limits);

// The header facts of encoded image data, read without decoding the pixels.
struct ImageInfo {
    ImageFormat format = ImageFormat::unknown;
    int width = 0;        // as stored, before the orientation is applied
    int height = 0;
    int orientation = 1;  // the EXIF orientation tag, 1 to 8
    int components = 0;   // JPEG colour components (1 grey, 3 colour, 4 CMYK); PNG 0

    // The size once the orientation is applied: orientations 5 to 8 swap the sides.
    int uprightWidth() const { return orientation >= 5 ? height : width; }
    int uprightHeight() const { return orientation >= 5 ? width : height; }
};

std::optional<ImageInfo> probe(std::span<const std::uint8_t> data);

// The EXIF orientation (1 to 8) of JPEG data; 1 when absent or unreadable.
int imageOrientation(std::span<const std::uint8_t> data);

// The focal length of the lens that took JPEG data, in millimetres for the
// 35 mm film's frame, as its EXIF tells; none when it does not.
std::optional<int> focalLengthIn35mm(std::span<const std::uint8_t> data);

// Decodes JPEG or PNG data and turns it upright by its EXIF orientation. The
// orientation is applied here and nowhere else: callers get upright pixels.
std::optional<Image> decode(std::span<const std::uint8_t> data, const DecodeLimits& limits = {});
// The same pixels as stored, the orientation not applied: for callers that
// work on the stored grid and say so.
std::optional<Image> decodeAsStored(std::span<const std::uint8_t> data, const DecodeLimits& limits = {});

// JPEG data's pixels as stored (the orientation not applied), decoded at the
// smallest of the decoder's own scales (1/8, 2/8, … 8/8) that still gives at
// least width × height pixels: a picture about to be scaled down costs less
// to decode, and the decoder's scaling filters out what would alias. Absent
// for data that is not JPEG or does not decode.
std::optional<Image> decodeJPEGAtLeast(std::span<const std::uint8_t> data, int width, int height,
                                       const DecodeLimits& limits = {});

// Pixels as other image libraries keep them, seen in place: 8-bit samples,
// `channels` a pixel (3: blue, green, red; 1: grey), rows `stride` bytes apart.
struct Samples {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    int channels = 3;

    bool isEmpty() const { return data == nullptr || width <= 0 || height <= 0; }
};

// Where decodeSamples puts a picture of width × height once its header is
// read: room for it as blue, green, red samples, or an empty view to refuse it.
using SampleTarget = std::function<Samples(int width, int height)>;

// JPEG or PNG data decoded as stored (the orientation not applied) straight
// into blue, green, red samples in the memory `target` gives, with no
// picture of our own in between. A JPEG decodes at the smallest of the
// decoder's scales (n/8) that still gives at least atLeastWidth ×
// atLeastHeight pixels (0 × 0: full size); `limits.reduce` does not apply.
// A PNG's transparency is laid over white. False when the data does not
// decode, lies beyond the limits or the target refused it.
bool decodeSamples(std::span<const std::uint8_t> data, const SampleTarget& target, const DecodeLimits& limits = {},
                   int atLeastWidth = 0, int atLeastHeight = 0);

// The picture turned by an EXIF orientation (1 leaves it as it is).
Image applyOrientation(const Image& image, int orientation);

// How a PNG's rows are prepared for compression: `adaptive` picks libpng's
// best filter row by row (smaller files for photographs and smooth
// gradients); `unfiltered` leaves the rows as they are, four to five times
// as fast to write, and on a rendered page of text as small or smaller.
enum class PNGRows { adaptive, unfiltered };

// PNG of the image (with alpha only when the image has it).
std::optional<std::vector<std::uint8_t>> encodePNG(const Image& image, PNGRows rows = PNGRows::adaptive);

// Baseline JPEG at `quality` (0 to 1, raised to 0.1); alpha is dropped onto white.
std::optional<std::vector<std::uint8_t>> encodeJPEG(const Image& image, double quality);

// How encodeJPEG(image, options) encodes: `grey` keeps only the luminance (one
// component; for a picture whose pixels are all neutral it loses nothing);
// `compact` spends encoding time on a smaller file with the same pixels
// (Huffman tables made for the picture, progressive scans).
struct JPEGEncoding {
    double quality = 0.75;
    bool grey = false;
    bool compact = false;
};
std::optional<std::vector<std::uint8_t>> encodeJPEG(const Image& image, const JPEGEncoding& options);

// The same encoders on samples kept elsewhere (three or one a pixel).
std::optional<std::vector<std::uint8_t>> encodePNG(const Samples& samples);
std::optional<std::vector<std::uint8_t>> encodeJPEG(const Samples& samples, const JPEGEncoding& options);

// How many pictures this process has encoded (JPEG and PNG, every encoder
// above), so that a test can see how often a path encodes.
std::uint64_t encodesMade();

// Whether every pixel is a neutral grey (red, green and blue equal) once
// alpha is dropped onto white as the encoder drops it.
bool isGrey(const Image& image);

// A whole file's bytes, or nothing when it cannot be read or is larger than `maxBytes`.
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path,
                                                  std::uintmax_t maxBytes = 512u << 20);

}  // namespace quillo::imaging
