/*
 * Tries bounded decoding, cutting out a quad, filtering and downscaling on small pictures that are
 * made in the tests, most of them encoded in memory with OpenCV. Input that holds no picture is
 * refused in two ways: decodeBounded and downscaledJPEG return nothing, while perspectiveCorrected
 * and filtered throw ImageProcFailure. Encoded results are probed or decoded again, so the sizes
 * checked are those of the actual output.
 */
#include "platform/imageproc/CvImage.h"
#include "platform/imageproc/ImageProcessor.h"

#include "platform/camera/JpegOrientation.h"
#include "platform/imaging/Image.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace quillo::imageproc {
namespace {

std::vector<std::uint8_t> encoded(const cv::Mat& image, const char* ext)
{
    std::vector<std::uint8_t> out;
    cv::imencode(ext, image, out);
    return out;
}

// OpenCV keeps blue, green, red: blue grows with x, green with y, and red stays at 128. Division
// comes last, so the values stay below 255: at x = 399 of 400, 399 * 255 / 400 is 254.
cv::Mat gradient(int w, int h)
{
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 255 / w), static_cast<uchar>(y * 255 / h), 128);
    return m;
}

TEST(DecodeBounded, ReducesALargeJpegWhileDecoding)
{
    const auto jpeg = encoded(gradient(400, 300), ".jpg");
    struct Case {
        const char* name;
        std::uint64_t limit;
        int width;
    };
    // Limits count pixels: 400 × 300 is 120000, a half is 200 × 150 = 30000 and a quarter 100 × 75
    // = 7500. The last limit is under the 1900 of an eighth, and width 0 stands for a refusal.
    const Case cases[] = {
        {"within the limit: full size", 120000, 400},
        {"a half fits", 30000, 200},
        {"a quarter fits", 7500, 100},
        {"an eighth fits (sides rounded up: 50 × 38)", 1900, 50},
        {"not even an eighth", 1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = decodeBounded(jpeg, c.limit);
        ASSERT_EQ(image.has_value(), c.width > 0);
        if (image) {
            EXPECT_EQ(image->cols, c.width);
            EXPECT_LE(static_cast<std::uint64_t>(image->cols) * image->rows, std::max<std::uint64_t>(c.limit, 1));
        }
    }
}

TEST(DecodeBounded, ShrinksAPngOnlyALittleOverTheLimit)
{
    const auto png = encoded(gradient(400, 300), ".png");
    // The picture's 120000 pixels are 1.5 times this limit, so it is decoded and shrunk; against
    // 50000 they are 2.4 times, and it is refused.
    const auto shrunk = decodeBounded(png, 80000);
    ASSERT_TRUE(shrunk);
    EXPECT_LE(shrunk->cols * shrunk->rows, 80000);
    EXPECT_FALSE(decodeBounded(png, 50000));  // more than twice the limit
}

TEST(DecodeBounded, RefusesAHeaderClaimingAHugePicture)
{
    auto png = encoded(gradient(8, 8), ".png");
    // IHDR width and height set to 60000 × 60000 without the data for it.
    for (int i : {16, 20}) {
        // The PNG signature takes 8 bytes and the chunk's length and type 8 more, so the width
        // starts at byte 16 and the height at 20, high byte first: 0x0000EA60 is 60000.
        png[static_cast<std::size_t>(i)] = 0x00;
        png[static_cast<std::size_t>(i) + 1] = 0x00;
        png[static_cast<std::size_t>(i) + 2] = 0xEA;
        png[static_cast<std::size_t>(i) + 3] = 0x60;
    }
    EXPECT_FALSE(decodeBounded(png));
    EXPECT_FALSE(decodeBounded(std::vector<std::uint8_t>{'G', 'I', 'F', '8'}));
}

TEST(DecodeBounded, TurnsTaggedPhotosUpright)
{
    auto jpeg = encoded(gradient(40, 30), ".jpg");
    cameradevice::insertOrientationTag(jpeg, 6);
    // Makes sure that the tag is in place, so the swapped sides below come from applying it.
    EXPECT_EQ(imaging::imageOrientation(jpeg), 6);
    const auto image = decodeBounded(jpeg);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->cols, 30);
    EXPECT_EQ(image->rows, 40);
}

TEST(PerspectiveCorrected, CutsOutTheQuad)
{
    cv::Mat picture(400, 400, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::rectangle(picture, cv::Rect(100, 50, 200, 300), cv::Scalar(255, 255, 255), cv::FILLED);
    // Corners are fractions of the picture, going round from the top left with y downwards: the
    // sheet spans x 100 to 300 and y 50 to 350 of 400, which gives 0.25 to 0.75 and 0.125 to
    // 0.875. Its own size, 200 × 300, is expected back.
    const auto out = perspectiveCorrected(encoded(picture, ".png"), {{{0.25, 0.125}, {0.75, 0.125}, {0.75, 0.875}, {0.25, 0.875}}}, 0.93);
    const auto info = imaging::probe(out);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format, imaging::ImageFormat::jpeg);
    EXPECT_EQ(info->width, 200);
    EXPECT_EQ(info->height, 300);
    const cv::Mat flat = cv::imdecode(out, cv::IMREAD_GRAYSCALE);
    EXPECT_GT(cv::mean(flat)[0], 240);  // only the white sheet
    EXPECT_THROW(perspectiveCorrected(std::vector<std::uint8_t>{1, 2}, {}, 0.9), ImageProcFailure);
}

TEST(Filtered, RunsOnTheImagingLayersPictures)
{
    imaging::Image image(4, 2, true);
    for (auto& p : image.pixels)
        p = 0x80402010;  // half-transparent, premultiplied
    namespace st = step;
    const std::vector<FilterStep> grey{st::ColorControls{0, 0, 1}};
    const imaging::Image out = filtered(image, grey);
    ASSERT_EQ(out.width, 4);
    const std::uint32_t p = out.at(0, 0);
    EXPECT_EQ((p >> 16) & 0xFF, (p >> 8) & 0xFF);
    EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
    // The input was half-transparent, yet the result must be opaque.
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_THROW(filtered(imaging::Image{}, grey), ImageProcFailure);
}

TEST(DownscaledJpeg, LimitsTheLongSideAndNeverEnlarges)
{
    const auto jpeg = encoded(gradient(400, 300), ".jpg");
    const auto smaller = downscaledJPEG(jpeg, 200, 0.7);
    ASSERT_TRUE(smaller);
    EXPECT_EQ(imaging::probe(*smaller)->width, 200);
    // A limit above the long side of 400 leaves the size as it is.
    EXPECT_EQ(imaging::probe(*downscaledJPEG(jpeg, 4000, 0.7))->width, 400);
    EXPECT_FALSE(downscaledJPEG(std::vector<std::uint8_t>{0, 1}, 200, 0.7));
}

}  // namespace
}  // namespace quillo::imageproc
