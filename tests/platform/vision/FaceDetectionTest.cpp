/*
 * Checks face detection and person masking on fixture pictures. A portrait drawn around a known
 * centre and face width must give one box near that geometry and a mask that separates person from
 * background, while flat, document and textured pictures must give no face. Boxes come back as
 * fractions of the picture and are scaled to pixels before comparison; the mask is read pixel by
 * pixel.
 */
#include "platform/vision/FaceDetection.h"

#include "platform/imaging/Image.h"
#include "tests/platform/vision/fixtures/DocumentPhotos.h"
#include "tests/platform/vision/fixtures/SyntheticPictures.h"

#include <gtest/gtest.h>

namespace quillo::vision {
namespace {

using test::vision::syntheticPortrait;

TEST(FaceDetection, FindsTheFaceOfAPortraitWhereItIs)
{
    struct Case {
        const char* name;
        int width, height;
        graphics::Point centre;
        double faceWidth;
    };
    const Case cases[] = {
        {"centred", 600, 800, {300, 380}, 200},
        {"off to the left, small", 900, 900, {250, 400}, 140},
        {"large picture", 2000, 2600, {1000, 1100}, 600},
    };
    const FaceLandmarksRequest request;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto faces = request.perform(syntheticPortrait(c.width, c.height, c.centre, c.faceWidth));
        // Fatal, since faces[0] is read below; a failure here also skips the remaining cases.
        ASSERT_EQ(faces.size(), 1u);
        const graphics::Rect& box = faces[0].boundingBox;
        EXPECT_NEAR(box.midX() * c.width, c.centre.x, 0.05 * c.faceWidth);
        // The box is expected to sit lower than the drawn centre by a tenth of the face width: for
        // the first case 380 + 20 = 400, give or take 30 pixels.
        EXPECT_NEAR((box.y + box.height / 2) * c.height, c.centre.y + 0.1 * c.faceWidth, 0.15 * c.faceWidth);
        EXPECT_NEAR(box.width * c.width, 1.3 * c.faceWidth, 0.3 * c.faceWidth);
        EXPECT_TRUE(faces[0].faceContour.empty());
    }
}

TEST(FaceDetection, FindsNoFaceInAnEmptyScene)
{
    imaging::Image flat(640, 480);
    std::fill(flat.pixels.begin(), flat.pixels.end(), 0xFF3C8C5Au);
    const FaceLandmarksRequest request;
    EXPECT_TRUE(request.perform(flat).empty());
    EXPECT_FALSE(ForegroundInstanceMaskRequest().perform(flat));
}

// Pictures with no one in them (pages on tables, cloths, prints and
// stones, and scenes full of shapes) hold no face: a detection there would
// have ID Photo frame a patch of the backdrop as a head.
TEST(FaceDetection, FindsNoFaceInPicturesWithoutOne)
{
    const FaceLandmarksRequest request;
    std::vector<test::vision::DocumentPhotoCase> cases = test::vision::documentPhotoSet();
    const auto hard = test::vision::hardBackgroundSet();
    cases.insert(cases.end(), hard.begin(), hard.end());
    // Counts photos only; a textured scene with a face fails the test through its own ADD_FAILURE,
    // which lets the loop go on and name every offender.
    int fooled = 0;
    for (const auto& c : cases) {
        const auto photo = test::vision::documentPhoto(c);
        const auto image = imaging::decode(photo.jpeg);
        ASSERT_TRUE(image) << c.name;
        const auto faces = request.perform(*image);
        if (!faces.empty()) {
            ++fooled;
            ADD_FAILURE() << c.name << ": " << faces.size() << " face(s)";
        }
    }
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        const auto faces = request.perform(test::vision::texturedScene(900, 1200, seed));
        if (!faces.empty())
            ADD_FAILURE() << "textured scene " << seed << ": " << faces.size() << " face(s)";
    }
    EXPECT_EQ(fooled, 0);
}

TEST(PersonMask, CoversThePersonAndLeavesTheBackground)
{
    const imaging::Image portrait = syntheticPortrait(600, 800, {300, 380}, 200);
    const auto mask = ForegroundInstanceMaskRequest().perform(portrait);
    ASSERT_TRUE(mask.has_value());
    // The lookup below has 600 built in as its row length and checks no bounds, so a mask of
    // another size must stop the test here.
    ASSERT_EQ(mask->width, 600);
    ASSERT_EQ(mask->height, 800);
    const auto at = [&](int x, int y) { return mask->values[static_cast<std::size_t>(y) * 600 + x]; };
    struct Probe {
        const char* name;
        int x, y;
        bool person;
    };
    // Placed by hand for a face centred at (300, 380) and 200 wide; they must move if the portrait
    // changes.
    const Probe probes[] = {
        {"face", 300, 390, true},       {"hair above the face", 300, 260, true}, {"shoulder", 120, 760, true},
        {"neck", 300, 520, true},       {"top corner", 20, 20, false},           {"beside the head", 60, 300, false},
        {"above the head", 300, 120, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        // Values from 50 to 200 fail either way, so an undecided mask cannot pass.
        if (p.person)
            EXPECT_GT(at(p.x, p.y), 200);
        else
            EXPECT_LT(at(p.x, p.y), 50);
    }
}

}  // namespace
}  // namespace quillo::vision
