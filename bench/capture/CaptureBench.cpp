// Times live document detection per 1080p frame and every scan filter on a
// 12-megapixel photo, each filter beside the closest ImageMagick command on the
// same file, and prints the ratios. Also prints, per filter, the measurement
// that shows it kept its character at full size.
//
//   cmake --preset release && cmake --build --preset release --target capture_bench
//   build/release/bench/capture/capture_bench

#include "quillo/capture/ImagePipeline.h"
#include "quillo/capture/LiveQuadDetector.h"

#include "platform/camera/SyntheticCamera.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/vision/RectangleDetection.h"
#include "tests/quillo/capture/PhotoProbe.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace quillo;
using Clock = std::chrono::steady_clock;

namespace {

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& data)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void liveDetection()
{
    concurrency::VirtualClock clock;
    camera::SyntheticScript script;
    script.videoSize = {1920, 1080};
    script.steps = {camera::SyntheticStep{10, camera::ScenePose{{{0.2, 0.18}, {0.8, 0.2}, {0.84, 0.8}, {0.16, 0.78}}}, 0.001, false}};
    camera::SyntheticCamera cam(script, clock);
    std::vector<camera::PixelBuffer> frames;
    for (int i = 0; i < 8; ++i) {
        camera::PixelBuffer f;
        f.width = 1080;  // drawn upright; read with orientation 1 here, the cost is the same
        f.height = 1920;
        f.bgr = std::make_shared<const std::vector<std::uint8_t>>(cam.render(1.0, {1080, 1920}, static_cast<std::uint64_t>(i)));
        frames.push_back(f);
    }
    int found = 0;
    std::size_t next = 0;
    const double ms = medianMs(40, [&] {
        const vision::ImageRequestHandler handler(frames[next++ % frames.size()], 1);
        found += static_cast<int>(vision::DocumentSegmentationRequest().perform(handler).size());
    });
    std::printf("live detection, 1080p frame: %.2f ms (target under 40 ms: %s), page found in %d of 40 frames\n", ms,
                ms < 40 ? "met" : "MISSED", found);
}

struct FilterCase {
    capture::ScanFilter filter;
    std::vector<std::string> magick;  // arguments between input and output
    const char* extension;
    std::function<std::string(const std::vector<std::uint8_t>&)> character;
};

std::string fmt(const char* label, double value)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s %.0f", label, value);
    return buffer;
}

}  // namespace

int main()
{
    liveDetection();
    if (!test::haveTool("convert")) {
        std::printf("ImageMagick's convert is missing: filter comparisons skipped\n");
        return 0;
    }
    test::TestHome home;
    const auto photo = test::twelveMegapixelPhoto();
    const auto input = home.path() / "photo.jpg";
    writeFile(input, photo);
    const std::vector<std::string> flatten{"(", "+clone", "-resize", "5%", "-blur", "0x10", "-resize", "4032x3024!", ")",
                                           "-compose", "Divide_Src", "-composite"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = flatten;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    using test::measure;
    auto paper = [](const auto& out) { return fmt("paper on the shaded side", measure(out, test::kPaperRight).meanLuma); };
    const std::vector<FilterCase> cases{
        {capture::ScanFilter::original, {}, "jpg", [](const auto& out) { return fmt("mean", measure(out).meanLuma); }},
        {capture::ScanFilter::autoFilter, with({"-level", "0%,93%", "-gamma", "0.67"}), "jpg", paper},
        {capture::ScanFilter::noShadow, flatten, "jpg", paper},
        {capture::ScanFilter::lighten, {"-evaluate", "multiply", "1.5", "-gamma", "1.18"}, "jpg",
         [](const auto& out) { return fmt("mean", measure(out).meanLuma); }},
        {capture::ScanFilter::enhance, with({"-level", "0%,93%", "-gamma", "0.67", "-unsharp", "0x1.6+0.5"}), "jpg",
         [](const auto& out) { return fmt("sharpness", measure(out, {0.2, 0.1, 0.5, 0.3}).sharpness); }},
        {capture::ScanFilter::grayscale, with({"-colorspace", "Gray"}), "jpg",
         [](const auto& out) { return fmt("largest channel spread", measure(out, {0.2, 0.4, 0.8, 0.6}).maxChannelSpread); }},
        {capture::ScanFilter::blackAndWhite, with({"-colorspace", "Gray", "-threshold", "60%"}), "png",
         [](const auto& out) { return fmt("grey levels", measure(out, {0.2, 0.1, 0.5, 0.3}).distinctLumaValues); }},
        {capture::ScanFilter::removeHandwriting, with({"-fuzz", "35%", "-fill", "white", "-opaque", "blue"}), "jpg",
         [](const auto& out) { return fmt("blue ink now", measure(out, test::kBlueInk).meanLuma); }},
        {capture::ScanFilter::eraseMarks, with({"-fuzz", "25%", "-fill", "white", "-opaque", "blue"}), "jpg",
         [](const auto& out) { return fmt("dark stamp kept at", measure(out, test::kRedStamp).meanLuma); }},
        {capture::ScanFilter::whiteboard, with({"-level", "0%,98%", "-modulate", "100,140"}), "jpg", paper},
        {capture::ScanFilter::slides, {"-median", "3", "-enhance", "(", "+clone", "-resize", "5%", "-blur", "0x20", "-resize",
                                       "4032x3024!", ")", "-compose", "Divide_Src", "-composite", "-level", "0%,95%"},
         "jpg", paper},
    };
    std::printf("\n%-18s %10s %12s %7s  %s\n", "filter (12 MP)", "ours ms", "convert ms", "ratio", "character");
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out;
        const double ours = medianMs(3, [&] { out = concurrency::syncWait(capture::ImagePipeline::shared().process(photo, c.filter)); });
        std::vector<std::string> argv{"convert", input.string()};
        argv.insert(argv.end(), c.magick.begin(), c.magick.end());
        argv.push_back("-quality");
        argv.push_back("90");
        argv.push_back((home.path() / (std::string("magick.") + c.extension)).string());
        int exit = 0;
        const double theirs = medianMs(3, [&] { exit = test::runTool(argv).exitCode; });
        std::printf("%-18s %10.0f %12.0f %7.2f  %s%s\n", std::string(capture::rawValue(c.filter)).c_str(), ours, theirs,
                    ours / theirs, c.character(out).c_str(), exit == 0 ? "" : "  (convert failed)");
    }
    return 0;
}
