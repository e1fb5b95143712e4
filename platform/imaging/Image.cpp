#include "platform/imaging/Image.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace quillo::imaging {

namespace {

// libjpeg reports errors by calling error_exit, which must not return: we
// jump back to the setjmp point of the call that is running. Only plain data
// lives between setjmp and longjmp in the functions below.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr, int) { }

// Routes libjpeg's errors to our jump and keeps its warnings quiet.
template <class Info>
void installErrorHandler(Info& info, JpegError& error)
{
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegQuiet;
}

std::uint16_t read16(const std::uint8_t* p, bool little)
{
    return little ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t read32(const std::uint8_t* p, bool little)
{
    return little ? (std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24))
                  : ((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}

// The value of tag `tag` in the directory at `ifd` of an EXIF block (the
// bytes after "Exif\0\0"), when it holds one SHORT or LONG; none when it is
// absent, of another type or unreadable. `ifd` 0: the first directory.
std::optional<std::uint32_t> tagInTiff(std::span<const std::uint8_t> tiff, std::uint16_t tag, std::uint32_t ifd = 0)
{
    if (tiff.size() < 8)
        return std::nullopt;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return std::nullopt;
    if (read16(tiff.data() + 2, little) != 42)
        return std::nullopt;
    if (ifd == 0)
        ifd = read32(tiff.data() + 4, little);
    if (ifd > tiff.size() - 2)
        return std::nullopt;
    const std::uint16_t count = read16(tiff.data() + ifd, little);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = std::size_t(ifd) + 2 + std::size_t(i) * 12;
        if (entry + 12 > tiff.size())
            return std::nullopt;
        if (read16(tiff.data() + entry, little) != tag)
            continue;
        const std::uint16_t type = read16(tiff.data() + entry + 2, little);
        if (read32(tiff.data() + entry + 4, little) != 1)
            return std::nullopt;  // not one value
        if (type == 3)  // SHORT
            return read16(tiff.data() + entry + 8, little);
        if (type == 4)  // LONG
            return read32(tiff.data() + entry + 8, little);
        return std::nullopt;
    }
    return std::nullopt;
}

// The orientation tag of an EXIF block, or 1.
int orientationInTiff(std::span<const std::uint8_t> tiff)
{
    const auto value = tagInTiff(tiff, 0x0112);
    return value && *value >= 1 && *value <= 8 ? static_cast<int>(*value) : 1;
}

struct JpegHeader {
    int width = 0;
    int height = 0;
    int components = 0;
};

std::optional<JpegHeader> readJpegHeader(std::span<const std::uint8_t> data)
{
    jpeg_decompress_struct info;
    JpegError error;
    installErrorHandler(info, error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    JpegHeader header{static_cast<int>(info.image_width), static_cast<int>(info.image_height), info.num_components};
    jpeg_destroy_decompress(&info);
    return header;
}

bool withinLimits(std::uint64_t width, std::uint64_t height, const DecodeLimits& limits)
{
    return width > 0 && height > 0 && width <= std::uint64_t(limits.maxSide) && height <= std::uint64_t(limits.maxSide)
        && width * height <= limits.maxPixels;
}

// What libjpeg may allocate for one decode: a progressive picture keeps
// every coefficient of the whole image (about 2 bytes a pixel), and there is
// no disk to spill to, so a larger one ends with an error instead.
constexpr long kMaxDecoderMemory = 768l << 20;

// Averages rows of `from` pixels into rows of `to` pixels, one row at a
// time: each target pixel is the mean of the source pixels that fall in it.
class RowShrinker {
public:
    RowShrinker(Image& target, int fromWidth, int fromHeight)
        : m_target(target), m_fromWidth(fromWidth), m_fromHeight(fromHeight),
          m_sums(std::size_t(target.width) * 4, 0), m_counts(std::size_t(target.width), 0)
    {
    }

    // The next source row, as 0xAARRGGBB words.
    void add(const std::uint32_t* row)
    {
        const int ty = int(std::int64_t(m_y) * m_target.height / m_fromHeight);
        if (ty != m_row)
            flush();
        m_row = ty;
        for (int x = 0; x < m_fromWidth; ++x) {
            const auto tx = std::size_t(std::int64_t(x) * m_target.width / m_fromWidth);
            const std::uint32_t p = row[x];
            m_sums[tx * 4] += p & 0xFF;
            m_sums[tx * 4 + 1] += (p >> 8) & 0xFF;
            m_sums[tx * 4 + 2] += (p >> 16) & 0xFF;
            m_sums[tx * 4 + 3] += p >> 24;
            ++m_counts[tx];
        }
        if (++m_y == m_fromHeight)
            flush();
    }

private:
    void flush()
    {
        if (m_row < 0 || m_row >= m_target.height)
            return;
        for (int tx = 0; tx < m_target.width; ++tx) {
            const std::uint64_t n = std::max<std::uint64_t>(1, m_counts[std::size_t(tx)]);
            const auto channel = [&](int c) {
                return std::uint32_t((m_sums[std::size_t(tx) * 4 + std::size_t(c)] + n / 2) / n);
            };
            m_target.at(tx, m_row) = channel(0) | (channel(1) << 8) | (channel(2) << 16) | (channel(3) << 24);
        }
        std::fill(m_sums.begin(), m_sums.end(), 0);
        std::fill(m_counts.begin(), m_counts.end(), 0);
    }

    Image& m_target;
    int m_fromWidth;
    int m_fromHeight;
    int m_y = 0;
    int m_row = -1;
    std::vector<std::uint64_t> m_sums;
    std::vector<std::uint64_t> m_counts;
};

// The size a JPEG whose header `info` read decodes to: within the limits
// (reduced when they say so) and, with `atLeastWidth` × `atLeastHeight` above
// 0, at the smallest of the decoder's scales (n/8) that still gives at least
// that many pixels, when that is smaller.
ReducedSize decodedSize(const jpeg_decompress_struct& info, const DecodeLimits& limits, int atLeastWidth, int atLeastHeight)
{
    ReducedSize size = reducedSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height), limits);
    if (atLeastWidth > 0 && atLeastHeight > 0) {
        const auto scaled = [](JDIMENSION side, int n) { return int((std::int64_t(side) * n + 7) / 8); };
        for (int n = 1; n < size.eighths; ++n) {
            if (scaled(info.image_width, n) >= atLeastWidth && scaled(info.image_height, n) >= atLeastHeight) {
                size = {scaled(info.image_width, n), scaled(info.image_height, n), n};
                break;
            }
        }
    }
    return size;
}

// Adobe writers store CMYK inverted; that is what nearly every CMYK JPEG is.
void cmykToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, int width, int bytesPerPixel)
{
    for (int x = 0; x < width; ++x) {
        const std::uint32_t c = cmyk[std::size_t(x) * 4], m = cmyk[std::size_t(x) * 4 + 1];
        const std::uint32_t ye = cmyk[std::size_t(x) * 4 + 2], k = cmyk[std::size_t(x) * 4 + 3];
        std::uint8_t* o = bgr + std::size_t(x) * std::size_t(bytesPerPixel);
        o[0] = static_cast<std::uint8_t>(ye * k / 255);
        o[1] = static_cast<std::uint8_t>(m * k / 255);
        o[2] = static_cast<std::uint8_t>(c * k / 255);
        if (bytesPerPixel == 4)
            o[3] = 0xFF;
    }
}

// `atLeastWidth` × `atLeastHeight` above 0: decoded at the smallest of the
// decoder's scales (n/8) that still gives at least that many pixels, when
// that is smaller than what the limits allow.
std::optional<Image> decodeJpeg(std::span<const std::uint8_t> data, const DecodeLimits& limits, int atLeastWidth = 0,
                                int atLeastHeight = 0)
{
    // Declared before the jump point, so that they are destroyed however we leave.
    Image image;
    std::vector<std::uint8_t> cmykRow;
    std::vector<std::uint32_t> decodedRow;
    std::optional<RowShrinker> shrinker;

    jpeg_decompress_struct info;
    JpegError error;
    installErrorHandler(info, error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    const ReducedSize size = decodedSize(info, limits, atLeastWidth, atLeastHeight);
    if (!withinLimits(std::uint64_t(size.width), std::uint64_t(size.height), limits)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    info.scale_num = static_cast<unsigned int>(size.eighths);
    info.scale_denom = 8;
    const bool cmyk = info.num_components == 4;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&info);
    const int decodedWidth = static_cast<int>(info.output_width), decodedHeight = static_cast<int>(info.output_height);
    image = Image(size.width, size.height);
    // The decoder's rows land in the picture itself when they have its size,
    // else in one row that is averaged into it.
    const bool direct = decodedWidth == size.width && decodedHeight == size.height;
    if (!direct) {
        decodedRow.resize(std::size_t(decodedWidth));
        shrinker.emplace(image, decodedWidth, decodedHeight);
    }
    cmykRow.resize(cmyk ? std::size_t(decodedWidth) * 4 : 0);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        const auto y = info.output_scanline;
        std::uint32_t* row = direct ? image.pixels.data() + std::size_t(y) * std::size_t(image.width) : decodedRow.data();
        JSAMPROW target = cmyk ? cmykRow.data() : reinterpret_cast<JSAMPROW>(row);
        if (jpeg_read_scanlines(&info, &target, 1) != 1)
            break;
        if (cmyk)
            cmykToBgr(cmykRow.data(), reinterpret_cast<std::uint8_t*>(row), decodedWidth, 4);
        if (shrinker)
            shrinker->add(row);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // BGRA bytes in memory are 0xAARRGGBB words on little-endian machines.
    static_assert(std::endian::native == std::endian::little, "pixel layout assumes little-endian");
    return image;
}

std::optional<Image> decodePng(std::span<const std::uint8_t> data, const DecodeLimits& limits)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size()))
        return std::nullopt;
    if (!withinLimits(png.width, png.height, limits)) {
        png_image_free(&png);
        return std::nullopt;
    }
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_BGRA;
    Image image(static_cast<int>(png.width), static_cast<int>(png.height), alpha);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    if (alpha) {
        for (auto& p : image.pixels) {
            const std::uint32_t a = p >> 24;
            if (a == 255)
                continue;
            const std::uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
            p = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return image;
}

bool decodeJpegSamples(std::span<const std::uint8_t> data, const SampleTarget& target, const DecodeLimits& limits,
                       int atLeastWidth, int atLeastHeight)
{
    std::vector<std::uint8_t> cmykRow;
    Samples samples;
    jpeg_decompress_struct info;
    JpegError error;
    installErrorHandler(info, error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    DecodeLimits exact = limits;
    exact.reduce = false;
    const ReducedSize size = decodedSize(info, exact, atLeastWidth, atLeastHeight);
    if (!withinLimits(std::uint64_t(size.width), std::uint64_t(size.height), exact)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.scale_num = static_cast<unsigned int>(size.eighths);
    info.scale_denom = 8;
    const bool cmyk = info.num_components == 4;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&info);
    const int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
    samples = target(width, height);
    if (samples.isEmpty() || samples.width != width || samples.height != height || samples.channels != 3
        || samples.stride < std::size_t(width) * 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    cmykRow.resize(cmyk ? std::size_t(width) * 4 : 0);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        std::uint8_t* row = samples.data + std::size_t(info.output_scanline) * samples.stride;
        JSAMPROW into = cmyk ? cmykRow.data() : row;
        if (jpeg_read_scanlines(&info, &into, 1) != 1)
            break;
        if (cmyk)
            cmykToBgr(cmykRow.data(), row, width, 3);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Colour over white as the JPEG encoder lays it, of premultiplied 0xAARRGGBB.
std::uint32_t liftedOverWhite(std::uint32_t p)
{
    const std::uint32_t lift = 255 - (p >> 24);
    return ((((p >> 16) & 0xFF) + lift) << 16) | ((((p >> 8) & 0xFF) + lift) << 8) | ((p & 0xFF) + lift);
}

bool decodePngSamples(std::span<const std::uint8_t> data, const SampleTarget& target, const DecodeLimits& limits)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size()))
        return false;
    const int width = static_cast<int>(png.width), height = static_cast<int>(png.height);
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const auto fits = [&](const Samples& samples) {
        return !samples.isEmpty() && samples.width == width && samples.height == height && samples.channels == 3
            && samples.stride >= std::size_t(width) * 3 && samples.stride <= std::size_t(INT32_MAX);
    };
    if (alpha) {
        // Laid over white as every other transparent picture here is, not
        // by libpng's blend in linear light: decoded whole, then lifted.
        png_image_free(&png);
        const auto image = decodePng(data, limits);
        const Samples samples = image ? target(width, height) : Samples{};
        if (!image || !fits(samples))
            return false;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* o = samples.data + std::size_t(y) * samples.stride;
            for (int x = 0; x < width; ++x, o += 3) {
                const std::uint32_t c = liftedOverWhite(image->at(x, y));
                o[0] = static_cast<std::uint8_t>(c & 0xFF);
                o[1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
                o[2] = static_cast<std::uint8_t>(c >> 16);
            }
        }
        return true;
    }
    const Samples samples = withinLimits(png.width, png.height, limits) ? target(width, height) : Samples{};
    if (!fits(samples)) {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_BGR;
    if (!png_image_finish_read(&png, nullptr, samples.data, static_cast<png_int_32>(samples.stride), nullptr)) {
        png_image_free(&png);
        return false;
    }
    return true;
}

}  // namespace

Image::Image(int w, int h, bool alpha)
    : width(w), height(h), hasAlpha(alpha), pixels(std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)), 0xFFFFFFFFu)
{
}

ReducedSize reducedSize(int width, int height, const DecodeLimits& limits)
{
    ReducedSize size{width, height, 8};
    if (!limits.reduce || width <= 0 || height <= 0 || limits.maxPixels == 0 || limits.maxSide <= 0
        || withinLimits(std::uint64_t(width), std::uint64_t(height), limits))
        return size;
    // The largest size within the limits in the picture's proportions...
    const double w = width, h = height;
    const double scale = std::min({std::sqrt(double(limits.maxPixels) / (w * h)), limits.maxSide / w, limits.maxSide / h});
    size.width = std::max(1, static_cast<int>(std::floor(w * scale)));
    size.height = std::max(1, static_cast<int>(std::floor(h * scale)));
    while (std::uint64_t(size.width) * std::uint64_t(size.height) > limits.maxPixels && (size.width > 1 || size.height > 1)) {
        size.width = std::max(1, size.width - 1);
        size.height = std::max(1, size.height - 1);
    }
    // ...and the fewest eighths the decoder can scale to that still cover it
    // (it rounds each side up).
    for (int eighths = 1; eighths <= 8; ++eighths) {
        const auto scaled = [&](int side) { return int((std::int64_t(side) * eighths + 7) / 8); };
        if (scaled(width) >= size.width && scaled(height) >= size.height) {
            size.eighths = eighths;
            break;
        }
    }
    return size;
}

ImageFormat sniffFormat(std::span<const std::uint8_t> data)
{
    if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ImageFormat::jpeg;
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data.size() >= 8 && std::memcmp(data.data(), kPng, 8) == 0)
        return ImageFormat::png;
    return ImageFormat::unknown;
}

namespace {

// The EXIF block (the bytes after "Exif\0\0") of JPEG data; empty when none.
std::span<const std::uint8_t> exifOf(std::span<const std::uint8_t> data)
{
    if (sniffFormat(data) != ImageFormat::jpeg)
        return {};
    std::size_t at = 2;
    while (at + 4 <= data.size()) {
        if (data[at] != 0xFF)
            return {};
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)  // image data begins: no EXIF after it
            return {};
        const std::size_t length = (std::size_t(data[at + 2]) << 8) | data[at + 3];
        if (length < 2 || at + 2 + length > data.size())
            return {};
        if (marker == 0xE1 && length >= 8 && std::memcmp(data.data() + at + 4, "Exif\0\0", 6) == 0)
            return data.subspan(at + 10, length - 8);
        at += 2 + length;
    }
    return {};
}

}  // namespace

int imageOrientation(std::span<const std::uint8_t> data)
{
    const auto exif = exifOf(data);
    return exif.empty() ? 1 : orientationInTiff(exif);
}

std::optional<int> focalLengthIn35mm(std::span<const std::uint8_t> data)
{
    const auto exif = exifOf(data);
    const auto exifDirectory = tagInTiff(exif, 0x8769);  // where the camera's own tags are
    if (!exifDirectory || *exifDirectory == 0)
        return std::nullopt;
    const auto focal = tagInTiff(exif, 0xA405, *exifDirectory);
    if (!focal || *focal == 0)
        return std::nullopt;  // 0: unknown
    return static_cast<int>(*focal);
}

std::optional<ImageInfo> probe(std::span<const std::uint8_t> data)
{
    ImageInfo info;
    info.format = sniffFormat(data);
    if (info.format == ImageFormat::jpeg) {
        const auto header = readJpegHeader(data);
        if (!header)
            return std::nullopt;
        info.width = header->width;
        info.height = header->height;
        info.components = header->components;
        info.orientation = imageOrientation(data);
        return info;
    }
    if (info.format == ImageFormat::png) {
        png_image png;
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&png, data.data(), data.size()))
            return std::nullopt;
        info.width = static_cast<int>(png.width);
        info.height = static_cast<int>(png.height);
        png_image_free(&png);
        return info;
    }
    return std::nullopt;
}

Image applyOrientation(const Image& image, int orientation)
{
    if (orientation < 2 || orientation > 8 || image.isEmpty())
        return image;
    const bool swap = orientation >= 5;
    Image out(swap ? image.height : image.width, swap ? image.width : image.height, image.hasAlpha);
    const int w = image.width, h = image.height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int tx = x, ty = y;
            switch (orientation) {
            case 2: tx = w - 1 - x; break;                     // mirrored
            case 3: tx = w - 1 - x; ty = h - 1 - y; break;     // turned 180
            case 4: ty = h - 1 - y; break;                     // mirrored vertically
            case 5: tx = y; ty = x; break;                     // transposed
            case 6: tx = h - 1 - y; ty = x; break;             // turned 90 clockwise
            case 7: tx = h - 1 - y; ty = w - 1 - x; break;     // transversed
            case 8: tx = y; ty = w - 1 - x; break;             // turned 90 counter-clockwise
            default: break;
            }
            out.at(tx, ty) = image.at(x, y);
        }
    }
    return out;
}

std::optional<Image> decode(std::span<const std::uint8_t> data, const DecodeLimits& limits)
{
    auto image = decodeAsStored(data, limits);
    if (!image)
        return std::nullopt;
    const int orientation = sniffFormat(data) == ImageFormat::jpeg ? imageOrientation(data) : 1;
    if (orientation == 1)
        return image;
    return applyOrientation(*image, orientation);
}

std::optional<Image> decodeJPEGAtLeast(std::span<const std::uint8_t> data, int width, int height,
                                       const DecodeLimits& limits)
{
    if (sniffFormat(data) != ImageFormat::jpeg)
        return std::nullopt;
    return decodeJpeg(data, limits, std::max(width, 1), std::max(height, 1));
}

std::optional<Image> decodeAsStored(std::span<const std::uint8_t> data, const DecodeLimits& limits)
{
    switch (sniffFormat(data)) {
    case ImageFormat::jpeg: return decodeJpeg(data, limits);
    case ImageFormat::png: return decodePng(data, limits);
    case ImageFormat::unknown: break;
    }
    return std::nullopt;
}

bool decodeSamples(std::span<const std::uint8_t> data, const SampleTarget& target, const DecodeLimits& limits,
                   int atLeastWidth, int atLeastHeight)
{
    switch (sniffFormat(data)) {
    case ImageFormat::jpeg: return decodeJpegSamples(data, target, limits, atLeastWidth, atLeastHeight);
    case ImageFormat::png: return decodePngSamples(data, target, limits);
    case ImageFormat::unknown: break;
    }
    return false;
}

namespace {

void appendToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) { }

std::atomic<std::uint64_t> encodeCount{0};

}  // namespace

std::uint64_t encodesMade() { return encodeCount.load(std::memory_order_relaxed); }

namespace {

// Whether at least half of a row's pixels repeat the one on their left.
bool mostlyRuns(const std::uint8_t* row, int width, std::size_t pixelBytes)
{
    int repeats = 0;
    for (int x = 1; x < width; ++x) {
        const std::uint8_t* pixel = row + std::size_t(x) * pixelBytes;
        repeats += std::memcmp(pixel, pixel - pixelBytes, pixelBytes) == 0;
    }
    return 2 * repeats >= width;
}

// PNG of rows that `row(y, buffer)` gives as blue, green, red (and straight
// alpha) bytes, in `buffer` or elsewhere.
template <class RowOf>
std::optional<std::vector<std::uint8_t>> compressPng(int width, int height, bool alpha, std::size_t sizeHint, PNGRows rows,
                                                     RowOf row)
{
    encodeCount.fetch_add(1, std::memory_order_relaxed);
    std::vector<std::uint8_t> buffer(std::size_t(width) * (alpha ? 4 : 3));
    std::vector<std::uint8_t> out;
    out.reserve(sizeHint);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    // libpng's errors jump back here; only plain data lives in between.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &out, appendToVector, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Adaptive row filters as usual, but zlib's fast matcher: on rendered
    // pages (text and scans) as small as the default level or smaller, and
    // several times as fast; smooth synthetic gradients grow a little.
    png_set_compression_level(png, 3);
    if (rows == PNGRows::unfiltered)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    png_set_bgr(png);
    // Adaptively, a row that is mostly runs of one colour (paper, text,
    // line art) is left as it is: zlib finds its repeats better unfiltered
    // than after any filter, and trying the filters on it is most of the
    // encode's time. Other rows (photographs, gradients) get libpng's pick.
    // The first row is written with all the filters allowed: libpng sets
    // up its rows then, and keeps the row above only if filters that need
    // it are allowed.
    int filters = rows == PNGRows::adaptive ? PNG_ALL_FILTERS : PNG_FILTER_NONE;
    const std::size_t pixelBytes = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* samples = row(y, buffer.data());
        if (rows == PNGRows::adaptive && y > 0) {
            const int wanted = mostlyRuns(samples, width, pixelBytes) ? PNG_FILTER_NONE : PNG_ALL_FILTERS;
            if (wanted != filters)
                png_set_filter(png, PNG_FILTER_TYPE_BASE, filters = wanted);
        }
        png_write_row(png, const_cast<png_bytep>(samples));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    out.shrink_to_fit();
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodePNG(const Image& image, PNGRows rows)
{
    if (image.isEmpty())
        return std::nullopt;
    // Samples as libpng takes them, one row at a time: a copy of the whole
    // picture would cost three quarters of its size again.
    const std::size_t channels = image.hasAlpha ? 4 : 3;
    return compressPng(image.width, image.height, image.hasAlpha, image.pixels.size() * channels / 4, rows,
                       [&](int y, std::uint8_t* o) -> const std::uint8_t* {
                           const std::uint8_t* begin = o;
                           const std::uint32_t* pixel = image.pixels.data() + std::size_t(y) * std::size_t(image.width);
                           for (int x = 0; x < image.width; ++x) {
                               const std::uint32_t p = pixel[x];
                               if (image.hasAlpha) {
                                   const std::uint32_t a = p >> 24;
                                   auto straight = [a](std::uint32_t c) {
                                       return static_cast<std::uint8_t>(a == 0 ? 0 : std::min<std::uint32_t>(255, c * 255 / a));
                                   };
                                   *o++ = straight(p & 0xFF);
                                   *o++ = straight((p >> 8) & 0xFF);
                                   *o++ = straight((p >> 16) & 0xFF);
                                   *o++ = static_cast<std::uint8_t>(a);
                               } else {
                                   *o++ = static_cast<std::uint8_t>(p & 0xFF);
                                   *o++ = static_cast<std::uint8_t>((p >> 8) & 0xFF);
                                   *o++ = static_cast<std::uint8_t>((p >> 16) & 0xFF);
                               }
                           }
                           return begin;
                       });
}

std::optional<std::vector<std::uint8_t>> encodePNG(const Samples& samples)
{
    if (samples.isEmpty() || (samples.channels != 3 && samples.channels != 1))
        return std::nullopt;
    return compressPng(samples.width, samples.height, false, std::size_t(samples.width) * std::size_t(samples.height),
                       PNGRows::adaptive, [&](int y, std::uint8_t* o) -> const std::uint8_t* {
                           const std::uint8_t* row = samples.data + std::size_t(y) * samples.stride;
                           if (samples.channels == 3)
                               return row;
                           for (int x = 0; x < samples.width; ++x)
                               o[3 * x] = o[3 * x + 1] = o[3 * x + 2] = row[x];
                           return o;
                       });
}

std::optional<std::vector<std::uint8_t>> encodeJPEG(const Image& image, double quality)
{
    return encodeJPEG(image, JPEGEncoding{quality, false, false});
}

namespace {

// The pixel as the encoder sees it: colour over white, as 0x00RRGGBB.
std::uint32_t overWhite(std::uint32_t p, bool hasAlpha)
{
    return hasAlpha ? liftedOverWhite(p) : p & 0xFFFFFFu;
}

}  // namespace

bool isGrey(const Image& image)
{
    for (const std::uint32_t p : image.pixels) {
        const std::uint32_t c = overWhite(p, image.hasAlpha);
        const std::uint32_t b = c & 0xFF;
        if (((c >> 8) & 0xFF) != b || (c >> 16) != b)
            return false;
    }
    return true;
}

namespace {

// Luminance as the colour encoder would take it (ITU-R BT.601), of 0x00RRGGBB.
std::uint8_t luma(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return static_cast<std::uint8_t>((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
}

// JPEG of rows that `row(y, buffer)` gives, in `buffer` or elsewhere, with
// `components` samples a pixel in `space`.
template <class RowOf>
std::optional<std::vector<std::uint8_t>> compressJpeg(int width, int height, int components, J_COLOR_SPACE space,
                                                      const JPEGEncoding& options, RowOf row)
{
    encodeCount.fetch_add(1, std::memory_order_relaxed);
    const int q = static_cast<int>(std::lround(std::clamp(options.quality, 0.1, 1.0) * 100));
    std::vector<std::uint8_t> buffer(std::size_t(width) * std::size_t(components));
    unsigned char* encoded = nullptr;
    unsigned long size = 0;

    jpeg_compress_struct info;
    JpegError error;
    installErrorHandler(info, error);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(encoded);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &encoded, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, q, TRUE);
    if (options.compact) {
        info.optimize_coding = TRUE;
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = const_cast<JSAMPROW>(row(static_cast<int>(info.next_scanline), buffer.data()));
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> out(encoded, encoded + size);
    std::free(encoded);
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeJPEG(const Image& image, const JPEGEncoding& options)
{
    if (image.isEmpty())
        return std::nullopt;
    const bool grey = options.grey;
    return compressJpeg(image.width, image.height, grey ? 1 : 4, grey ? JCS_GRAYSCALE : JCS_EXT_BGRX, options,
                        [&](int y, std::uint8_t* row) -> const std::uint8_t* {
                            const std::uint32_t* source = image.pixels.data() + std::size_t(y) * std::size_t(image.width);
                            if (grey) {
                                for (int x = 0; x < image.width; ++x) {
                                    const std::uint32_t c = overWhite(source[x], image.hasAlpha);
                                    row[std::size_t(x)] = luma(c >> 16, (c >> 8) & 0xFF, c & 0xFF);
                                }
                            } else if (image.hasAlpha) {
                                // Premultiplied colour over white: c + (255 - a).
                                for (int x = 0; x < image.width; ++x) {
                                    const std::uint32_t p = source[x], a = p >> 24;
                                    row[std::size_t(x) * 4] = static_cast<std::uint8_t>((p & 0xFF) + 255 - a);
                                    row[std::size_t(x) * 4 + 1] = static_cast<std::uint8_t>(((p >> 8) & 0xFF) + 255 - a);
                                    row[std::size_t(x) * 4 + 2] = static_cast<std::uint8_t>(((p >> 16) & 0xFF) + 255 - a);
                                }
                            } else {
                                return reinterpret_cast<const std::uint8_t*>(source);
                            }
                            return row;
                        });
}

std::optional<std::vector<std::uint8_t>> encodeJPEG(const Samples& samples, const JPEGEncoding& options)
{
    if (samples.isEmpty() || (samples.channels != 3 && samples.channels != 1))
        return std::nullopt;
    const bool grey = options.grey || samples.channels == 1;
    return compressJpeg(samples.width, samples.height, grey ? 1 : 3, grey ? JCS_GRAYSCALE : JCS_EXT_BGR, options,
                        [&](int y, std::uint8_t* row) -> const std::uint8_t* {
                            const std::uint8_t* source = samples.data + std::size_t(y) * samples.stride;
                            if (!grey || samples.channels == 1)
                                return source;
                            for (int x = 0; x < samples.width; ++x)
                                row[std::size_t(x)] = luma(source[3 * x + 2], source[3 * x + 1], source[3 * x]);
                            return row;
                        });
}

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path, std::uintmax_t maxBytes)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > maxBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return bytes;
}

}  // namespace quillo::imaging
