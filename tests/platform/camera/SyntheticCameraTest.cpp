#include "platform/camera/SyntheticCamera.h"

#include "platform/camera/JpegOrientation.h"
#include "platform/concurrency/Executor.h"
#include "platform/imaging/Image.h"

#include <gtest/gtest.h>

#include <future>

namespace quillo::camera {
namespace {

using namespace std::chrono_literals;

const ScenePose kA{{{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.5}, {0.1, 0.5}}};
const ScenePose kB{{{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}}};

SyntheticScript script()
{
    SyntheticScript s;
    s.videoSize = {64, 48};
    s.photoSize = {400, 300};
    s.fps = 10;
    s.steps = {SyntheticStep{1, kA, 0, false}, SyntheticStep{1, kB, 0, true}, SyntheticStep{1, std::nullopt, 0, false},
               SyntheticStep{1, kB, 0, false}};
    return s;
}

TEST(SyntheticCamera, FollowsItsScript)
{
    concurrency::VirtualClock clock;
    SyntheticCamera cam(script(), clock);
    EXPECT_EQ(cam.poseAt(0.5)->at(0).x, 0.1);
    EXPECT_NEAR(cam.poseAt(1.5)->at(0).x, 0.2, 1e-12);  // halfway through the glide
    EXPECT_FALSE(cam.poseAt(2.5));                       // left the picture
    EXPECT_EQ(cam.poseAt(100)->at(0).x, 0.3);            // the last step lasts
}

TEST(SyntheticCamera, TheSameSeedDrawsTheSameFrames)
{
    concurrency::VirtualClock clock;
    SyntheticCamera a(script(), clock);
    SyntheticCamera b(script(), clock);
    EXPECT_EQ(a.render(0.5, {48, 64}, 3), b.render(0.5, {48, 64}, 3));
    EXPECT_NE(a.render(0.5, {48, 64}, 3), a.render(0.5, {48, 64}, 4));  // fresh noise each frame
}

TEST(SyntheticCamera, DeliversFramesOnlyWhileRunning)
{
    concurrency::VirtualClock clock;
    SyntheticCamera cam(script(), clock);
    concurrency::SerialExecutor queue("frames");
    std::atomic<int> frames{0};
    std::atomic<int> width{0};
    cam.setFrameHandler(&queue, [&](const PixelBuffer& f) {
        width = f.width;
        ++frames;
    });
    ASSERT_FALSE(cam.open(CameraPosition::back));
    cam.startRunning();
    ASSERT_TRUE(cam.isRunning());
    clock.advance(1000ms);
    cam.stopRunning();
    clock.advance(1000ms);
    std::promise<void> done;
    queue.post([&] { done.set_value(); });
    done.get_future().wait();
    EXPECT_EQ(frames.load(), 10);
    EXPECT_EQ(width.load(), 64);  // landscape, as the sensor stores it
}

TEST(SyntheticCamera, PhotosAreLandscapeJpegsTaggedToTurnRight)
{
    concurrency::VirtualClock clock;
    SyntheticCamera cam(script(), clock);
    ASSERT_FALSE(cam.open(CameraPosition::back));
    cam.startRunning();
    std::promise<PhotoResult> shot;
    cam.capturePhoto(PhotoSettings{}, [&](PhotoResult r) { shot.set_value(std::move(r)); });
    const auto result = shot.get_future().get();
    const auto* jpeg = std::get_if<std::vector<std::uint8_t>>(&result);
    ASSERT_TRUE(jpeg);
    const auto info = imaging::probe(*jpeg);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 400);
    EXPECT_EQ(info->orientation, 6);
    EXPECT_EQ(info->uprightHeight(), 400);
}

TEST(SyntheticCamera, ScriptedFailures)
{
    concurrency::VirtualClock clock;
    auto s = script();
    s.refuseInput = true;
    s.refuseLock = true;
    s.startsBeforeRunning = 0;
    s.lenses = {CameraPosition::back};
    SyntheticCamera cam(s, clock);
    EXPECT_TRUE(cam.open(CameraPosition::back));
    EXPECT_FALSE(cam.lockForConfiguration());
    cam.startRunning();
    EXPECT_FALSE(cam.isRunning());
    EXPECT_EQ(cam.positions().size(), 1u);
}

TEST(JpegOrientation, OnlyTouchesJpegs)
{
    std::vector<std::uint8_t> notJpeg{1, 2, 3, 4};
    insertOrientationTag(notJpeg, 6);
    EXPECT_EQ(notJpeg.size(), 4u);
    std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xD9};
    insertOrientationTag(jpeg, 9);  // not an orientation
    EXPECT_EQ(jpeg.size(), 4u);
    insertOrientationTag(jpeg, 8);
    EXPECT_EQ(imaging::imageOrientation(jpeg), 8);
}

}  // namespace
}  // namespace quillo::camera
