/*
 * Follows a page from the added photo to its prepared frame. Adding turns the photo upright,
 * straightens or crops it as the mode asks, and gives it a filter and a thumbnail; the review may
 * then change the filter or turn the page, and preparing the frames applies what is still
 * outstanding. The mode therefore has to be set before pages are added. The tests also check which
 * signals are sent, how often pictures are filtered and encoded, and the free functions that turn,
 * crop and set photos upright.
 */
#include "quillo/camera/CaptureSessionModel.h"

#include "quillo/camera/SessionImages.h"
#include "platform/imageproc/ImageProcessor.h"
#include "platform/imaging/Image.h"
#include "tests/quillo/camera/CaptureTestSupport.h"
#include "tests/quillo/capture/PhotoProbe.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

namespace quillo::camera {
namespace {

using capture::CaptureMode;
using capture::ScanFilter;
using test::pixelSize;

// Each test builds its own sessions on the fixture's engines; the helpers wait for the
// asynchronous calls, so the next line sees the finished page.
class CaptureSessionTest : public test::CaptureTest {
protected:
    std::unique_ptr<CaptureSessionModel> session(CaptureMode mode = CaptureMode::scan)
    {
        auto s = std::make_unique<CaptureSessionModel>(engines().services());
        s->setMode(mode);
        return s;
    }
    // The raw pointer does not own the page, so the session has to outlive its use.
    CapturedPage* add(CaptureSessionModel& s, Bytes data) { return test::runOnMain(s.addPage(std::move(data))).data(); }
};

// Corners of the page as fractions of the photo's width and height, clockwise from the top left.
// In a photo 900 wide the top left corner is at x = 126. No two sides are parallel, so there is
// perspective to take out, and a desk border is left all round.
constexpr double kCorners[4][2] = {{0.14, 0.12}, {0.86, 0.15}, {0.88, 0.88}, {0.12, 0.86}};

TEST_F(CaptureSessionTest, LeavingForAOneShotModeSwitchesBatchCaptureOff)
{
    // Every case starts in scan mode with batch capture on. Only a switch to a mode that cannot
    // use batches may turn it off, and setting the current mode again must leave it alone.
    struct Case {
        const char* name;
        CaptureMode to;
        bool batchAfter;
    } const cases[] = {
        {"idPhoto takes one shot", CaptureMode::idPhoto, false},
        {"megaScan takes its own series", CaptureMode::megaScan, false},
        {"book keeps batches", CaptureMode::book, true},
        {"the same mode again changes nothing", CaptureMode::scan, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = session();
        s->setBatchEnabled(true);
        // Created after the helper has set the scan mode, so only the switch under test is
        // counted. Setting scan again sends no signal, hence 0 for that case.
        QSignalSpy modes(s.get(), &CaptureSessionModel::modeChanged);
        s->setMode(c.to);
        EXPECT_EQ(s->isBatchEnabled(), c.batchAfter);
        EXPECT_EQ(modes.count(), c.to == CaptureMode::scan ? 0 : 1);
    }
}

TEST_F(CaptureSessionTest, EachModeHasItsFilterAndExpectedAspect)
{
    // The preset replaces the filter of the document modes, even the special ones of whiteboard
    // and slides, but modes that keep the photo as it is ignore it. A mode without an expected
    // aspect has no shape to crop to.
    struct Case {
        CaptureMode mode;
        ScanFilter filter;
        ScanFilter withGrayscalePreset;
        std::optional<double> aspect;
    } const cases[] = {
        {CaptureMode::scan, ScanFilter::autoFilter, ScanFilter::grayscale, std::nullopt},
        {CaptureMode::idCard, ScanFilter::autoFilter, ScanFilter::grayscale, 85.6 / 54},
        {CaptureMode::passport, ScanFilter::autoFilter, ScanFilter::grayscale, 0.704},
        {CaptureMode::book, ScanFilter::autoFilter, ScanFilter::grayscale, std::nullopt},
        {CaptureMode::whiteboard, ScanFilter::whiteboard, ScanFilter::grayscale, std::nullopt},
        {CaptureMode::slides, ScanFilter::slides, ScanFilter::grayscale, std::nullopt},
        {CaptureMode::extractText, ScanFilter::autoFilter, ScanFilter::grayscale, std::nullopt},
        {CaptureMode::idPhoto, ScanFilter::original, ScanFilter::original, 35.0 / 45},
        {CaptureMode::timestamp, ScanFilter::original, ScanFilter::original, std::nullopt},
        {CaptureMode::qrCode, ScanFilter::original, ScanFilter::original, std::nullopt},
        {CaptureMode::translate, ScanFilter::original, ScanFilter::original, std::nullopt},
        {CaptureMode::megaScan, ScanFilter::original, ScanFilter::original, std::nullopt},
    };
    const Bytes photo = test::flatPhoto(64, 48);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(capture::rawValue(c.mode)));
        auto s = session(c.mode);
        EXPECT_EQ(s->expectedAspect(), c.aspect);
        EXPECT_EQ(add(*s, photo)->filter(), c.filter);
        // The preset is read when a page is added, so a second page is needed to see it.
        s->setPresetFilter(ScanFilter::grayscale);
        EXPECT_EQ(add(*s, photo)->filter(), c.withGrayscalePreset);
    }
    // The card kind decides the ID-card mode's aspect; a general card has none.
    auto s = session(CaptureMode::idCard);
    // The template can change within the mode, and the aspect follows at once: 125 / 88 is about
    // 1.42, against 1.585 for the default card.
    s->setCardTemplate(capture::CardTemplate::passport);
    EXPECT_DOUBLE_EQ(*s->expectedAspect(), 125.0 / 88);
    s->setCardTemplate(capture::CardTemplate::general);
    EXPECT_EQ(s->expectedAspect(), std::nullopt);
}

TEST_F(CaptureSessionTest, NewPagesAreStraightenedCroppedOrKeptByMode)
{
    const Bytes page = quillo::test::pageInPerspective(900, 1200, kCorners);
    const Bytes desk = test::flatPhoto(900, 1200);  // nothing to find

    auto scan = session(CaptureMode::scan);
    // Connected before the first page so that it sees that page arrive: one page gives one change,
    // however many steps the adding takes.
    QSignalSpy pages(scan.get(), &CaptureSessionModel::pagesChanged);
    auto* found = add(*scan, page);
    ASSERT_TRUE(found->flattenedData());
    const auto [fw, fh] = pixelSize(*found->flattenedData());
    EXPECT_LT(fw, 900);  // the desk around the page is gone
    EXPECT_GT(fh, fw);
    // Compares addresses, not bytes: the source is the straightened image itself and not a copy of
    // it.
    EXPECT_EQ(&found->sourceData(), found->flattenedData());
    ASSERT_TRUE(found->thumbnail());
    EXPECT_EQ(pixelSize(*found->thumbnail()), pixelSize(*found->flattenedData()));  // full size, not scaled down
    EXPECT_EQ(pages.count(), 1);

    // Nothing found: the scan mode keeps the photo; the passport mode crops its middle at 0.704.
    EXPECT_FALSE(add(*scan, desk)->flattenedData());
    auto passport = session(CaptureMode::passport);
    auto* cropped = add(*passport, desk);
    ASSERT_TRUE(cropped->flattenedData());
    const auto [cw, ch] = pixelSize(*cropped->flattenedData());
    // The crop keeps at most 0.88 of each side, here 792 × 1056. At full height the width is 0.704
    // × 1056 = 743.4, which fits into 792, so the result is 743 × 1056.
    EXPECT_EQ(ch, std::lround(0.88 * 1200));  // height-bound: 0.704 × 1056 is narrower than 792
    EXPECT_EQ(cw, std::lround(0.704 * 0.88 * 1200));

    // A general card has no aspect, so nothing is cut.
    auto card = session(CaptureMode::idCard);
    card->setCardTemplate(capture::CardTemplate::general);
    EXPECT_FALSE(add(*card, desk)->flattenedData());

    // Modes that are not document modes are neither searched nor filtered.
    auto stamp = session(CaptureMode::timestamp);
    // This photo does contain a page that the scan mode finds, so the missing straightened image
    // is due to the mode and not to the picture.
    auto* shot = add(*stamp, page);
    EXPECT_EQ(shot->filter(), ScanFilter::original);
    EXPECT_FALSE(shot->flattenedData());
    EXPECT_TRUE(shot->thumbnail());
}

TEST_F(CaptureSessionTest, PhotosAreTurnedUprightOnceAndUndecodableBytesPassThrough)
{
    // Stored 480 × 360 with orientation 6: upright it is 360 × 480.
    const Bytes tagged = quillo::test::pagePhoto({.orientation = 6});
    auto s = session(CaptureMode::timestamp);
    auto* page = add(*s, tagged);
    // Once the pixels are turned the tag has to say 1, or a viewer that honours it would turn the
    // picture a second time.
    EXPECT_EQ(imaging::imageOrientation(page->originalData()), 1);
    EXPECT_EQ(pixelSize(page->originalData()), (std::pair{360, 480}));
    // Equal bytes mean that an upright photo is not encoded again, which would cost time and, for
    // a JPEG, quality.
    EXPECT_EQ(normalizedOrientation(quillo::test::pagePhoto()), quillo::test::pagePhoto());  // upright: untouched

    const Bytes junk{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    auto scan = session(CaptureMode::scan);
    auto* bad = add(*scan, junk);
    EXPECT_EQ(bad->originalData(), junk);
    ASSERT_TRUE(bad->thumbnail());
    EXPECT_EQ(*bad->thumbnail(), junk);  // the unfiltered source stands in
    // Adding bytes that cannot be decoded is tolerated, but preparing them is not: the scan page
    // has a filter to apply, and that needs a decoded picture.
    EXPECT_THROW(test::runOnMain(scan->preparedFrames()), capture::ImagePipelineFailure);
    // In a mode with no filter and no turn the bytes are never decoded, so the same junk comes out
    // unchanged.
    auto plain = session(CaptureMode::megaScan);
    add(*plain, junk);
    EXPECT_EQ(test::runOnMain(plain->preparedFrames()), std::vector<Bytes>{junk});
}

TEST_F(CaptureSessionTest, PreparedFramesApplyFilterAndTurnAndKeepThePixelCount)
{
    // Four pages from one photo, each with one setting of its own, so a difference between the
    // frames comes from that setting. The frames keep the order of the pages.
    const Bytes photo = test::flatPhoto(300, 200, 0xFFEEEEEEu);
    auto s = session(CaptureMode::scan);
    auto* bw = add(*s, photo);
    auto* original = add(*s, photo);
    auto* turned = add(*s, photo);
    auto* usesPhoto = add(*s, photo);
    bw->setFilter(ScanFilter::blackAndWhite);
    original->setFilter(ScanFilter::original);
    turned->setFilter(ScanFilter::original);
    s->rotate(turned, -1);
    usesPhoto->setFlattenedData(test::flatPhoto(30, 20));
    usesPhoto->setUsesFlattened(false);
    usesPhoto->setFilter(ScanFilter::original);

    const auto frames = test::runOnMain(s->preparedFrames());
    ASSERT_EQ(frames.size(), 4u);
    // Black and white frames are encoded as PNG, not JPEG.
    EXPECT_EQ(imaging::sniffFormat(frames[0]), imaging::ImageFormat::png);
    EXPECT_EQ(frames[1], photo);  // not re-encoded
    EXPECT_EQ(pixelSize(frames[2]), (std::pair{200, 300}));
    EXPECT_EQ(frames[3], photo);

    // Quarter turns stay in 0 … 3.
    EXPECT_EQ(turned->rotationQuarters(), 3);
    for (int i = 0; i < 5; ++i)
        s->rotate(turned, +1);
    EXPECT_EQ(turned->rotationQuarters(), 0);
}

TEST_F(CaptureSessionTest, APageIsFilteredAndEncodedOnceFromTheShotToItsPreparedFrame)
{
    // Each page: added, perhaps changed as the review would change it, then
    // prepared. Counted over all of it: the whole-picture filter runs and the
    // encodes (straightening encodes once; a turn is applied at preparation).
    enum class Change { none, newFilterShown, newFilterNotShown, turned };
    // A found page costs one encode for straightening and one for the filtered thumbnail, and
    // preparation reuses that thumbnail: 1 filter run, 2 encodes. A new filter adds one of each,
    // whether at the refresh or, if the thumbnail was not refreshed, at preparation. A turn adds
    // an encode but no filter run, because the filtered picture is reused. If filtering or
    // encoding were repeated, these numbers would rise.
    struct Case {
        const char* name;
        CaptureMode mode;
        bool perspective;
        Change change;
        std::uint64_t filters, encodes;
        bool frameIsThumbnail;
    } const cases[] = {
        {"a found page with the auto filter", CaptureMode::scan, true, Change::none, 1, 2, true},
        {"a page with nothing found", CaptureMode::scan, false, Change::none, 1, 1, true},
        {"an unfiltered shot is its own thumbnail", CaptureMode::timestamp, false, Change::none, 0, 0, true},
        {"black and white chosen in the review", CaptureMode::scan, true, Change::newFilterShown, 2, 3, true},
        {"a filter set without a new thumbnail", CaptureMode::scan, true, Change::newFilterNotShown, 2, 3, false},
        {"a turned page", CaptureMode::scan, true, Change::turned, 1, 3, false},
    };
    const Bytes page = quillo::test::pageInPerspective(600, 800, kCorners);
    const Bytes desk = test::flatPhoto(600, 800);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = session(c.mode);
        // The counters are running totals, so each case takes the difference. They are read before
        // the page is added, as adding already filters and encodes, and after the test pictures
        // were made, which may encode too.
        const auto filtersBefore = imageproc::filterRuns();
        const auto encodesBefore = imaging::encodesMade();
        auto* p = add(*s, c.perspective ? page : desk);
        if (c.change == Change::newFilterShown || c.change == Change::newFilterNotShown)
            p->setFilter(ScanFilter::blackAndWhite);
        // Refreshing stands for the review showing the new filter. Without it the thumbnail keeps
        // the old filter, so the prepared frame has to differ from it.
        if (c.change == Change::newFilterShown)
            test::runOnMain(s->refreshThumbnail(p));
        if (c.change == Change::turned)
            s->rotate(p, 1);
        const auto frames = test::runOnMain(s->preparedFrames());
        EXPECT_EQ(imageproc::filterRuns() - filtersBefore, c.filters);
        EXPECT_EQ(imaging::encodesMade() - encodesBefore, c.encodes);
        ASSERT_EQ(frames.size(), 1u);
        ASSERT_TRUE(p->thumbnail());
        EXPECT_EQ(frames[0] == *p->thumbnail(), c.frameIsThumbnail);
        if (p->filter() == ScanFilter::blackAndWhite) {
            EXPECT_EQ(imaging::sniffFormat(frames[0]), imaging::ImageFormat::png);
        }
    }
}

TEST_F(CaptureSessionTest, TurnsAreClockwiseAndCropsComeFromTheMiddle)
{
    // A 4 × 2 picture whose top-left pixel is red: after one clockwise turn it is the top-right one.
    imaging::Image image(40, 20);
    std::fill(image.pixels.begin(), image.pixels.end(), 0xFFFFFFFFu);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            image.at(x, y) = 0xFFFF0000u;
    const Bytes png = imaging::encodePNG(image).value();
    const auto turned = imaging::decode(rotated(png, 1)).value();
    // The picture is now 20 × 40 and the red block covers x 10 to 19 and y 0 to 9, with (15, 5) in
    // its middle. A turn the other way would put it at the bottom left.
    ASSERT_EQ(turned.width, 20);
    EXPECT_GT((turned.at(15, 5) >> 16) & 0xFF, 200u);
    // White has a full red channel too, so a low blue value is needed to tell the red block from
    // the background. The limits leave room for encoding loss.
    EXPECT_LT(turned.at(15, 5) & 0xFF, 80u);
    // Four quarter turns are none, and the same bytes come back without a new encode.
    EXPECT_EQ(rotated(png, 4), png);

    // The crop takes 0.88 of the side that limits it and derives the other from the aspect. For
    // 1000 × 600 at 0.704 the height is 528 and the width 371.7, rounded to 372; for 600 × 1000 at
    // 85.6 / 54 the width is 528 and the height 333.
    struct Case {
        const char* name;
        int w, h;
        double aspect;
        std::pair<int, int> want;
    } const crops[] = {
        {"wide photo, portrait page: height-bound", 1000, 600, 0.704, {372, 528}},
        {"tall photo, card: width-bound", 600, 1000, 85.6 / 54, {528, 333}},
        {"square aspect on a square", 500, 500, 1, {440, 440}},
    };
    for (const auto& c : crops) {
        SCOPED_TRACE(c.name);
        const auto crop = centerCrop(test::flatPhoto(c.w, c.h), c.aspect);
        ASSERT_TRUE(crop);
        EXPECT_EQ(pixelSize(*crop), c.want);
    }
    // Bytes that are no picture, and an aspect of 0, for which no crop can be worked out, give no
    // result instead of an exception.
    EXPECT_FALSE(centerCrop(Bytes{1, 2, 3}, 1));
    EXPECT_FALSE(centerCrop(test::flatPhoto(10, 10), 0));
}

TEST_F(CaptureSessionTest, FiltersForAllPagesAndRemovalsNotifyOnce)
{
    auto s = session(CaptureMode::scan);
    const Bytes photo = quillo::test::pagePhoto();
    auto* a = add(*s, photo);
    auto* b = add(*s, photo);
    // Connected after both pages were added, so the filter and thumbnail set while adding are not
    // counted. One call for the whole session must reach each page once.
    QSignalSpy filterA(a, &CapturedPage::filterChanged);
    QSignalSpy thumbB(b, &CapturedPage::thumbnailChanged);
    test::runOnMain(s->applyFilterToAll(ScanFilter::grayscale));
    EXPECT_EQ(a->filter(), ScanFilter::grayscale);
    EXPECT_EQ(b->filter(), ScanFilter::grayscale);
    EXPECT_EQ(filterA.count(), 1);
    EXPECT_EQ(thumbB.count(), 1);
    test::runOnMain(s->applyFilterToAll(ScanFilter::grayscale));
    EXPECT_EQ(filterA.count(), 1);  // the same filter again is no change

    // The text uses the singular for exactly one page, so zero is written in the plural, as the
    // end of this test shows.
    EXPECT_EQ(s->pageCountText(), "2 pages");
    QSignalSpy pages(s.get(), &CaptureSessionModel::pagesChanged);
    s->removePage(a->id());
    EXPECT_EQ(pages.count(), 1);
    EXPECT_EQ(s->pageCountText(), "1 page");
    s->removePage(a->id());  // gone already
    EXPECT_EQ(pages.count(), 1);
    s->clear();
    EXPECT_EQ(s->pageCountText(), "0 pages");
}

}  // namespace
}  // namespace quillo::camera
