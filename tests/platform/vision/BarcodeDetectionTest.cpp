/*
 * Tests barcode reading on codes drawn by qrencode, so that the reader is checked against another
 * program's output. Codes go in as PNG data, as decoded images and as a raw camera frame; payload,
 * symbology and corner positions come out. The last test separates data that is no picture from a
 * picture without a code.
 */
#include "platform/vision/BarcodeDetection.h"

#include "platform/imaging/Image.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillo::vision {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::runTool;

class BarcodeTest : public test::HomeTest {
protected:
    // A QR code of `payload` drawn by qrencode, as PNG data.
    Bytes qr(const std::string& payload, const std::string& name = "code", int moduleSize = 6)
    {
        const auto file = home() / (name + ".png");
        // -s is the size of one module in pixels and -m the white margin in modules. QR codes need
        // a margin of four for readers to find them.
        const auto made = runTool({"qrencode", "-s", std::to_string(moduleSize), "-m", "4", "-o", file.string(), payload});
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return imaging::readFile(file).value();
    }
    std::filesystem::path write(const std::string& name, const imaging::Image& image)
    {
        const auto file = home() / name;
        const auto png = imaging::encodePNG(image).value();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                    static_cast<std::streamsize>(png.size()));
        return file;
    }
};

TEST_F(BarcodeTest, ReadsWhatQrencodeWroteAsZbarimgDoes)
{
    const std::string payloads[] = {
        "https://example.org/a?b=c&d=e",
        "WIFI:T:WPA;S:Home net;P:p@ss;;",
        "Grüße aus Köln — ☕",
        "مرحبا",
        "tel:+441234567890",
    };
    const BarcodeRequest request;
    for (const auto& payload : payloads) {
        SCOPED_TRACE(payload);
        const Bytes png = qr(payload);
        const auto found = request.perform(png);
        // Fatal, as the result is dereferenced next; encoded data that can't be decoded gives an
        // empty result instead of a list.
        ASSERT_TRUE(found);
        ASSERT_EQ(found->size(), 1u);
        EXPECT_EQ((*found)[0].payloadString, payload);
        EXPECT_EQ((*found)[0].symbology, "QRCode");

        // The file that qr() wrote under its default name, so both readers see the same picture.
        const auto file = home() / "code.png";
        const auto zbar = runTool({"zbarimg", "--raw", "-q", file.string()});
        // Its output also carries the tool's own messages on the standard error.
        EXPECT_TRUE(zbar.output.ends_with("\n" + payload + "\n") || zbar.output == payload + "\n") << zbar.output;
    }
}

TEST_F(BarcodeTest, CornersAreFractionsOfTheUprightPictureInEveryTurn)
{
    const auto image = imaging::decode(qr("corner", "corner", 8)).value();
    // Put the code in the right half of a wider white picture.
    imaging::Image wide(image.width * 2, image.height);
    // The added left half must be white: the code needs a light surrounding to be found.
    std::fill(wide.pixels.begin(), wide.pixels.end(), 0xFFFFFFFFu);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            wide.at(image.width + x, y) = image.at(x, y);
    for (int orientation : {1, 3, 6, 8}) {
        SCOPED_TRACE(orientation);
        const auto turned = imaging::applyOrientation(wide, orientation);
        const auto found = BarcodeRequest().perform(turned);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].payloadString, "corner");
        double minX = 1, maxX = 0;
        // Corners are fractions of the turned picture. "corner" makes 21 modules plus margins, 29
        // in all, so 232 pixels at size 8. In the 464 pixel wide picture the code starts at 264,
        // about 0.57, and after a half turn it ends at about 0.43. Orientations 6 and 8 move it to
        // the top or bottom half, so for them just the range of y is checked.
        for (const auto& corner : found[0].corners) {
            minX = std::min(minX, corner.x);
            maxX = std::max(maxX, corner.x);
            EXPECT_GE(corner.y, 0);
            EXPECT_LE(corner.y, 1);
        }
        if (orientation == 1) {
            EXPECT_GT(minX, 0.5);  // in the right half, as drawn
        } else if (orientation == 3) {
            EXPECT_LT(maxX, 0.5);  // a half turn puts it on the left
        }
    }
}

TEST_F(BarcodeTest, ReadsALandscapeCameraFrame)
{
    const auto image = imaging::decode(qr("frame payload")).value();
    // The sensor's buffer is the upright picture turned left; orientation 6 turns it back.
    const auto buffer = imaging::applyOrientation(image, 8);
    cameradevice::PixelBuffer frame{buffer.width, buffer.height, nullptr, {}};
    auto bgr = std::make_shared<std::vector<std::uint8_t>>();
    // Packs three bytes per pixel with no padding between rows, lowest byte first, and drops the
    // top byte: 0xFF112233 becomes 33 22 11.
    for (std::uint32_t p : buffer.pixels)
        bgr->insert(bgr->end(), {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
                                 static_cast<std::uint8_t>(p >> 16)});
    frame.bgr = bgr;
    const auto found = BarcodeRequest().perform(frame, 6);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].payloadString, "frame payload");
    // A frame without pixels is an error, whereas an empty image, in the next test, simply holds
    // no codes.
    EXPECT_THROW(BarcodeRequest().perform(cameradevice::PixelBuffer{}, 6), VisionError);
}

TEST_F(BarcodeTest, NotAPictureOrNoCode)
{
    // Undecodable bytes give no result at all, while the blank picture below gives a list that is
    // empty. Callers can tell "not a picture" from "no code found".
    EXPECT_FALSE(BarcodeRequest().perform(Bytes{'n', 'o', 't'}));
    imaging::Image blank(200, 200);
    std::fill(blank.pixels.begin(), blank.pixels.end(), 0xFFFFFFFFu);
    EXPECT_TRUE(BarcodeRequest().perform(blank).empty());
    EXPECT_TRUE(BarcodeRequest().perform(imaging::Image{}).empty());
}

}  // namespace
}  // namespace quillo::vision
