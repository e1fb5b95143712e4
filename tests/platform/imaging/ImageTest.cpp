#include "platform/imaging/Image.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/ExifJpeg.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <optional>
#include <vector>

namespace quillo::imaging {
namespace {

using test::pdf::makeJPEG;
using test::pdf::makePNG;

std::uint32_t rgbOf(std::uint32_t p) { return p & 0xFFFFFF; }

// True when the colour is within `tolerance` of the expected one on each channel.
bool near(std::uint32_t actual, std::uint32_t expected, int tolerance = 40)
{
    for (int shift : {0, 8, 16}) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return false;
    }
    return true;
}

TEST(ImageTest, sniffsAndProbesWithoutDecoding)
{
    const auto jpeg = makeJPEG(64, 48, 6);
    const auto png = makePNG(30, 20);
    EXPECT_EQ(sniffFormat(jpeg), ImageFormat::jpeg);
    EXPECT_EQ(sniffFormat(png), ImageFormat::png);
    const std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(sniffFormat(text), ImageFormat::unknown);
    EXPECT_FALSE(probe(text));

    const auto info = probe(jpeg);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, 48);
    EXPECT_EQ(info->orientation, 6);
    EXPECT_EQ(info->components, 3);
    EXPECT_EQ(info->uprightWidth(), 48);
    EXPECT_EQ(info->uprightHeight(), 64);
    EXPECT_EQ(probe(png)->width, 30);
}

TEST(ImageTest, orientationTagAbsentOrBrokenIsOne)
{
    EXPECT_EQ(imageOrientation(makeJPEG(16, 16)), 1);
    auto broken = makeJPEG(16, 16, 8);
    broken[2 + 4 + 6] = 'X';  // TIFF byte order mark destroyed
    EXPECT_EQ(imageOrientation(broken), 1);
    const std::vector<std::uint8_t> cut(broken.begin(), broken.begin() + 12);
    EXPECT_EQ(imageOrientation(cut), 1);
    EXPECT_EQ(imageOrientation(makePNG(4, 4)), 1);
}

TEST(ImageTest, readsTheFocalLengthForThe35mmFrame)
{
    struct Case {
        const char* name;
        bool little;
        std::optional<std::uint16_t> focal;
        std::optional<int> want;
    };
    const Case cases[] = {
        {"Intel byte order, 26 mm", true, 26, 26},
        {"Motorola byte order, 77 mm", false, 77, 77},
        {"0: not known", true, 0, std::nullopt},
        {"no camera's directory", false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto jpeg = test::withFocalLength(makeJPEG(16, 16), c.little, c.focal);
        EXPECT_EQ(focalLengthIn35mm(jpeg), c.want);
        EXPECT_EQ(imageOrientation(jpeg), 1);
        EXPECT_TRUE(decode(jpeg));
    }
    EXPECT_EQ(focalLengthIn35mm(makeJPEG(16, 16)), std::nullopt);
    EXPECT_EQ(focalLengthIn35mm(makePNG(4, 4)), std::nullopt);
    // The orientation is still read beside it.
    auto turned = test::withFocalLength(makeJPEG(16, 16), true, 28);
    turned[2 + 4 + 6 + 8 + 2 + 8] = 6;  // the first entry's value
    EXPECT_EQ(imageOrientation(turned), 6);
    EXPECT_EQ(focalLengthIn35mm(turned), 28);
}

// The stored picture: left half red, right half blue, a green band on top.
// Each orientation must bring the green band where that turn puts it.
TEST(ImageTest, decodeAppliesEachOrientationOnce)
{
    struct Case {
        const char* name;
        int orientation;
        int width, height;             // upright
        std::uint32_t topLeft, bottomRight;
    };
    const Case cases[] = {
        {"upright", 1, 80, 40, 0x00FF00, 0x0000FF},
        {"mirrored", 2, 80, 40, 0x00FF00, 0xFF0000},
        {"turned 180", 3, 80, 40, 0x0000FF, 0x00FF00},
        {"turned 90 clockwise", 6, 40, 80, 0xFF0000, 0x00FF00},
        {"turned 90 counter-clockwise", 8, 40, 80, 0x00FF00, 0xFF0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = decode(makeJPEG(80, 40, c.orientation, 0.95));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_TRUE(near(rgbOf(image->at(1, 1)), c.topLeft)) << std::hex << image->at(1, 1);
        EXPECT_TRUE(near(rgbOf(image->at(image->width - 2, image->height - 2)), c.bottomRight))
            << std::hex << image->at(image->width - 2, image->height - 2);
    }
}

TEST(ImageTest, refusesPicturesBeyondTheLimits)
{
    const auto jpeg = makeJPEG(200, 100);
    EXPECT_FALSE(decode(jpeg, {.maxPixels = 10'000, .maxSide = 40'000}));
    EXPECT_FALSE(decode(jpeg, {.maxPixels = 1'000'000, .maxSide = 150}));
    EXPECT_FALSE(decode(makePNG(200, 100), {.maxPixels = 10'000, .maxSide = 40'000}));
    EXPECT_TRUE(decode(jpeg, {.maxPixels = 20'000, .maxSide = 200}));
}

// Bounds this process's address space; sanitizers map terabytes of shadow
// memory, so under them nothing is bounded (and the sizes alone are checked).
bool boundAddressSpace(rlim_t bytes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)bytes;
    return true;
#else
    const rlimit bound{bytes, bytes};
    return setrlimit(RLIMIT_AS, &bound) == 0;
#endif
}

// Pictures beyond the limits decode reduced when asked: to the largest size
// within them, the decoder scaling by eighths on the way and the rest
// averaged row by row; the colours stay where they were.
TEST(ImageTest, reducedDecodeFitsTheLimitsThroughTheDecodersOwnScaling)
{
    struct Case {
        const char* name;
        DecodeLimits limits;
        int width, height;  // what comes out
        int eighths;        // what the decoder is asked for
    };
    const Case cases[] = {
        {"within the limits", {.maxPixels = 1'000'000, .maxSide = 40'000, .reduce = true}, 800, 400, 8},
        {"a quarter, by the decoder alone", {.maxPixels = 20'000, .maxSide = 40'000, .reduce = true}, 200, 100, 2},
        {"between eighths, averaged after", {.maxPixels = 12'000, .maxSide = 40'000, .reduce = true}, 154, 77, 2},
        {"bounded by a side", {.maxPixels = 1'000'000, .maxSide = 300, .reduce = true}, 300, 150, 3},
    };
    const auto jpeg = makeJPEG(800, 400, 1, 0.95);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = reducedSize(800, 400, c.limits);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        EXPECT_EQ(size.eighths, c.eighths);
        const auto image = decode(jpeg, c.limits);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_TRUE(near(rgbOf(image->at(2, 2)), 0x00FF00)) << std::hex << image->at(2, 2);
        EXPECT_TRUE(near(rgbOf(image->at(c.width / 4, c.height * 3 / 4)), 0xFF0000));
        EXPECT_TRUE(near(rgbOf(image->at(c.width * 3 / 4, c.height * 3 / 4)), 0x0000FF));
    }
    EXPECT_FALSE(decode(makePNG(200, 100), {.maxPixels = 10'000, .maxSide = 40'000, .reduce = true}))
        << "a PNG cannot be decoded reduced";
}

// A JPEG of 65,500 × 65,500 pixels (its header says so; the scan is cut
// short, which the decoder fills in) decodes reduced within an address
// space far smaller than its full 17 GB: the decoder was asked for the
// reduced size, never for the whole picture.
TEST(ImageTest, aHugeJpegDecodesReducedWithinLittleMemory)
{
    const auto jpeg = test::pdf::withStatedSize(makeJPEG(16, 16), 65'500, 65'500);
    ASSERT_EQ(probe(jpeg)->width, 65'500);
    const DecodeLimits limits{.maxPixels = 1'000'000, .maxSide = 40'000, .reduce = true};
    EXPECT_EQ(reducedSize(65'500, 65'500, limits).eighths, 1);
    EXPECT_FALSE(decode(jpeg)) << "refused without reduce";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!boundAddressSpace(1u << 30))
                std::_Exit(2);
            const auto image = decode(jpeg, limits);
            std::_Exit(image && image->width == 1000 && image->height == 1000 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ImageTest, damagedDataFailsInsteadOfCrashing)
{
    auto jpeg = makeJPEG(64, 64);
    for (std::size_t cut : {std::size_t(3), std::size_t(20), jpeg.size() / 2}) {
        SCOPED_TRACE(cut);
        const std::vector<std::uint8_t> part(jpeg.begin(), jpeg.begin() + static_cast<long>(cut));
        (void)decode(part);  // a partial scan may decode grey; the header-only cuts must fail
    }
    const std::vector<std::uint8_t> header(jpeg.begin(), jpeg.begin() + 20);
    EXPECT_FALSE(decode(header));
    auto png = makePNG(32, 32);
    png.resize(png.size() / 2);
    EXPECT_FALSE(decode(png));
}

TEST(ImageTest, pngKeepsAlphaAndRoundTrips)
{
    const auto image = decode(makePNG(20, 20, true));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->hasAlpha);
    EXPECT_EQ(image->at(15, 15), 0x80000080u);  // premultiplied half blue survives the round trip
    EXPECT_EQ(image->at(2, 15), 0xFFFF0000u);

    const auto opaque = decode(makePNG(20, 20, false));
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->hasAlpha);
    const auto again = decode(*encodePNG(*opaque));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixels, opaque->pixels);
}

// Both ways of preparing the rows give back every pixel, with and without
// alpha, on pictures where filters matter (a gradient) and where they do not
// (text-like strokes on white), at widths that end mid-byte of a filter run.
TEST(ImageTest, pngRowsEitherWayGiveBackEveryPixel)
{
    struct Case {
        const char* name;
        int width, height;
        bool alpha;
        std::uint32_t (*pixel)(int x, int y);
    };
    const Case cases[] = {
        {"a smooth gradient", 97, 40, false,
         [](int x, int y) { return 0xFF000000u | std::uint32_t(x * 2) << 16 | std::uint32_t(y * 5) << 8 | 0x40u; }},
        {"strokes on white", 131, 33, false,
         [](int x, int y) { return (x % 9 < 2 || y % 11 == 0) ? 0xFF202020u : 0xFFFFFFFFu; }},
        {"premultiplied half-transparent stripes", 17, 9, true,
         [](int x, int) { return x % 2 ? 0x80000080u : 0xFF00FF00u; }},
        {"one pixel", 1, 1, false, [](int, int) { return 0xFF123456u; }},
        {"one row of runs", 40, 1, false, [](int x, int) { return x < 30 ? 0xFFFFFFFFu : 0xFF000000u; }},
        {"one column", 1, 25, false, [](int, int y) { return 0xFF000000u | std::uint32_t(y * 10); }},
        // Plain and grainy rows by turns, so that the rows' filters change
        // again and again within the picture.
        {"paper rows between grainy rows", 61, 30, false,
         [](int x, int y) {
             return (y / 2) % 3 == 0 ? 0xFFFFFFFFu : 0xFF000000u | std::uint32_t((x * 7919 + y * 104729) % 0xFFFFFF);
         }},
        {"transparent rows between grainy rows", 29, 14, true,
         [](int x, int y) { return y % 3 == 1 ? 0u : 0xFF000000u | std::uint32_t((x * 131 + y * 17) % 251) << 8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image(c.width, c.height);
        image.hasAlpha = c.alpha;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                image.at(x, y) = c.pixel(x, y);
        for (const PNGRows rows : {PNGRows::adaptive, PNGRows::unfiltered}) {
            SCOPED_TRACE(rows == PNGRows::adaptive ? "adaptive" : "unfiltered");
            const auto png = encodePNG(image, rows);
            ASSERT_TRUE(png);
            const auto back = decode(*png);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->width, c.width);
            EXPECT_EQ(back->hasAlpha, c.alpha);
            EXPECT_EQ(back->pixels, image.pixels);
        }
    }
}

// Adaptive rows cost nothing on drawn pages (runs of paper and strokes
// compress as well as unfiltered) and keep their gain on continuous tone.
TEST(ImageTest, adaptivePNGRowsAreNoLargerThanUnfilteredOnDrawnPagesAndSmallerOnGradients)
{
    const auto paint = [](int width, int height, auto pixel) {
        Image image(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.at(x, y) = pixel(x, y);
        return image;
    };
    // Lines of antialiased "glyphs" on white: stems and bars from a few
    // shapes repeated along each line, their edges in the greys that
    // coverage gives, words apart, margins around.
    const Image page = paint(400, 300, [](int x, int y) -> std::uint32_t {
        const int line = y % 24, cell = x % 9, glyph = (x / 9 + y / 24) % 5;
        if (line >= 14 || cell >= 7 || x < 20 || x > 380 || (x / 9) % 6 == 5)
            return 0xFFFFFFFFu;
        const int stem = 1 + glyph % 3;
        const bool bar = glyph % 2 == 0 && (line == 3 || line == 12) && cell < 6;
        std::uint32_t grey = 0xFF;
        if (cell == stem || bar)
            grey = 0x10;
        else if (cell == stem + 1 || cell == stem - 1)
            grey = std::uint32_t(0x40 + ((line * 3 + glyph * 5 + cell) % 12) * 0x10);
        return 0xFF000000u | grey * 0x010101u;
    });
    const Image gradient = paint(300, 200, [](int x, int y) {
        return 0xFF000000u | std::uint32_t(x * 255 / 300) << 16 | std::uint32_t(y * 255 / 200) << 8
               | std::uint32_t((x + y) * 255 / 500);
    });
    const auto size = [](const Image& image, PNGRows rows) { return encodePNG(image, rows).value().size(); };
    EXPECT_LE(size(page, PNGRows::adaptive), size(page, PNGRows::unfiltered));
    EXPECT_LT(size(gradient, PNGRows::adaptive), size(gradient, PNGRows::unfiltered) * 3 / 4);
}

TEST(ImageTest, jpegQualityIsRaisedToATenth)
{
    Image noisy(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noisy.at(x, y) = 0xFF000000u | std::uint32_t((x * 37 + y * 91) % 256) << 8;
    const auto low = encodeJPEG(noisy, 0.01);
    const auto tenth = encodeJPEG(noisy, 0.1);
    const auto high = encodeJPEG(noisy, 0.95);
    ASSERT_TRUE(low && tenth && high);
    EXPECT_EQ(*low, *tenth);
    EXPECT_LT(tenth->size(), high->size());
    EXPECT_FALSE(encodeJPEG(Image(), 0.5));
}

// A picture with grain, grey or in colour.
Image grainy(int width, int height, bool colour)
{
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = std::uint32_t((x * 7 + y * 3 + (x * y) % 23) % 256);
            image.at(x, y) = 0xFF000000u | (v << 16) | ((colour ? 255 - v : v) << 8) | v;
        }
    return image;
}

TEST(ImageTest, greyAndCompactEncodingsKeepThePixels)
{
    Image translucentGrey(4, 4, true);
    for (auto& p : translucentGrey.pixels)
        p = 0x80404040u;  // premultiplied grey at half alpha: grey over white too
    Image translucentColour(4, 4, true);
    for (auto& p : translucentColour.pixels)
        p = 0x80400000u;
    EXPECT_TRUE(isGrey(grainy(16, 16, false)));
    EXPECT_FALSE(isGrey(grainy(16, 16, true)));
    EXPECT_TRUE(isGrey(translucentGrey));
    EXPECT_FALSE(isGrey(translucentColour));

    const Image grey = grainy(300, 200, false);
    struct Case {
        const char* name;
        JPEGEncoding encoding;
        int components;
    };
    const Case cases[] = {
        {"colour", {0.8, false, false}, 3},
        {"grey", {0.8, true, false}, 1},
        {"grey and compact", {0.8, true, true}, 1},
        {"colour and compact", {0.8, false, true}, 3},
    };
    const auto plain = encodeJPEG(grey, 0.8);
    ASSERT_TRUE(plain);
    const auto errorOf = [&grey](const std::vector<std::uint8_t>& jpeg) {
        const auto back = decode(jpeg);
        if (!back || back->width != grey.width || back->height != grey.height)
            return 255.0;
        long difference = 0;
        for (std::size_t i = 0; i < grey.pixels.size(); ++i)
            difference += std::abs(int(grey.pixels[i] & 0xFF) - int(back->pixels[i] & 0xFF));
        return double(difference) / double(grey.pixels.size());
    };
    const double plainError = errorOf(*plain);
    EXPECT_LT(plainError, 8.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto jpeg = encodeJPEG(grey, c.encoding);
        ASSERT_TRUE(jpeg);
        const auto info = probe(*jpeg);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->components, c.components);
        if (c.encoding.compact || c.encoding.grey) {
            EXPECT_LT(jpeg->size(), plain->size());
        }
        // No further loss than the plain encoding's at the same quality.
        EXPECT_LT(errorOf(*jpeg), plainError + 0.5);
    }
}

TEST(ImageTest, jpegDecodesAtTheSmallestScaleThatCoversTheSizeWanted)
{
    const auto jpeg = makeJPEG(1700, 2200, 3);  // tagged as turned: never applied here
    struct Case {
        const char* name;
        int wantedWidth, wantedHeight;
        int width, height;
    };
    const Case cases[] = {
        {"three quarters", 1224, 1584, 1275, 1650},
        {"all of it", 1700, 2200, 1700, 2200},
        {"more than it has", 4000, 4000, 1700, 2200},
        {"an eighth", 10, 10, 213, 275},
        {"the taller need decides", 200, 1200, 1063, 1375},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = decodeJPEGAtLeast(jpeg, c.wantedWidth, c.wantedHeight);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
    }
    // As stored: the green band stays on top of a picture tagged as turned.
    const auto stored = decodeJPEGAtLeast(makeJPEG(80, 40, 3, 0.95), 80, 40);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(near(rgbOf(stored->at(1, 1)), 0x00FF00)) << std::hex << stored->at(1, 1);
    EXPECT_FALSE(decodeJPEGAtLeast(makePNG(8, 8), 4, 4));
    EXPECT_FALSE(decodeJPEGAtLeast(jpeg, 100, 100, {.maxPixels = 1000, .maxSide = 40'000}));
}

// The samples of an image, blue, green, red, rows `stride` bytes apart.
std::vector<std::uint8_t> bgrOf(const Image& image, std::size_t stride)
{
    std::vector<std::uint8_t> bytes(stride * std::size_t(image.height), 0xEE);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.at(x, y);
            std::uint8_t* o = bytes.data() + std::size_t(y) * stride + std::size_t(x) * 3;
            o[0] = p & 0xFF;
            o[1] = (p >> 8) & 0xFF;
            o[2] = (p >> 16) & 0xFF;
        }
    return bytes;
}

// Decoded into samples, a picture has the pixels the image decoders give
// (transparency laid over white), whatever the rows' stride; a picture
// beyond the limits or refused by its target is not decoded at all.
TEST(ImageTest, samplesDecodeToThePixelsOfTheImageDecoders)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        int atLeastWidth, atLeastHeight;
        std::size_t padding;  // bytes past each row
        Image expected;
    };
    const auto colour = makeJPEG(120, 80, 6, 0.9);
    const auto opaque = makePNG(20, 20, false);
    Image halfBlueOverWhite = *decode(makePNG(20, 20, true));
    for (auto& p : halfBlueOverWhite.pixels) {
        const std::uint32_t lift = 255 - (p >> 24);
        p = 0xFF000000u | ((((p >> 16) & 0xFF) + lift) << 16) | ((((p >> 8) & 0xFF) + lift) << 8) | ((p & 0xFF) + lift);
    }
    const Case cases[] = {
        {"a JPEG as stored, its orientation not applied", colour, 0, 0, 0, *decodeAsStored(colour)},
        {"a JPEG at the decoder's scale", colour, 30, 20, 0, *decodeJPEGAtLeast(colour, 30, 20)},
        {"rows with room past them", colour, 0, 0, 13, *decodeAsStored(colour)},
        {"an opaque PNG", opaque, 0, 0, 0, *decode(opaque)},
        {"a PNG with transparency, over white", makePNG(20, 20, true), 0, 0, 5, halfBlueOverWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes;
        std::size_t stride = 0;
        const bool ok = decodeSamples(
            c.data,
            [&](int width, int height) {
                stride = std::size_t(width) * 3 + c.padding;
                bytes.assign(stride * std::size_t(height), 0xEE);
                return Samples{bytes.data(), width, height, stride, 3};
            },
            {}, c.atLeastWidth, c.atLeastHeight);
        ASSERT_TRUE(ok);
        ASSERT_EQ(bytes.size(), stride * std::size_t(c.expected.height));
        const auto expected = bgrOf(c.expected, stride);
        int wrong = 0;
        for (int y = 0; y < c.expected.height; ++y)
            for (std::size_t i = 0; i < std::size_t(c.expected.width) * 3; ++i)
                wrong += bytes[std::size_t(y) * stride + i] != expected[std::size_t(y) * stride + i];
        EXPECT_EQ(wrong, 0);
        if (c.padding > 0) {
            EXPECT_EQ(bytes[stride - 1], 0xEE) << "the room past a row is left alone";
        }
    }

    int asked = 0;
    const auto refuse = [&](int, int) {
        ++asked;
        return Samples{};
    };
    EXPECT_FALSE(decodeSamples(colour, refuse));
    EXPECT_FALSE(decodeSamples(opaque, refuse));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(decodeSamples(colour, refuse, {.maxPixels = 100, .maxSide = 40'000}));
    EXPECT_FALSE(decodeSamples(opaque, refuse, {.maxPixels = 100, .maxSide = 40'000}));
    EXPECT_EQ(asked, 2) << "a picture beyond the limits is refused before any memory is asked for";
    std::vector<std::uint8_t> small(16 * 16 * 3);
    EXPECT_FALSE(decodeSamples(colour, [&](int, int) { return Samples{small.data(), 16, 16, 48, 3}; }))
        << "room of another size is not written";
    const std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o'};
    EXPECT_FALSE(decodeSamples(text, refuse));
}

// Samples kept elsewhere encode to the very bytes the image's own would
// (JPEG), or to the same pixels (PNG); one sample a pixel is grey.
TEST(ImageTest, samplesEncodeAsTheImageDoes)
{
    const Image picture = grainy(97, 61, true);
    const std::size_t stride = 97 * 3 + 7;
    auto bytes = bgrOf(picture, stride);
    const Samples samples{bytes.data(), picture.width, picture.height, stride, 3};
    struct Case {
        const char* name;
        JPEGEncoding encoding;
    };
    const Case cases[] = {
        {"colour", {0.8, false, false}},
        {"grey", {0.8, true, false}},
        {"compact", {0.6, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fromSamples = encodeJPEG(samples, c.encoding);
        const auto fromImage = encodeJPEG(picture, c.encoding);
        ASSERT_TRUE(fromSamples && fromImage);
        EXPECT_EQ(*fromSamples, *fromImage);
    }
    const auto png = encodePNG(samples);
    ASSERT_TRUE(png);
    const auto back = decode(*png);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->hasAlpha);
    EXPECT_EQ(back->pixels, picture.pixels);

    const Image greyPicture = grainy(40, 30, false);
    std::vector<std::uint8_t> luma(40 * 30);
    for (std::size_t i = 0; i < luma.size(); ++i)
        luma[i] = greyPicture.pixels[i] & 0xFF;
    const Samples greySamples{luma.data(), 40, 30, 40, 1};
    const auto greyJpeg = encodeJPEG(greySamples, {0.9, false, false});
    ASSERT_TRUE(greyJpeg);
    EXPECT_EQ(probe(*greyJpeg)->components, 1);
    EXPECT_EQ(*greyJpeg, *encodeJPEG(greyPicture, {0.9, true, false}));
    const auto greyPng = decode(*encodePNG(greySamples));
    ASSERT_TRUE(greyPng);
    EXPECT_EQ(greyPng->pixels, greyPicture.pixels);

    EXPECT_FALSE(encodeJPEG(Samples{}, {}));
    EXPECT_FALSE(encodePNG(Samples{bytes.data(), 4, 4, 16, 4})) << "four samples a pixel are not taken";
}

}  // namespace
}  // namespace quillo::imaging
