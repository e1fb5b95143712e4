// Card capture on 12-megapixel photos: the photo turned upright, the card
// searched for and, when none is found, the card's shape cut from the middle,
// as the camera screen does with every card side; beside ImageMagick turning
// the same photo upright and cutting the same rectangle.
//
//   bench_camera card [photo.jpg ...] [--keep DIR] [--runs N] [--warmup N]
//
// Without photos a plain 3024 × 4032 photo is made (no card in it, so the
// centred cut is taken).

#include "bench/camera/CameraBenches.h"
#include "bench/support/Bench.h"
#include "quillo/camera/CameraChrome.h"
#include "quillo/camera/RunOn.h"
#include "quillo/capture/DocumentDetector.h"

#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace bench = quillo::bench;
namespace camera = quillo::camera;
namespace concurrency = quillo::concurrency;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const double kCardAspect = *camera::cardTemplateAspect(quillo::capture::CardTemplate::idCard);

}  // namespace

// bench_camera card-once PHOTO OUT.jpg: the card side of PHOTO written to OUT.jpg.
int cardOnce(int argc, char** argv)
{
    if (argc != 4)
        throw std::runtime_error("card-once takes a photo and an output file");
    const auto side = concurrency::syncWait(
        camera::cardSideImage(readAll(argv[2]), kCardAspect, quillo::capture::DocumentDetector::shared()));
    if (side.empty())
        throw std::runtime_error("no card side");
    bench::writeFile(argv[3], side);
    return 0;
}

int cardCapture(int argc, char** argv)
{
    const auto command = bench::parseFileCommand(argc, argv, 2, {5, 1});
    const fs::path scratch = command.keep ? *command.keep : bench::scratchFolder("camera-card");
    fs::create_directories(scratch);
    std::vector<fs::path> photos(command.inputs.begin(), command.inputs.end());
    if (photos.empty()) {
        quillo::imaging::Image plain(3024, 4032);
        std::fill(plain.pixels.begin(), plain.pixels.end(), 0xFF8A8E96u);
        photos.push_back(scratch / "plain.jpg");
        bench::writeFile(photos.back(), quillo::imaging::encodeJPEG(plain, 0.92).value());
    }
    int status = 0;
    for (const auto& photo : photos) {
        const auto data = readAll(photo);
        const auto info = quillo::imaging::probe(data);
        if (!info)
            throw std::runtime_error("not a picture: " + photo.string());
        // Our side once first, for the size ImageMagick is to cut.
        const fs::path ourSide = scratch / ("side-" + photo.stem().string() + ".jpg");
        const auto ourCommand = bench::selfCommand({"card-once", photo.string(), ourSide.string()});
        if (bench::runProgram(ourCommand).exitCode != 0)
            throw std::runtime_error("the card side failed on " + photo.string());
        const auto side = readAll(ourSide);
        const auto size = quillo::imaging::probe(side);
        const int w = size ? size->uprightWidth() : 0, h = size ? size->uprightHeight() : 0;
        // ImageMagick cuts the same rectangle, centred, out of the upright photo.
        const int x = static_cast<int>(std::lround((info->uprightWidth() - w) / 2.0));
        const int y = static_cast<int>(std::lround((info->uprightHeight() - h) / 2.0));
        const auto [ours, theirs] = bench::timeInterleaved(
            command.timing, ourCommand,
            {"convert", photo.string(), "-auto-orient", "-crop",
             std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y), "+repage",
             "-quality", "93", (scratch / "im-side.jpg").string()});
        bench::printComparison("card side of " + photo.filename().string() + " (" +
                                   std::to_string(info->uprightWidth()) + "×" + std::to_string(info->uprightHeight()) +
                                   " → " + std::to_string(w) + "×" + std::to_string(h) +
                                   "; ImageMagick -auto-orient -crop)",
                               ours, theirs);
        if (w == 0)
            status = 1;
    }
    if (!command.keep)
        bench::removeScratch();
    return status;
}
