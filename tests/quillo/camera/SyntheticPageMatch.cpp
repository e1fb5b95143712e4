/*
 * Scores how well a filmed page matches its PDF by bringing both to the same 600 × 800 grey
 * picture. The synthetic frame is rendered and saved, external tools flatten it and rasterise the
 * PDF, and a last tool compares the two. The stages hand over through files in the scratch
 * directory, so their order matters.
 */
#include "tests/quillo/camera/SyntheticPageMatch.h"

#include "platform/camera/SyntheticCamera.h"
#include "platform/imaging/Image.h"
#include "tests/support/Tools.h"

#include <fstream>

namespace quillo::camera::test {

namespace fs = std::filesystem;

double flatPageNCC(const cameradevice::SyntheticCamera& device, double seconds, int photoWidth, int photoHeight, const fs::path& pdf,
                   const fs::path& scratch, std::string& failure)
{
    const auto pose = device.poseAt(seconds);
    if (!pose) {
        failure = "no page in the scene then";
        return -1;
    }
    const auto bgr = device.render(seconds, {photoWidth, photoHeight}, 0);
    imaging::Image photo(photoWidth, photoHeight);
    // The render holds three bytes per pixel, blue first: pixel 2 reads bytes 6, 7 and 8, and byte
    // 8, its red, lands in bits 16 to 23.
    for (std::size_t i = 0; i < photo.pixels.size(); ++i)
        photo.pixels[i] = 0xFF000000u | std::uint32_t(bgr[3 * i + 2]) << 16 | std::uint32_t(bgr[3 * i + 1]) << 8 |
                          bgr[3 * i];
    const fs::path photoPath = scratch / "scene.png";
    {
        const auto png = imaging::encodePNG(photo).value();
        // The temporary stream closes at the end of this statement, so the PNG is complete before
        // convert opens it.
        std::ofstream(photoPath, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                         static_cast<std::streamsize>(png.size()));
    }
    constexpr int W = 600, H = 800;
    std::string points;
    const int targets[4][2] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    // Pairs each corner, scaled from fractions to pixels, with its target: x = 0.2 in a 1280-pixel
    // photo becomes 256.
    for (std::size_t i = 0; i < 4; ++i)
        points += std::to_string((*pose)[i].x * photoWidth) + "," + std::to_string((*pose)[i].y * photoHeight) + " " +
                  std::to_string(targets[i][0]) + "," + std::to_string(targets[i][1]) + " ";
    const fs::path flat = scratch / "flat.png";
    const fs::path grey = scratch / "page-grey.png";
    const std::vector<std::vector<std::string>> steps{
        {"convert", photoPath.string(), "-virtual-pixel", "black", "-distort", "Perspective", points, "-crop",
         std::to_string(W) + "x" + std::to_string(H) + "+0+0", "+repage", "-colorspace", "Gray", flat.string()},
        {"pdftoppm", "-png", "-singlefile", "-scale-to-x", std::to_string(W), "-scale-to-y", std::to_string(H),
         pdf.string(), (scratch / "page").string()},
        {"convert", (scratch / "page.png").string(), "-colorspace", "Gray", grey.string()}};
    for (const auto& step : steps) {
        const auto result = quillo::test::runTool(step);
        if (result.exitCode != 0) {
            failure = step.front() + ": " + result.output;
            return -1;
        }
    }
    // compare also exits non-zero when pictures merely differ, so only output without a leading
    // number counts as failure.
    const auto ncc = quillo::test::runTool({"compare", "-metric", "NCC", grey.string(), flat.string(), "null:"});
    try {
        return std::stod(ncc.output);
    } catch (const std::exception&) {
        failure = "compare: " + ncc.output;
        return -1;
    }
}

}  // namespace quillo::camera::test
