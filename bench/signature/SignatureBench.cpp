// Times the signature sheet's images beside the outside tools that make the
// same kind of picture:
//
//   bench_signature [--runs N] [--warmup N] [--keep DIR]
//
// - lift: the ink of a 12-megapixel photo of a signature (read, decoded,
//   lifted, cropped, PNG) beside `convert photo.jpg -colorspace Gray
//   -threshold 60% -trim out.png`; then the same lift through the sheet's
//   model, with the longest gap the main thread went without running a job
//   while it ran (the sheet's frames);
// - typed: "Test Name" at 96 pt at three pixels a point beside pango-view
//   --dpi=216;
// - drawn: a ten-stroke signature at three pixels a point beside
//   ImageMagick's polyline drawing.
//
// --keep DIR keeps the photo and every output.
//
// The tools are programs, so our side is too: this benchmark run again to
// make one image (lift-once PHOTO OUT, typed-once OUT, drawn-once OUT),
// timed from spawn to exit by turns with the tool.

#include "bench/support/Bench.h"
#include "quillo/editor/signature/InkDrawingState.h"
#include "quillo/editor/signature/SignatureRendering.h"
#include "quillo/editor/signature/SignatureSheetModel.h"
#include "quillo/storage/SignatureStore.h"
#include "tests/quillo/editor/signature/SignaturePhotos.h"

#include "platform/concurrency/Executor.h"
#include "platform/ink/InkDrawing.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace quillo;
namespace bench = quillo::bench;

namespace {

ink::Drawing tenStrokes()
{
    ink::Drawing drawing;
    for (int s = 0; s < 10; ++s) {
        ink::Stroke stroke{{ink::InkType::pen, signature::inkChoices()[s % 3], signature::kPenWidth}, {}};
        for (int i = 0; i <= 100; ++i) {
            const double t = i / 100.0;
            stroke.points.push_back({20 + 30 * s + 40 * t, 100 + 60 * std::sin(t * 6 + s)});
        }
        drawing.append(std::move(stroke));
    }
    return drawing;
}

// ImageMagick's "-draw" of the same strokes at the same scale.
std::vector<std::string> polylineCommand(const ink::Drawing& drawing, const fs::path& out)
{
    const auto rect = signature::drawnSignatureRect(drawing);
    const int w = static_cast<int>(std::ceil(rect.width * 3)), h = static_cast<int>(std::ceil(rect.height * 3));
    std::vector<std::string> argv{"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "xc:none",
                                  "-fill", "none", "-stroke", "black", "-strokewidth", "18"};
    for (const auto& stroke : drawing.strokes()) {
        std::string polyline = "stroke-linecap round stroke-linejoin round polyline";
        for (const auto& p : stroke->points)
            polyline += " " + std::to_string((p.x - rect.x) * 3) + "," + std::to_string((p.y - rect.y) * 3);
        argv.push_back("-draw");
        argv.push_back(polyline);
    }
    argv.push_back(out.string());
    return argv;
}

// The longest the main thread went without running a job while the sheet
// lifted the photo: a pool thread posts a tick every millisecond, and the
// main loop notes the gap between the ticks it runs.
double longestMainStall(const fs::path& photo, const fs::path& home)
{
    storage::FileStore files(storage::FileStore::Roots{home / "Documents", home / "workspace", home / "Caches",
                                                       home / "Support", home / "Group"});
    storage::SignatureStore store(files);
    signature::SignatureSheetModel model(signature::SignatureSheetServices{store});
    model.setMode(signature::SignatureMode::photo);
    auto& main = concurrency::MainExecutor::shared();

    std::atomic<bool> running = true;
    double longest = 0;
    auto last = std::chrono::steady_clock::now();
    std::thread ticker([&] {
        while (running) {
            main.post([&] {
                const auto now = std::chrono::steady_clock::now();
                longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
                last = now;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    main.runUntil([] { return false; }, std::chrono::milliseconds(20));  // ticks flowing
    last = std::chrono::steady_clock::now();
    longest = 0;
    model.choosePhoto(photo);
    main.runUntil([&] { return !model.isLifting(); });
    main.runUntil([] { return false; }, std::chrono::milliseconds(20));  // the result's frame too
    running = false;
    ticker.join();
    main.runUntilIdle();
    return longest;
}

// One image of ours, made and written to `out`, for the *-once commands.
int makeOnce(const std::string& command, const std::vector<std::string>& arguments)
{
    std::optional<std::vector<std::uint8_t>> image;
    if (command == "lift-once" && arguments.size() == 2) {
        const auto photo = signature::readPhoto(arguments[0]);
        if (!photo)
            throw std::runtime_error("cannot read " + arguments[0]);
        image = signature::liftSignature(*photo, signature::inkChoices()[1]);
    } else if (command == "typed-once" && arguments.size() == 1) {
        image = signature::renderTypedSignature("Test Name", signature::ScriptFont::dancingScript,
                                                signature::inkChoices()[0]);
    } else if (command == "drawn-once" && arguments.size() == 1) {
        image = signature::renderDrawnSignature(tenStrokes());
    } else {
        std::fprintf(stderr, "usage: bench_signature lift-once PHOTO OUT.png | typed-once OUT.png | drawn-once OUT.png\n");
        return 2;
    }
    if (!image)
        throw std::runtime_error(command + " made no image");
    bench::writeFile(arguments.back(), *image);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string_view(argv[1]).ends_with("-once")) {
        QCoreApplication app(argc, argv);
        return bench::runReporting([&] { return makeOnce(argv[1], std::vector<std::string>(argv + 2, argv + argc)); });
    }
    const auto command = bench::parseFileCommand(argc, argv, 1, {7, 1});
    if (!command.inputs.empty() || command.pages) {
        std::fprintf(stderr, "usage: bench_signature [--runs N] [--warmup N] [--keep DIR]\n");
        return 2;
    }
    const bench::Options timing = command.timing;
    const std::optional<fs::path> keep = command.keep;
    QCoreApplication app(argc, argv);
    const fs::path out = keep ? *keep : bench::scratchFolder("signature");
    fs::create_directories(out);

    // A 12-megapixel photo of a signature, as a phone's camera stores it.
    const fs::path photo = out / "photo.jpg";
    bench::writeFile(photo, signature::test::signaturePhotoJPEG({4000, 3000, 6, 0.9}));

    const auto [ours, theirs] = bench::timeInterleaved(
        timing, bench::selfCommand({"lift-once", photo.string(), (out / "lifted.png").string()}),
        {"convert", photo.string(), "-colorspace", "Gray", "-threshold", "60%", "-trim",
         (out / "convert-lifted.png").string()});
    bench::printComparison("lift the ink of a 12 MP photo", ours, theirs);
    std::printf("longest main-thread stall while the sheet lifts it: %.1f ms (budget 16 ms)\n",
                longestMainStall(photo, out / "home"));

    const auto typed = bench::timeInterleaved(
        timing, bench::selfCommand({"typed-once", (out / "typed.png").string()}),
        {"pango-view", "--dpi=216", "--margin=0", "-q", "--font", "Dancing Script Bold 96", "--text", "Test Name", "-o",
         (out / "pango-typed.png").string()});
    bench::printComparison("typed signature (budget 50 ms)", typed.ours, typed.theirs);

    const auto drawn = bench::timeInterleaved(timing, bench::selfCommand({"drawn-once", (out / "drawn.png").string()}),
                                              polylineCommand(tenStrokes(), out / "convert-drawn.png"));
    bench::printComparison("drawn signature (budget 50 ms)", drawn.ours, drawn.theirs);

    if (!keep)
        bench::removeScratch();
    return 0;
}
