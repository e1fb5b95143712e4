#include "platform/vision/ImageRegistration.h"

#include "platform/imageproc/Compositing.h"
#include "platform/imaging/Image.h"
#include "tests/platform/vision/fixtures/SyntheticPictures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillo::vision {
namespace {

using test::vision::texturedScene;

// The offsets of crops of one scene come back in the registration's signs:
// ty is how much lower the target sits, tx minus how far right it sits.
TEST(ImageRegistration, RecoversTheOffsetsOfOverlappingCrops)
{
    const imaging::Image scene = texturedScene(1400, 1800, 7);
    struct Case {
        const char* name;
        int width, height;  // of each crop
        int x, y;           // of the target crop, the reference at (0, 0) or (rx, ry)
        int rx, ry;
        double scale;  // both crops scaled by this before registration
    };
    const Case cases[] = {
        {"down by 40 %", 600, 800, 0, 320, 0, 0, 1},
        {"right by a third", 600, 800, 200, 0, 0, 0, 1},
        {"down and right", 600, 800, 90, 150, 0, 0, 1},
        {"left: the reference lies to the right", 600, 800, 0, 100, 150, 0, 1},
        {"down by 70 %: beyond half the frame, told from its wrapped twin", 600, 800, 0, 560, 0, 0, 1},
        {"large frames are measured on a reduced copy", 1200, 1000, 100, 500, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const imaging::Image a = imageproc::cropped(scene, c.rx, c.ry, c.width, c.height);
        const imaging::Image b = imageproc::cropped(scene, c.x, c.y, c.width, c.height);
        const auto t = translationalRegistration(RegistrationImage(a), RegistrationImage(b));
        ASSERT_TRUE(t.has_value());
        EXPECT_NEAR(-t->tx, c.x - c.rx, 1.5);
        EXPECT_NEAR(t->ty, c.y - c.ry, 1.5);
    }
}

TEST(ImageRegistration, ReportsNothingWithoutCommonContent)
{
    imaging::Image flat(500, 700);
    std::fill(flat.pixels.begin(), flat.pixels.end(), 0xFFC0C0C0u);
    const imaging::Image one = texturedScene(500, 700, 1);
    const imaging::Image other = texturedScene(500, 700, 2);
    EXPECT_FALSE(translationalRegistration(RegistrationImage(flat), RegistrationImage(flat)));
    EXPECT_FALSE(translationalRegistration(RegistrationImage(one), RegistrationImage(other)));
    EXPECT_FALSE(translationalRegistration(RegistrationImage(imaging::Image()), RegistrationImage(one)));
}

}  // namespace
}  // namespace quillo::vision
