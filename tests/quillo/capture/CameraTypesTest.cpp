/*
 * Pins the plain value rules behind the camera's quality choices and its status, with no camera
 * involved. A quality other than hd multiplies the sensor's sides by a fixed factor, and the
 * target long side, the pixel size and the label are checked against that same arithmetic. Status
 * values and error texts are compared by content.
 */
#include "quillo/capture/CameraTypes.h"

#include <gtest/gtest.h>

namespace quillo::capture {
namespace {

TEST(CameraQuality, SizeLabels)
{
    const SizeF sensor{4032, 3024};
    EXPECT_EQ(sizeLabel(CameraQuality::hd, sensor), "4032\u00D73024");
    // 4032 × 0.476 is 1919.232 and 3024 × 0.476 is 1439.424, and the label shows both without
    // their fractions.
    EXPECT_EQ(sizeLabel(CameraQuality::small, sensor), "1919\u00D71439");
    // With no sensor size there is nothing to multiply, so the label falls back to the quality's
    // name.
    EXPECT_EQ(sizeLabel(CameraQuality::small, SizeF{}), "Small");
    EXPECT_EQ(sizeLabel(CameraQuality::large, SizeF{3024, 4032}), sizeLabel(CameraQuality::large, sensor));
}

TEST(CameraQuality, TargetLongSides)
{
    struct Case {
        const char* name;
        CameraQuality quality;
        SizeF sensor;
        std::optional<double> want;
    };
    // Small on 1280 gives 609.28, below 640, hence no target; large on the same sensor gives
    // 1036.8 and keeps one.
    const Case cases[] = {
        {"hd never", CameraQuality::hd, {4032, 3024}, std::nullopt},
        {"large", CameraQuality::large, {4032, 3024}, 4032 * 0.81},
        {"standard", CameraQuality::standard, {4032, 3024}, 4032 * 0.715},
        {"small", CameraQuality::small, {4032, 3024}, 4032 * 0.476},
        {"small on 1280 falls under 640", CameraQuality::small, {1280, 720}, std::nullopt},
        {"large on 1280", CameraQuality::large, {1280, 720}, 1280 * 0.81},
        {"a 600 sensor is never scaled", CameraQuality::large, {600, 400}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = targetLongSide(c.quality, c.sensor);
        // Must stop the test on a mismatch, because want is dereferenced below whenever got holds
        // a value.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.want);
        }
    }
}

TEST(CameraQuality, RawValuesTitlesAndPixelSizes)
{
    EXPECT_EQ(cameraQualityFromRawValue("standard"), CameraQuality::standard);
    EXPECT_FALSE(cameraQualityFromRawValue("Standard"));
    EXPECT_EQ(title(CameraQuality::hd), "HD");
    EXPECT_EQ(pixelSize(CameraQuality::small, {4032, 3024}), (SizeF{1919, 1439}));
    EXPECT_EQ(pixelSize(CameraQuality::small, {0, 3024}), SizeF{});
    EXPECT_DOUBLE_EQ(jpegQuality(CameraQuality::standard), 0.82);
}

TEST(CameraStatus, FailuresAreEqualByText)
{
    EXPECT_EQ(CameraStatus::failed("a"), CameraStatus::failed("a"));
    EXPECT_NE(CameraStatus::failed("a"), CameraStatus::failed("b"));
    // The kind counts as well as the text: a failure with an empty text is still not idle.
    EXPECT_NE(CameraStatus::of(CameraStatus::Kind::idle), CameraStatus::failed(""));
    EXPECT_EQ(errorText(CaptureError::noImageData), "That photo could not be saved.");
    EXPECT_EQ(errorText(CaptureError::failed, "Lens cap on."), "Lens cap on.");
}

}  // namespace
}  // namespace quillo::capture
