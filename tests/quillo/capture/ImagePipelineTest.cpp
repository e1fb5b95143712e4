/*
 * Runs scan filters on generated page photos and judges the results by measured properties such as
 * brightness, sharpness and saturation, not by comparing with stored pictures. Encoded bytes go
 * through the shared ImagePipeline, and the result is measured over the whole page or over named
 * regions of it. The fixture's tests share one photo, built once and only read. The last two tests
 * go below the pipeline, to the colour table and the filter step themselves.
 */
#include "quillo/capture/ImagePipeline.h"

#include "PhotoProbe.h"

#include "platform/concurrency/Spawn.h"
#include "platform/imageproc/ImageProcessor.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillo::capture {
namespace {

using concurrency::syncWait;
using test::measure;

// Blocks until the pipeline is done, so tests read as plain calls; a failure comes out as an
// exception. With no format given, the filter decides the encoding.
std::vector<std::uint8_t> run(const std::vector<std::uint8_t>& data, ScanFilter filter,
                              std::optional<ImageOutputFormat> format = std::nullopt)
{
    return syncWait(ImagePipeline::shared().process(data, filter, format));
}

class ImagePipelineTest : public ::testing::Test {
protected:
    // Built once for the whole suite because the tests only read it. A test that needs other
    // properties makes its own photo, as changing this one would affect those that run later.
    static void SetUpTestSuite() { photo = new std::vector<std::uint8_t>(test::pagePhoto()); }
    static void TearDownTestSuite() { delete photo; }
    static std::vector<std::uint8_t>* photo;
};

std::vector<std::uint8_t>* ImagePipelineTest::photo = nullptr;

TEST_F(ImagePipelineTest, FilterRawValuesAreExact)
{
    EXPECT_EQ(scanFilterFromRawValue("auto"), ScanFilter::autoFilter);
    EXPECT_EQ(scanFilterFromRawValue("blackAndWhite"), ScanFilter::blackAndWhite);
    // Titles shown to the user must not parse as stored values, and neither may an empty string:
    // the result is empty, not a default filter.
    for (const char* title : {"Auto", "B&W", "", "Original"}) {
        SCOPED_TRACE(title);
        EXPECT_FALSE(scanFilterFromRawValue(title));
    }
    EXPECT_EQ(title(ScanFilter::blackAndWhite), "B&W");
    EXPECT_EQ(title(ScanFilter::removeHandwriting), "No Handwriting");
    // Every filter must survive the trip to its raw value and back, so two filters sharing one raw
    // value would be caught here.
    for (ScanFilter f : kAllScanFilters)
        EXPECT_EQ(scanFilterFromRawValue(rawValue(f)), f);
}

TEST_F(ImagePipelineTest, OriginalKeepsThePictureAsJpeg)
{
    const auto out = run(*photo, ScanFilter::original);
    const auto in = measure(*photo);
    const auto got = measure(out);
    EXPECT_FALSE(got.isPng);
    EXPECT_EQ(got.width, in.width);
    EXPECT_EQ(got.height, in.height);
    // The picture is compressed again as JPEG, so the mean brightness may shift slightly; exact
    // equality would be too strict.
    EXPECT_NEAR(got.meanLuma, in.meanLuma, 1.5);
}

TEST_F(ImagePipelineTest, EveryFilterKeepsItsCharacter)
{
    const auto in = measure(*photo);
    const auto inPaperRight = measure(*photo, test::kPaperRight);
    const auto inBlue = measure(*photo, test::kBlueInk);
    // These two checks guard the cases below. On a page that was already bright, or with ink that
    // had no colour, the whitening checks could pass without the filter doing anything.
    ASSERT_LT(inPaperRight.meanLuma, 170);  // the fixture is shaded on the right
    ASSERT_GT(inBlue.meanSaturation, 0.2);

    struct Case {
        const char* name;
        ScanFilter filter;
        std::function<void(const std::vector<std::uint8_t>&)> check;
    };
    // Each check tests the one property that sets its filter apart, mostly against the input's own
    // measurements. The lambdas hold references to those local values, so the list must not
    // outlive this test.
    const std::vector<Case> cases{
        {"auto turns the shaded paper white", ScanFilter::autoFilter,
         [&](const auto& out) {
             EXPECT_GT(measure(out, test::kPaperRight).meanLuma, 245);
             EXPECT_GT(measure(out, test::kPaperLeft).meanLuma, 245);
         }},
        {"noShadow evens the light", ScanFilter::noShadow,
         [&](const auto& out) {
             // Only the difference between the two sides counts here, not how bright they are,
             // since this filter is tested for evenness and not for whiteness.
             EXPECT_LT(std::abs(measure(out, test::kPaperRight).meanLuma - measure(out, test::kPaperLeft).meanLuma), 12);
         }},
        {"lighten brightens", ScanFilter::lighten,
         [&](const auto& out) { EXPECT_GT(measure(out).meanLuma, in.meanLuma + 20); }},
        {"enhance is sharper than auto", ScanFilter::enhance,
         [&](const auto& out) {
             // Runs the auto filter on the same photo as the yardstick, so the check holds
             // whatever the absolute sharpness is.
             EXPECT_GT(measure(out).sharpness, measure(run(*photo, ScanFilter::autoFilter)).sharpness);
         }},
        {"grayscale has no colour", ScanFilter::grayscale,
         [&](const auto& out) { EXPECT_LE(measure(out).maxChannelSpread, 6); }},
        {"blackAndWhite is PNG of two values", ScanFilter::blackAndWhite,
         [&](const auto& out) {
             const auto s = measure(out);
             EXPECT_TRUE(s.isPng);
             // Exactly two values can hold only because PNG is lossless; JPEG would add shades in
             // between around the letters.
             EXPECT_EQ(s.distinctLumaValues, 2);
         }},
        {"removeHandwriting whitens blue and dark red ink", ScanFilter::removeHandwriting,
         [&](const auto& out) {
             EXPECT_GT(measure(out, test::kBlueInk).meanLuma, inBlue.meanLuma + 20);
             EXPECT_GT(measure(out, test::kRedStamp).meanLuma, 200);
         }},
        {"eraseMarks whitens blue but keeps the dark stamp", ScanFilter::eraseMarks,
         [&](const auto& out) {
             EXPECT_GT(measure(out, test::kBlueInk).meanLuma, inBlue.meanLuma + 20);
             // Its higher brightness threshold spares more of the dark stamp.
             EXPECT_LT(measure(out, test::kRedStamp).meanLuma,
                       measure(run(*photo, ScanFilter::removeHandwriting), test::kRedStamp).meanLuma - 30);
         }},
        {"whiteboard whitens the board and keeps colour", ScanFilter::whiteboard,
         [&](const auto& out) {
             EXPECT_GT(measure(out, test::kPaperRight).meanLuma, 235);
             EXPECT_GT(measure(out, test::kBlueInk).meanSaturation, inBlue.meanSaturation * 0.8);
         }},
        {"slides clean the page", ScanFilter::slides,
         [&](const auto& out) { EXPECT_GT(measure(out, test::kPaperRight).meanLuma, 230); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = run(*photo, c.filter);
        const auto s = measure(out);
        // Checked for every filter before its own property: filtering must not change the size,
        // and the named regions would otherwise no longer match the input's.
        EXPECT_EQ(s.width, in.width);
        EXPECT_EQ(s.height, in.height);
        c.check(out);
    }
}

TEST_F(ImagePipelineTest, SlidesRemoveSensorNoise)
{
    test::PagePhotoOptions o;
    o.noise = 12;
    // With the shadow off, the spread of brightness in this patch comes from the added noise and
    // not from a gradient, so halving it shows that noise was removed.
    o.shadow = 0;
    const auto noisy = test::pagePhoto(o);
    const double before = measure(noisy, test::kPaperLeft).stddevLuma;
    const double after = measure(run(noisy, ScanFilter::slides), test::kPaperLeft).stddevLuma;
    EXPECT_LT(after, before * 0.5);
}

// A given format wins in both directions: black and white, normally PNG, becomes JPEG, and auto,
// normally JPEG, becomes PNG.
TEST_F(ImagePipelineTest, FormatsFollowTheFilterUnlessGiven)
{
    EXPECT_TRUE(measure(run(*photo, ScanFilter::blackAndWhite)).isPng);
    EXPECT_FALSE(measure(run(*photo, ScanFilter::blackAndWhite, ImageOutputFormat::jpeg(0.7))).isPng);
    EXPECT_TRUE(measure(run(*photo, ScanFilter::autoFilter, ImageOutputFormat::png())).isPng);
}

TEST_F(ImagePipelineTest, ATaggedPhotoComesOutUpright)
{
    test::PagePhotoOptions o;
    o.orientation = 6;
    const auto tagged = test::pagePhoto(o);
    EXPECT_EQ(ImagePipeline::orientation(tagged), 6);
    const auto s = measure(run(tagged, ScanFilter::original));
    EXPECT_EQ(s.width, 360);  // stored 480 × 360 and turned: upright 360 × 480
    EXPECT_EQ(s.height, 480);
    // An untagged photo and bytes that are no image both report 1, the upright value, so asking
    // for the orientation does not throw on bad data.
    EXPECT_EQ(ImagePipeline::orientation(*photo), 1);
    EXPECT_EQ(ImagePipeline::orientation(std::vector<std::uint8_t>{1, 2, 3}), 1);
}

TEST_F(ImagePipelineTest, AOnePixelImagePassesNoShadowUnchanged)
{
    // A picture one pixel wide and seven high must come through as if no filter had run. The inks
    // are left out, and both runs use PNG so that the bytes can be compared exactly.
    test::PagePhotoOptions o;
    o.width = 1;
    o.height = 7;
    o.png = true;
    o.blueInk = o.darkRed = false;
    const auto tiny = test::pagePhoto(o);
    const auto out = run(tiny, ScanFilter::noShadow, ImageOutputFormat::png());
    EXPECT_EQ(out, run(tiny, ScanFilter::original, ImageOutputFormat::png()));
}

TEST_F(ImagePipelineTest, UnreadableDataFails)
{
    // Stays empty when nothing is thrown, so the final check also fails if the bad data is
    // accepted. Any other exception type escapes and fails the test.
    std::optional<ImagePipelineError> error;
    try {
        run({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, ScanFilter::autoFilter);
    } catch (const ImagePipelineFailure& failure) {
        error = failure.code;
        EXPECT_STREQ(failure.what(), "This image could not be read.");
    }
    EXPECT_EQ(error, ImagePipelineError::unreadableImage);
}

// The longer side is brought down to the limit with the shape kept, so 480 by 360 becomes 180 by
// 135. Each result carries its filter, and the order is that of the request.
TEST_F(ImagePipelineTest, PreviewsAreSmallJpegsInTheOrderAsked)
{
    const std::vector<ScanFilter> strip{ScanFilter::original, ScanFilter::autoFilter, ScanFilter::noShadow,
                                        ScanFilter::removeHandwriting, ScanFilter::lighten, ScanFilter::enhance,
                                        ScanFilter::grayscale, ScanFilter::blackAndWhite};
    const auto previews = syncWait(ImagePipeline::shared().previews(*photo, strip, 180));
    ASSERT_EQ(previews.size(), strip.size());
    for (std::size_t i = 0; i < strip.size(); ++i) {
        SCOPED_TRACE(std::string(rawValue(strip[i])));
        EXPECT_EQ(previews[i].first, strip[i]);
        const auto s = measure(previews[i].second);
        EXPECT_FALSE(s.isPng);  // JPEG even for black and white
        EXPECT_EQ(std::max(s.width, s.height), 180);
    }
    // The limit only shrinks: at 5000 the photo keeps its width of 480. An empty filter list gives
    // an empty result, not an error.
    const auto full = syncWait(ImagePipeline::shared().previews(*photo, {ScanFilter::original}, 5000));
    EXPECT_EQ(measure(full[0].second).width, 480);
    EXPECT_TRUE(syncWait(ImagePipeline::shared().previews(*photo, {}, 180)).empty());
}

TEST_F(ImagePipelineTest, FileVariantWritesTheResultAndNothingOnFailure)
{
    test::TestHome home;
    const auto source = home.path() / "page.jpg";
    const auto bad = home.path() / "bad.jpg";
    const auto destination = home.path() / "out.png";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the pipeline opens the file.
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(photo->data()), static_cast<std::streamsize>(photo->size()));
    std::ofstream(bad) << "junk";
    EXPECT_EQ(syncWait(ImagePipeline::shared().process(source, destination, ScanFilter::blackAndWhite)), destination);
    EXPECT_TRUE(std::filesystem::exists(destination));
    const auto other = home.path() / "other.jpg";
    EXPECT_THROW(syncWait(ImagePipeline::shared().process(bad, other, ScanFilter::autoFilter)), ImagePipelineFailure);
    EXPECT_FALSE(std::filesystem::exists(other));
    // Three entries are page.jpg, bad.jpg and out.png. Counting them also catches a partial or
    // temporary file left behind under a name the test does not know.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), std::filesystem::directory_iterator()), 3);
}

// The two numbers after the cube size are the least saturation and the least brightness at which a
// colour turns white; both must be reached.
TEST(InkCube, WhitensColouredInkAboveTheThresholds)
{
    const int n = 32;
    auto entry = [&](const std::vector<float>& cube, int r, int g, int b) {
        // Red varies fastest, then green, then blue, with four floats per colour. Pure blue (0, 0,
        // 31) therefore starts at 4 * 31 * 1024 = 126976. Swapping the axes would read blue where
        // red is meant.
        const std::size_t i = 4 * (static_cast<std::size_t>(r) + n * (static_cast<std::size_t>(g) + n * static_cast<std::size_t>(b)));
        return std::array<float, 4>{cube[i], cube[i + 1], cube[i + 2], cube[i + 3]};
    };
    const auto handwriting = imageproc::inkCube(n, 0.22, 0.1);
    const auto marks = imageproc::inkCube(n, 0.3, 0.45);
    EXPECT_EQ(handwriting.size() * sizeof(float), 524288u);
    const std::array<float, 4> white{1, 1, 1, 1};
    EXPECT_EQ(entry(handwriting, 31, 31, 31), white);  // white keeps its colour, which is white
    EXPECT_EQ(entry(handwriting, 0, 0, 31), white);    // saturated blue
    EXPECT_EQ(entry(marks, 0, 0, 31), white);
    // A dark saturated red, V = 9 ÷ 31 ≈ 0.3.
    EXPECT_EQ(entry(handwriting, 9, 0, 0), white);
    // The same red is kept here because its brightness of about 0.29 passes the limit of 0.1 but
    // not 0.45. This is why the second cube spares dark stamps.
    const auto kept = entry(marks, 9, 0, 0);
    EXPECT_NEAR(kept[0], 9.0f / 31, 1e-6);
    EXPECT_EQ(kept[3], 1.0f);
    // Grey has a saturation of 0, below the limit, so pencil and print keep their shade however
    // bright they are.
    const auto grey = entry(handwriting, 10, 10, 10);
    EXPECT_NEAR(grey[1], 10.0f / 31, 1e-6);
    // At zero thresholds black, with saturation and brightness both 0, is whitened too, which
    // shows that a value equal to the limit counts as reaching it.
    EXPECT_NE(entry(imageproc::inkCube(n, 0, 0), 0, 0, 0), entry(handwriting, 0, 0, 0));  // black too at zero thresholds
}

// Strengths outside 0 to 1 act like the nearest end. Lossless PNG output lets whole results be
// compared as bytes.
TEST(CleanPage, StrengthIsClamped)
{
    const auto photo = test::pagePhoto();
    namespace st = imageproc::step;
    const imageproc::Encoding png{imageproc::Encoding::Format::png, 1};
    auto with = [&](double strength) {
        const std::vector<imageproc::FilterStep> chain{st::CleanPage{strength}};
        return imageproc::filtered(photo, chain, png);
    };
    EXPECT_EQ(with(1.7), with(1.0));
    EXPECT_EQ(with(-0.5), with(0.0));
    // Without this check, a step that ignored its strength would pass the two comparisons above.
    EXPECT_NE(with(0.0), with(1.0));
}

}  // namespace
}  // namespace quillo::capture
