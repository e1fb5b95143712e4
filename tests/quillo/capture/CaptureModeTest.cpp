/*
 * Pins what each capture mode implies for the rest of the camera: its route, filter, detection
 * settings, aspect, guide and texts, and how modes appear as jobs in the strip. The modes are
 * plain enum values and the settings are free functions of them, so the tests are tables of
 * expected answers that need no device. Changing a mode's behaviour means changing its row here as
 * well.
 */
#include "quillo/capture/CaptureMode.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace quillo::capture {
namespace {

TEST(CaptureMode, RawValuesAreExactCaseNames)
{
    EXPECT_EQ(captureModeFromRawValue("extractText"), CaptureMode::extractText);
    // A wrong case, a trailing space, an empty text and a capitalised name must all be refused:
    // parsing neither trims nor folds case.
    for (const char* text : {"extracttext", "extractText ", "", "Scan"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(captureModeFromRawValue(text));
    }
    // The round trip over the full list catches a mode whose name is written one way and parsed
    // another.
    for (CaptureMode m : kAllCaptureModes)
        EXPECT_EQ(captureModeFromRawValue(rawValue(m)), m);
}

TEST(CaptureMode, PerModeSettings)
{
    struct Case {
        CaptureMode mode;
        ProcessingRoute::Kind route;
        ScanFilter filter;
        bool live;
        bool autoCapture;
        bool ultraWide;
    };
    using R = ProcessingRoute::Kind;
    // One row per mode. Live detection and automatic capture are separate settings: idCard and
    // passport look for edges live but leave the shutter to the user. A wide lens is independent
    // of both, as timestamp and megaScan show.
    const Case cases[] = {
        {CaptureMode::scan, R::document, ScanFilter::autoFilter, true, true, true},
        {CaptureMode::idCard, R::cards, ScanFilter::autoFilter, true, false, false},
        {CaptureMode::passport, R::cards, ScanFilter::autoFilter, true, false, false},
        {CaptureMode::book, R::bookSpread, ScanFilter::autoFilter, true, true, true},
        {CaptureMode::whiteboard, R::document, ScanFilter::whiteboard, true, true, true},
        {CaptureMode::slides, R::document, ScanFilter::slides, true, true, true},
        {CaptureMode::extractText, R::text, ScanFilter::autoFilter, true, true, true},
        {CaptureMode::idPhoto, R::idPhoto, ScanFilter::original, false, false, false},
        {CaptureMode::timestamp, R::timestamp, ScanFilter::original, false, false, true},
        {CaptureMode::qrCode, R::liveCode, ScanFilter::original, false, false, false},
        {CaptureMode::translate, R::liveTranslate, ScanFilter::original, false, false, false},
        {CaptureMode::megaScan, R::stitch, ScanFilter::original, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.mode)));
        EXPECT_EQ(route(c.mode).kind, c.route);
        EXPECT_EQ(defaultFilter(c.mode), c.filter);
        EXPECT_EQ(usesLiveDetection(c.mode), c.live);
        EXPECT_EQ(allowsAutoCapture(c.mode), c.autoCapture);
        EXPECT_EQ(prefersUltraWide(c.mode), c.ultraWide);
    }
    // idCard and passport share the route kind cards, so only the card template carried by the
    // route tells them apart.
    EXPECT_EQ(route(CaptureMode::idCard).card, CardTemplate::idCard);
    EXPECT_EQ(route(CaptureMode::passport).card, CardTemplate::passport);
    EXPECT_EQ(route(CaptureMode::megaScan).axis, StitchAxis::free);
    EXPECT_TRUE(isMegaScan(CaptureMode::megaScan));
    EXPECT_FALSE(isMegaScan(CaptureMode::scan));
    EXPECT_TRUE(isIDPhoto(CaptureMode::idPhoto));
}

TEST(CaptureMode, ExpectedAspectsAndGuides)
{
    EXPECT_DOUBLE_EQ(*expectedAspect(CaptureMode::idCard), 1.585185185185185);
    EXPECT_DOUBLE_EQ(*expectedAspect(CaptureMode::passport), 0.704);
    // This is 7/9, a portrait shape; aspects here are width over height, so idCard, above 1, is
    // the landscape one.
    EXPECT_DOUBLE_EQ(*expectedAspect(CaptureMode::idPhoto), 0.7777777777777778);
    EXPECT_FALSE(expectedAspect(CaptureMode::scan));
    EXPECT_EQ(frameGuide(CaptureMode::passport), (FrameGuideSpec{0.704, 0.86, true}));
    EXPECT_EQ(frameGuide(CaptureMode::idPhoto)->widthFraction, 0.62);
    EXPECT_FALSE(frameGuide(CaptureMode::book));
}

TEST(FrameGuideSpec, FitsTheAreaAndCapsTheHeight)
{
    const FrameGuideSpec passport = *frameGuide(CaptureMode::passport);
    // Width leads while there is room: 390 × 0.86 is 335.4, and dividing by the aspect 0.704 gives
    // a height of 476.42.
    const SizeF roomy = passport.size({390, 700});
    EXPECT_NEAR(roomy.width, 335.4, 1e-9);
    EXPECT_NEAR(roomy.height, 476.42, 0.01);
    // At the same width the guide would again be 476.42 high, more than the 440 allowed here,
    // which is 0.88 of the area's 500. The height is then held at 440 and the width recomputed as
    // 440 × 0.704 = 309.76, so the shape survives the cap.
    const SizeF capped = passport.size({390, 500});
    EXPECT_NEAR(capped.height, 440, 1e-9);
    EXPECT_NEAR(capped.width, 309.76, 1e-9);
}

TEST(CaptureMode, TextsAndSymbols)
{
    EXPECT_EQ(title(CaptureMode::megaScan), "Mega Scan");
    EXPECT_EQ(guidance(CaptureMode::book), "Both pages in frame \u2014 the fold will be split");
    EXPECT_EQ(guidance(CaptureMode::translate), "Point at anything \u2014 a sign, a menu, a form");
    EXPECT_EQ(symbol(CaptureMode::qrCode), "qrcode.viewfinder");
}

TEST(CameraJob, IdentifiersTitlesAndTheStrip)
{
    EXPECT_EQ(CameraJob::of(CaptureMode::scan).id(), "scan");
    EXPECT_EQ(CameraJob::photos().id(), "photos");
    EXPECT_EQ(CameraJob::sign().title(), "Sign");
    EXPECT_EQ(CameraJob::of(CaptureMode::megaScan).title(), "Mega Scan");
    // A job need not be a mode: photos has an identifier but no capture mode, so callers have to
    // handle the empty result.
    EXPECT_FALSE(CameraJob::photos().captureMode());
    EXPECT_EQ(CameraJob::of(CaptureMode::book).captureMode(), CaptureMode::book);

    const auto strip = CameraJob::stripOrder();
    ASSERT_EQ(strip.size(), 12u);
    EXPECT_EQ(strip.back(), CameraJob::sign());
    // Building the set uses the job's hash and equality together; a size equal to the strip's
    // shows that no job is listed twice.
    std::unordered_set<CameraJob> unique(strip.begin(), strip.end());
    EXPECT_EQ(unique.size(), 12u);
    EXPECT_FALSE(unique.contains(CameraJob::of(CaptureMode::passport)));
    EXPECT_FALSE(unique.contains(CameraJob::photos()));
    EXPECT_NE(CameraJob::of(CaptureMode::scan), CameraJob::of(CaptureMode::book));
}

}  // namespace
}  // namespace quillo::capture
