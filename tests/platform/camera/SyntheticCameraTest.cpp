#include "platform/camera/SyntheticCamera.h"

#include "platform/camera/JpegOrientation.h"
#include "platform/concurrency/Executor.h"
#include "platform/imaging/Image.h"

#include <gtest/gtest.h>

#include <future>

namespace quillo::cameradevice {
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
}  // namespace quillo::cameradevice

#include "platform/camera/FrameSourceCamera.h"
#include "platform/camera/VideoFrames.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <opencv2/videoio.hpp>

#include <array>
#include <fstream>
#include <mutex>
#include <sstream>

namespace quillo::cameradevice {
namespace {

// Two photos of an empty desk as JPEG files, 80 × 60 stored and tagged to turn right.
std::vector<std::filesystem::path> twoPictures(const std::filesystem::path& folder)
{
    concurrency::VirtualClock clock;
    SyntheticScript s;
    s.photoSize = {80, 60};
    s.steps = {SyntheticStep{1, std::nullopt, 0, false}};
    SyntheticCamera cam(s, clock);
    cam.open(CameraPosition::back);
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 2; ++i) {
        std::promise<PhotoResult> shot;
        cam.capturePhoto(PhotoSettings{}, [&](PhotoResult r) { shot.set_value(std::move(r)); });
        const auto result = shot.get_future().get();
        const auto& jpeg = std::get<std::vector<std::uint8_t>>(result);
        files.push_back(folder / ("frame" + std::to_string(i) + ".jpg"));
        std::ofstream(files.back(), std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
    return files;
}

// Runs the camera for `span` of the clock and counts the frames that reached
// `queue`, with the width of the last one.
std::pair<int, int> framesOver(CameraDevice& cam, concurrency::VirtualClock& clock, concurrency::SerialExecutor& queue,
                               std::chrono::milliseconds span)
{
    std::atomic<int> frames{0};
    std::atomic<int> width{0};
    cam.setFrameHandler(&queue, [&](const PixelBuffer& f) {
        width = f.width;
        ++frames;
    });
    cam.startRunning();
    clock.advance(span);
    std::promise<void> done;
    queue.post([&] { done.set_value(); });
    done.get_future().wait();
    cam.setFrameHandler(nullptr, {});
    return {frames.load(), width.load()};
}

TEST(FrameSourceCamera, PlaysImageFilesAsSensorFrames)
{
    test::TestHome home;
    concurrency::VirtualClock clock;
    auto cam = FrameSourceCamera::playing(twoPictures(home.path()), 10, clock);
    ASSERT_TRUE(cam);
    ASSERT_EQ(cam->positions().size(), 1u);
    ASSERT_FALSE(cam->open(CameraPosition::back));
    concurrency::SerialExecutor queue("frames");
    const auto [frames, width] = framesOver(*cam, clock, queue, std::chrono::milliseconds(500));
    EXPECT_EQ(frames, 5);
    // The files hold upright 60 × 80 pictures (tagged): stored turned, 80 wide.
    EXPECT_EQ(width, 80);
    std::promise<PhotoResult> shot;
    cam->capturePhoto(PhotoSettings{}, [&](PhotoResult r) { shot.set_value(std::move(r)); });
    const auto photo = shot.get_future().get();
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(photo));
    EXPECT_EQ(imaging::probe(std::get<std::vector<std::uint8_t>>(photo))->uprightWidth(), 60);
    cam->stopRunning();
}

// The frames a camera playing `files` hands out over `count` ticks of its clock.
std::vector<PixelBuffer> framesOf(const std::vector<std::filesystem::path>& files, int count)
{
    concurrency::VirtualClock clock;
    auto cam = FrameSourceCamera::playing(files, 10, clock);
    if (!cam || cam->open(CameraPosition::back))
        return {};
    concurrency::SerialExecutor queue("frames");
    std::mutex mutex;
    std::vector<PixelBuffer> frames;
    cam->setFrameHandler(&queue, [&](const PixelBuffer& f) {
        std::lock_guard lock(mutex);
        frames.push_back(f);
    });
    cam->startRunning();
    for (int i = 0; i < count; ++i)
        clock.advance(std::chrono::milliseconds(100));
    std::promise<void> done;
    queue.post([&] { done.set_value(); });
    done.get_future().wait();
    cam->stopRunning();
    cam->setFrameHandler(nullptr, {});
    return frames;
}

// A picture of 40 × 30 in one colour (BGR), its top-left pixel another.
std::filesystem::path writePicture(const std::filesystem::path& file, std::uint8_t blue, std::uint8_t red)
{
    std::vector<std::uint8_t> pixels(40 * 30 * 3);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = blue;
        pixels[i + 2] = red;
    }
    pixels[0] = pixels[1] = pixels[2] = 255;
    const auto png = imaging::encodePNG(imaging::Samples{pixels.data(), 40, 30, 40 * 3, 3});
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    return file;
}

// A still picture played again is turned into a sensor frame once: every
// frame shares its pixels, turned as before. A sequence of pictures still
// alternates between them.
TEST(FrameSourceCamera, AStillPictureIsTurnedOnceAndASequenceStillAlternates)
{
    test::TestHome home;
    const auto blue = writePicture(home.path() / "blue.png", 200, 10);
    const auto red = writePicture(home.path() / "red.png", 10, 200);
    // Sensor frames are the upright picture turned left: 30 wide, 40 high, the
    // upright top-left corner at the bottom left.
    const auto pixel = [](const PixelBuffer& f, int x, int y) {
        const auto* p = f.bgr->data() + (static_cast<std::size_t>(y) * f.width + x) * 3;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };

    const auto still = framesOf({blue}, 4);
    ASSERT_EQ(still.size(), 4u);
    for (const PixelBuffer& f : still) {
        EXPECT_EQ(f.bgr, still.front().bgr) << "the picture was turned and copied again";
        ASSERT_EQ(f.width, 30);
        ASSERT_EQ(f.height, 40);
        EXPECT_GT(pixel(f, 0, 39)[0], 240) << "the upright top-left corner";
        EXPECT_GT(pixel(f, 15, 20)[0], 150);
        EXPECT_LT(pixel(f, 15, 20)[2], 60);
    }

    const auto sequence = framesOf({blue, red}, 4);
    ASSERT_EQ(sequence.size(), 4u);
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        SCOPED_TRACE(i);
        const bool isBlue = i % 2 == 0;
        EXPECT_EQ(pixel(sequence[i], 15, 20)[0] > 150, isBlue);
        EXPECT_EQ(pixel(sequence[i], 15, 20)[2] > 150, !isBlue);
    }
}

// A shot pressed as soon as the camera runs, before its first picture has
// come, is taken from that picture, as a sensor takes the next exposure; one
// still waiting when the camera stops is told it has no picture.
TEST(FrameSourceCamera, AShotBeforeTheFirstPictureWaitsForIt)
{
    test::TestHome home;
    concurrency::VirtualClock clock;
    auto cam = FrameSourceCamera::playing(twoPictures(home.path()), 10, clock);
    ASSERT_TRUE(cam);
    ASSERT_FALSE(cam->open(CameraPosition::back));
    cam->startRunning();
    std::promise<PhotoResult> shot;
    cam->capturePhoto(PhotoSettings{}, [&](PhotoResult r) { shot.set_value(std::move(r)); });
    auto taken = shot.get_future();
    EXPECT_EQ(taken.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "the shot ended before the camera had a picture";
    clock.advance(std::chrono::milliseconds(100));
    const auto photo = taken.get();
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(photo));
    EXPECT_EQ(imaging::probe(std::get<std::vector<std::uint8_t>>(photo))->uprightWidth(), 60);
    cam->stopRunning();

    auto stopped = FrameSourceCamera::playing(twoPictures(home.path()), 10, clock);
    ASSERT_FALSE(stopped->open(CameraPosition::back));
    stopped->startRunning();
    std::promise<PhotoResult> late;
    stopped->capturePhoto(PhotoSettings{}, [&](PhotoResult r) { late.set_value(std::move(r)); });
    stopped->stopRunning();
    const auto none = late.get_future().get();
    ASSERT_TRUE(std::holds_alternative<std::string>(none));
    EXPECT_EQ(std::get<std::string>(none), "The camera has no picture yet.");
}

// Whether the video module is mapped into this process.
bool videoModuleMapped() { return test::isMappedHere(QUILLO_VIDEO_MODULE_FILE_NAME); }

// Pictures play, and a webcam is made and asked for its lenses, without the
// video libraries: they load when a video or the webcam is opened.
TEST(FrameSourceCamera, PicturesAndAWebcamNotYetOpenedLoadNoVideoLibraries)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process of its own, nothing loaded before
    EXPECT_EXIT(
        {
            test::TestHome home;
            concurrency::VirtualClock clock;
            auto pictures = FrameSourceCamera::playing(twoPictures(home.path()), 10, clock);
            auto webcam = FrameSourceCamera::webcam(0);
            if (!pictures || pictures->open(CameraPosition::back) || !webcam)
                std::_Exit(2);
            (void)webcam->positions();
            std::_Exit(videoModuleLoaded() || videoModuleMapped() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A video file plays through the video module, looping at its end.
TEST(FrameSourceCamera, PlaysAVideoThroughTheVideoModule)
{
    test::TestHome home;
    const auto video = home.path() / "clip.avi";
    {
        cv::VideoWriter writer(video.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10, cv::Size(64, 48));
        ASSERT_TRUE(writer.isOpened()) << "OpenCV writes Motion JPEG on its own";
        for (int i = 0; i < 3; ++i)
            writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar(40 * i, 200, 255 - 40 * i)));
    }
    concurrency::VirtualClock clock;
    auto cam = FrameSourceCamera::playing({video}, 10, clock);
    ASSERT_TRUE(cam);
    EXPECT_TRUE(videoModuleLoaded());
    ASSERT_FALSE(cam->open(CameraPosition::back));
    concurrency::SerialExecutor queue("frames");
    // More frames than the clip holds.
    const auto [frames, width] = framesOver(*cam, clock, queue, std::chrono::milliseconds(700));
    cam->stopRunning();
    EXPECT_EQ(frames, 7);
    EXPECT_EQ(width, 48) << "stored turned, as a sensor gives it";

}

TEST(FrameSourceCamera, NothingToPlayOrNoWebcamMeansNoCamera)
{
    test::TestHome home;
    EXPECT_FALSE(FrameSourceCamera::playing({home.path() / "missing.jpg"}));
    EXPECT_FALSE(FrameSourceCamera::playing({}));
    auto none = FrameSourceCamera::webcam(97);  // no such device
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->positions().empty());
}

}  // namespace
}  // namespace quillo::cameradevice
