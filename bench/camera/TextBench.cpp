// Live text per frame: what the live text scanner of the translate mode does
// with each 1080p frame it analyses (the frame turned upright, reduced to
// 1280 pixels, its lines recognised in English), beside the tesseract command
// reading the same reduced picture.
//
//   bench_camera text [picture.png ...] [--keep DIR] [--runs N] [--warmup N]
//
// A picture is taken as the upright view of a frame; without pictures a
// 1080 × 1920 view of lines of English text is drawn.

#include "bench/camera/CameraBenches.h"
#include "bench/support/Bench.h"

#include "platform/camera/PixelBuffer.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "platform/vision/DataScanner.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace bench = quillo::bench;
namespace graphics = quillo::graphics;
namespace imaging = quillo::imaging;
namespace fs = std::filesystem;

namespace {

imaging::Image drawnLines()
{
    const int width = 1080, height = 1920;
    graphics::BitmapContext context(width, height);
    if (!context.isValid())
        throw std::runtime_error("no bitmap context");
    auto& canvas = context.canvas();
    canvas.setFillColor(graphics::Color::white());
    canvas.fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)});
    graphics::TextStyle style;
    style.font.family = "DejaVu Sans";
    style.font.size = 44;
    style.wraps = false;
    style.alignment = graphics::TextAlignment::left;
    const char* lines[] = {
        "Opening hours",          "Monday to Friday",        "from nine in the morning", "until six in the evening",
        "Please ring the bell",   "and wait at the door",    "The library is closed",     "on public holidays",
        "Thank you for visiting", "Have a good day",
    };
    double y = 260;
    for (const char* line : lines) {
        const graphics::Size size = canvas.measureText(line, style);
        canvas.drawText(line, style, {90, y, size.width, size.height});
        y += 130;
    }
    return context.image();
}

// The sensor's landscape frame whose view, turned right, is `upright`.
quillo::cameradevice::PixelBuffer sensorFrame(const imaging::Image& upright)
{
    const int w = upright.width, h = upright.height;
    auto bgr = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    // Sensor (sx, sy) shows the upright pixel (w - 1 - sy, sx).
    for (int sy = 0; sy < w; ++sy)
        for (int sx = 0; sx < h; ++sx) {
            const std::uint32_t argb = upright.at(w - 1 - sy, sx);
            auto* p = bgr->data() + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(h) + static_cast<std::size_t>(sx)) * 3;
            p[0] = static_cast<std::uint8_t>(argb & 0xFF);
            p[1] = static_cast<std::uint8_t>((argb >> 8) & 0xFF);
            p[2] = static_cast<std::uint8_t>((argb >> 16) & 0xFF);
        }
    quillo::cameradevice::PixelBuffer frame;
    frame.width = h;
    frame.height = w;
    frame.bgr = std::move(bgr);
    return frame;
}

std::vector<std::string> nonEmptyLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

imaging::Image readPicture(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto image = imaging::decode(data);
    if (!image)
        throw std::runtime_error("not a picture: " + file.string());
    return std::move(*image);
}

}  // namespace

// bench_camera text-once UPRIGHT.png: the picture read, made the sensor's
// frame and its lines recognised, one a line on standard output.
int textOnce(int argc, char** argv)
{
    if (argc != 3)
        throw std::runtime_error("text-once takes one picture");
    bench::recogniseOnOneThread();
    const auto frame = sensorFrame(readPicture(argv[2]));
    for (const auto& line : quillo::vision::DataScanner::readText(frame, {"en-US"}))
        std::printf("%s\n", line.string.c_str());
    return 0;
}

int liveText(int argc, char** argv)
{
    const auto command = bench::parseFileCommand(argc, argv, 2, {10, 2});
    bench::recogniseOnOneThread();
    const fs::path scratch = command.keep ? *command.keep : bench::scratchFolder("camera-text");
    fs::create_directories(scratch);
    std::vector<std::pair<std::string, imaging::Image>> pictures;
    for (const auto& input : command.inputs)
        pictures.emplace_back(fs::path(input).filename().string(), readPicture(input));
    if (pictures.empty())
        pictures.emplace_back("drawn lines", drawnLines());

    int status = 0;
    for (std::size_t index = 0; index < pictures.size(); ++index) {
        const auto& [name, upright] = pictures[index];
        const auto frame = sensorFrame(upright);
        // tesseract reads the very picture our recogniser is given.
        const fs::path reduced = scratch / "frame.png";
        bench::writeFile(reduced, imaging::encodePNG(quillo::vision::DataScanner::textPicture(frame)).value());
        // Our side a whole program, as tesseract is: this benchmark reading
        // the upright picture, written losslessly, once.
        const fs::path uprightFile = scratch / ("upright-" + std::to_string(index + 1) + ".png");
        bench::writeFile(uprightFile, imaging::encodePNG(upright).value());
        const auto ourCommand = bench::selfCommand({"text-once", uprightFile.string()});
        const auto [ours, theirs] =
            bench::timeInterleaved(command.timing, ourCommand, {"tesseract", reduced.string(), "-", "-l", "eng"});
        const auto ourRun = bench::runProgram(ourCommand, true);
        if (ourRun.exitCode != 0)
            throw std::runtime_error("text-once failed");
        const auto read = nonEmptyLines(ourRun.output);
        const auto tool = bench::runProgram({"tesseract", reduced.string(), "-", "-l", "eng"}, true);
        const auto toolLines = nonEmptyLines(tool.output);
        int agreed = 0;
        for (const auto& line : read)
            agreed += std::find(toolLines.begin(), toolLines.end(), line) != toolLines.end();
        bench::printComparison("live text of one " + std::to_string(frame.width) + "×" + std::to_string(frame.height) +
                                   " frame (" + name + "; tesseract -l eng on the reduced picture)",
                               ours, theirs);
        std::printf("  lines: ours %zu, tesseract %zu, the same text in %d\n", read.size(), toolLines.size(), agreed);
        if (command.keep) {
            std::ofstream out(*command.keep / ("lines-" + std::to_string(index + 1) + ".txt"));
            for (const auto& line : read)
                out << line << '\n';
        }
        if (read.empty())
            status = 1;
    }
    if (!command.keep)
        bench::removeScratch();
    return status;
}
