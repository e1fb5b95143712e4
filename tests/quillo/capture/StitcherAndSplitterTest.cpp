/*
 * Tests joining several photos into one picture and cutting an open book into two pages. Stitching
 * is checked by cropping overlapping frames from a known scene and comparing the joined result
 * with it, while step() and canvas() are checked on bare numbers. Splitting uses a drawn spread
 * whose gutter position is known. Flat pictures serve both parts as input with nothing to align or
 * detect, which forces the fallbacks: frames laid edge to edge, and a cut in the middle.
 */
#include "quillo/capture/ImageStitcher.h"
#include "quillo/capture/SpreadSplitter.h"

#include "platform/camera/JpegOrientation.h"
#include "platform/concurrency/Spawn.h"
#include "platform/imageproc/Compositing.h"
#include "platform/imaging/Image.h"
#include "quillo/capture/ImagePipeline.h"
#include "quillo/pdf/engine/PDFEngineError.h"
#include "tests/platform/vision/fixtures/SyntheticPictures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillo::capture {
namespace {

using Bytes = std::vector<std::uint8_t>;
using concurrency::syncWait;

// High quality keeps compression noise small against the pixel tolerances used below; value()
// makes a failed encoding surface at once.
Bytes jpeg(const imaging::Image& image) { return imaging::encodeJPEG(image, 0.95).value(); }

imaging::Image flat(int width, int height, std::uint32_t argb)
{
    imaging::Image image(width, height);
    std::fill(image.pixels.begin(), image.pixels.end(), argb);
    return image;
}

// Average difference per colour channel, from 0 to 255, sampled at every third pixel in both
// directions. `b` must be at least as large as `a`, since only the size of `a` bounds the loops.
double meanDifference(const imaging::Image& a, const imaging::Image& b)
{
    double sum = 0;
    for (int y = 0; y < a.height; y += 3)
        for (int x = 0; x < a.width; x += 3)
            for (int shift : {0, 8, 16})
                sum += std::abs(static_cast<int>((a.at(x, y) >> shift) & 0xFF) - static_cast<int>((b.at(x, y) >> shift) & 0xFF));
    // (n + 2) / 3 is the number of samples along a side, rounded up: 640 rows give 214 samples,
    // the last at row 639.
    return sum / (3.0 * ((a.height + 2) / 3) * ((a.width + 2) / 3));
}

TEST(ImageStitcher, PlacesOverlappingCropsOfOneSceneBackWhereTheyCameFrom)
{
    const imaging::Image scene = test::vision::texturedScene(1000, 1200, 11);
    struct Case {
        const char* name;
        StitchAxis axis;
        std::vector<graphics::Point> origins;  // of each crop in the scene
        int width, height;                     // of each crop
    };
    // Consecutive crops overlap widely, for instance by 640 − 280 = 360 rows in the first case,
    // which gives the registration shared texture to work with.
    const Case cases[] = {
        {"vertical, steps 280 and 250", StitchAxis::vertical, {{0, 0}, {0, 280}, {0, 530}}, 500, 640},
        {"horizontal, steps 290 and 210", StitchAxis::horizontal, {{0, 100}, {290, 100}, {500, 100}}, 500, 420},
        {"free, the second crop to the left", StitchAxis::free, {{200, 0}, {80, 300}, {300, 560}}, 500, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> frames;
        // The bounding box of the crops is the size a correct result must have. In the free case
        // it runs from x 80 to 800 and y 0 to 1160, so 720 × 1160 pixels.
        double minX = 1e9, minY = 1e9, maxX = 0, maxY = 0;
        for (const auto& o : c.origins) {
            frames.push_back(jpeg(imageproc::cropped(scene, int(o.x), int(o.y), c.width, c.height)));
            minX = std::min(minX, o.x);
            minY = std::min(minY, o.y);
            maxX = std::max(maxX, o.x + c.width);
            maxY = std::max(maxY, o.y + c.height);
        }
        std::vector<double> progress;
        ImageStitcher stitcher;
        const StitchResult result =
            syncWait(stitcher.stitch(frames, c.axis, [&](double f) { progress.push_back(f); }));
        EXPECT_EQ(result.frameCount, 3);
        // Three frames have two joins, and both must come from registration rather than the
        // edge-to-edge fallback.
        EXPECT_EQ(result.alignedJoins, 2);
        const double wantW = c.axis == StitchAxis::vertical ? c.width : maxX - minX;
        const double wantH = c.axis == StitchAxis::horizontal ? c.height : maxY - minY;
        EXPECT_NEAR(result.pixelSize.width, wantW, 3);
        EXPECT_NEAR(result.pixelSize.height, wantH, 3);
        // The picture is the scene again where the crops cover it.
        const auto picture = imaging::decode(result.imageData).value();
        // The result may be up to 3 pixels off the expected size, so the comparison is limited to
        // the part both have.
        const int w = std::min(picture.width, int(wantW)), h = std::min(picture.height, int(wantH));
        const imaging::Image part = imageproc::cropped(picture, 0, 0, w, h);
        const imaging::Image truth = imageproc::cropped(scene, int(minX), int(minY), w, h);
        if (c.axis != StitchAxis::free) {  // free leaves uncovered corners black
            EXPECT_LT(meanDifference(part, truth), 8);
        }
        ASSERT_FALSE(progress.empty());
        // Registration takes the first 70 % of the progress, spread evenly over the frames: the
        // second of three reports is 2/3 × 0.7 ≈ 0.47 and the third 0.7. Composing and encoding
        // fill the rest up to 1.
        EXPECT_NEAR(progress[1], 2.0 / 3 * 0.7, 1e-9);
        EXPECT_DOUBLE_EQ(progress[2], 0.7);
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    }
}

TEST(ImageStitcher, FallsBackToEdgeToEdgeWhenNothingCanBeMeasured)
{
    // A uniform grey has no detail to register, so no join counts as aligned and the sizes simply
    // add up: 3 × 750 = 2250 high, and 2 × 500 = 1000 wide.
    const Bytes frame = jpeg(flat(500, 750, 0xFF808080u));
    ImageStitcher stitcher;
    const StitchResult vertical = syncWait(stitcher.stitch({frame, frame, frame}, StitchAxis::vertical));
    EXPECT_EQ(vertical.alignedJoins, 0);
    EXPECT_EQ(vertical.pixelSize, (SizeF{500, 2250}));
    const StitchResult horizontal = syncWait(stitcher.stitch({frame, frame}, StitchAxis::horizontal));
    EXPECT_EQ(horizontal.pixelSize, (SizeF{1000, 750}));
}

TEST(ImageStitcher, CancellingDuringRegistrationEndsTheStitch)
{
    const Bytes frame = jpeg(flat(200, 300, 0xFF808080u));
    ImageStitcher stitcher;
    std::vector<double> progress;
    const std::vector<Bytes> frames(3, frame);
    auto run = [&]() -> concurrency::Task<void> {
        // The token has to be fetched inside the task, since it belongs to the running task. The
        // callback keeps its own copy of it, while `progress` is captured by reference and stays
        // valid because syncWait blocks until the task has ended.
        const concurrency::CancellationToken token = co_await concurrency::currentCancellation();
        const auto cancelAfterTheFirstJoin = [&progress, token](double f) {
            progress.push_back(f);
            token.cancel();
        };
        co_await stitcher.stitch(frames, StitchAxis::vertical, cancelAfterTheFirstJoin);
    };
    EXPECT_THROW(syncWait(concurrency::taskFrom(run)), concurrency::CancellationError);
    // One report means the stitch noticed the cancellation before it finished another frame.
    EXPECT_EQ(progress.size(), 1u);
}

TEST(ImageStitcher, SingleUsableFrameAndBadInput)
{
    ImageStitcher stitcher;
    const Bytes frame = jpeg(flat(320, 240, 0xFF336699u));
    const StitchResult single = syncWait(stitcher.stitch({frame, Bytes{'x', 'y'}}, StitchAxis::vertical));
    // With one readable frame left, its original bytes come back without another round of JPEG
    // loss; the unreadable one is dropped and not counted.
    EXPECT_EQ(single.imageData, frame);
    EXPECT_EQ(single.frameCount, 1);
    EXPECT_EQ(single.alignedJoins, 0);
    EXPECT_EQ(single.pixelSize, (SizeF{320, 240}));

    // An empty list and a list with nothing readable fail with different exception types.
    EXPECT_THROW(syncWait(stitcher.stitch({}, StitchAxis::free)), pdf::PDFEngineFailure);
    try {
        syncWait(stitcher.stitch({Bytes{1, 2, 3}}, StitchAxis::free));
        ADD_FAILURE() << "no failure";
    } catch (const ImagePipelineFailure& failure) {
        EXPECT_EQ(failure.code, ImagePipelineError::unreadableImage);
    }
}

TEST(ImageStitcher, StepsAndCanvasSizes)
{
    bool aligned = false;
    struct Step {
        const char* name;
        StitchAxis axis;
        std::optional<graphics::Point> translation;
        graphics::Point want;
        bool aligned;
    };
    // A step is where the next frame goes relative to the one before. The horizontal translation
    // is negated: tx = −400 moves the frame 400 to the right. Without a usable translation the
    // step is the full frame size, downwards for vertical and free, to the right for horizontal.
    const Step steps[] = {
        {"vertical reads ty", StitchAxis::vertical, graphics::Point{-30, 600}, {0, 600}, true},
        {"horizontal reads minus tx, ignores ty", StitchAxis::horizontal, graphics::Point{-400, 90}, {400, 0}, true},
        {"free reads both", StitchAxis::free, graphics::Point{50, 300}, {-50, 300}, true},
        {"a move of 2 pixels is not trusted", StitchAxis::free, graphics::Point{-1, 1}, {0, 1500}, false},
        {"no registration, vertical", StitchAxis::vertical, std::nullopt, {0, 1500}, false},
        {"no registration, horizontal", StitchAxis::horizontal, std::nullopt, {1000, 0}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // `aligned` is an output set on each call, so it has to be read before the next row
        // overwrites it.
        EXPECT_EQ(ImageStitcher::step(s.axis, s.translation, {1000, 1500}, aligned), s.want);
        EXPECT_EQ(aligned, s.aligned);
    }

    struct Canvas {
        const char* name;
        std::vector<SizeF> sizes;
        std::vector<graphics::Point> offsets;
        int width, height;
    };
    const std::vector<SizeF> three(3, SizeF{1000, 1500});
    std::vector<graphics::Point> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back({4032.0 * i, 0});
    std::vector<graphics::Point> receipt;  // 100 frames, 1500 apart
    for (int i = 0; i < 100; ++i)
        receipt.push_back({0, 1500.0 * i});
    // In the third case the frames reach from x −200 to 100 + 1000, hence 1300 wide. The twenty
    // frames would need 80640 × 3024, about 244 million pixels; scaling by √(120 / 243.9) ≈ 0.7015
    // gives 56569 × 2121. The strip would be 150,000 high, so the side limit decides: 65500 /
    // 150000 ≈ 0.437, and 1000 wide becomes 437.
    const Canvas canvases[] = {
        {"registered steps", three, {{0, 0}, {0, 600}, {0, 1150}}, 1000, 2650},
        {"fallback steps", three, {{0, 0}, {0, 1500}, {0, 3000}}, 1000, 4500},
        {"a shift to the left widens the canvas", three, {{0, 0}, {-200, 600}, {100, 1150}}, 1300, 2650},
        {"twenty wide frames are scaled under 120 million pixels", std::vector<SizeF>(20, SizeF{4032, 3024}), twenty,
         56569, 2121},
        {"a long strip stays within JPEG's 65,500 pixels", std::vector<SizeF>(100, SizeF{1000, 1500}), receipt, 437,
         65500},
    };
    for (const Canvas& c : canvases) {
        SCOPED_TRACE(c.name);
        const auto canvas = ImageStitcher::canvas(c.sizes, c.offsets);
        ASSERT_TRUE(canvas.has_value());
        EXPECT_EQ(canvas->width, c.width);
        EXPECT_EQ(canvas->height, c.height);
        // Rounding each side to whole pixels can lift the product slightly above the limit, by up
        // to about half the sum of the sides; the allowance covers that.
        EXPECT_LE(double(canvas->width) * canvas->height, ImageStitcher::kMaximumPixels + 70000);
    }
    // A frame without width leaves no area to draw on, so there is no canvas.
    EXPECT_FALSE(ImageStitcher::canvas({{0, 100}}, {{0, 0}}));
}

TEST(StitchAxis, RawValuesAndTitles)
{
    EXPECT_EQ(kAllStitchAxes.size(), 3u);
    for (const StitchAxis axis : kAllStitchAxes)
        EXPECT_EQ(stitchAxisFromRawValue(rawValue(axis)), axis);
    EXPECT_EQ(title(StitchAxis::horizontal), "Horizontal");
    // Raw values are matched with their exact case, so a capitalised spelling is not accepted.
    EXPECT_FALSE(stitchAxisFromRawValue("Vertical"));
}

// An open book: two light pages, a dark gutter band where they meet, a
// little shading towards it.
imaging::Image spread(int width, int height, double gutter, bool dark = true)
{
    imaging::Image image(width, height);
    const double g = gutter * width;
    std::vector<double> shade(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const double d = std::abs(x - g) / width;
        // The gutter is a bell curve 150 levels deep with a spread of 1 % of the width: 235 − 150
        // = 85 at its centre and already about 215 at 2 % away. Without `dark` the paper stays at
        // 235 throughout.
        shade[static_cast<std::size_t>(x)] = 235 - (dark ? 150 * std::exp(-d * d / (2 * 0.01 * 0.01)) : 0);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double level = shade[static_cast<std::size_t>(x)];
            // Three of every 40 rows are darkened by 60 to look like text, but not within 5 % of
            // the gutter, so the text leaves the dark band itself untouched.
            level -= (y % 40 < 3 && std::abs(x - g) > 0.05 * width) ? 60 : 0;  // lines of text
            const auto v = static_cast<std::uint32_t>(std::clamp(level, 0.0, 255.0));
            image.at(x, y) = 0xFF000000u | v << 16 | v << 8 | v;
        }
    return image;
}

TEST(SpreadSplitter, FindsTheGutterOrCutsInTheMiddle)
{
    SpreadSplitter splitter;
    struct Case {
        const char* name;
        double gutter;
        bool dark;
        double want;
    };
    const Case cases[] = {
        {"gutter at 48 %", 0.48, true, 0.48},
        {"gutter at 61 %", 0.61, true, 0.61},
        {"evenly lit", 0.5, false, 0.5},
        {"gutter outside the middle third", 0.25, true, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance is about 0.003 of the width, or 3 pixels of 1000.
        EXPECT_NEAR(syncWait(splitter.seamFraction(jpeg(spread(1000, 700, c.gutter, c.dark)))), c.want, 1.5 / 512);
    }

    const Bytes book = jpeg(spread(1500, 1000, 0.48));
    const auto parts = syncWait(splitter.split(book, false, false));
    ASSERT_EQ(parts.size(), 2u);
    const auto left = imaging::decode(parts[0]).value(), right = imaging::decode(parts[1]).value();
    // 0.48 × 1500 = 720 for the left page, which leaves 780 for the right one.
    EXPECT_NEAR(left.width, 720, 4);
    EXPECT_NEAR(right.width, 780, 4);
    EXPECT_EQ(left.height, 1000);
    // The parts may share at most one column, so nothing of a page appears twice.
    EXPECT_LE(left.width + right.width, 1501);

    // The last argument swaps only the order of the parts: the wider right page now comes first.
    const auto reversed = syncWait(splitter.split(book, false, true));
    ASSERT_EQ(reversed.size(), 2u);
    EXPECT_NEAR(imaging::decode(reversed[0]).value().width, 780, 4);
}

TEST(SpreadSplitter, TopAndBottomAndPicturesOfTheWrongShape)
{
    SpreadSplitter splitter;
    const Bytes square = jpeg(flat(900, 900, 0xFFEEEEEEu));
    // A square picture is not taken for a spread in either direction and comes back as a single
    // part with its bytes unchanged.
    for (const bool horizontal : {false, true}) {
        const auto parts = syncWait(splitter.split(square, horizontal, false));
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0], square);
    }
    // The middle argument asks for a cut into top and bottom, which needs a picture taller than
    // wide; this one is returned whole.
    const Bytes wide = jpeg(flat(1200, 800, 0xFFEEEEEEu));
    EXPECT_EQ(syncWait(splitter.split(wide, true, false)).size(), 1u);

    // A tall evenly lit page is cut in the middle, the bottom first when asked.
    const Bytes tall = jpeg(flat(800, 1200, 0xFFEEEEEEu));
    const auto parts = syncWait(splitter.split(tall, true, true));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(imaging::decode(parts[0]).value().height, 600);
    EXPECT_EQ(imaging::decode(parts[0]).value().width, 800);

    // Unreadable data throws, unlike a picture of the wrong shape, which is returned as it is.
    EXPECT_THROW(syncWait(splitter.split(Bytes{'n', 'o'}, false, false)), ImagePipelineFailure);
}

TEST(SpreadSplitter, CutsTheStoredPixelsOfARotatedPhoto)
{
    // Stored wide (a spread), tagged to be shown turned a quarter: the cut
    // follows the stored grid and the parts carry no orientation.
    Bytes data = jpeg(spread(1200, 800, 0.45));
    cameradevice::insertOrientationTag(data, 6);
    SpreadSplitter splitter;
    const auto parts = syncWait(splitter.split(data, false, false));
    ASSERT_EQ(parts.size(), 2u);
    // A tag of 6 left on the parts would make viewers turn them although the cut was made along
    // the stored grid.
    EXPECT_EQ(imaging::imageOrientation(parts[0]), 1);
    const auto left = imaging::decode(parts[0]).value();
    EXPECT_EQ(left.height, 800);
    // 0.45 × 1200 = 540, measured along the stored width; the stored height of 800 is kept in
    // full.
    EXPECT_NEAR(left.width, 540, 4);
}

}  // namespace
}  // namespace quillo::capture
