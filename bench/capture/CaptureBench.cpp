// Times live document detection per 1080p frame and every scan filter on a
// 12-megapixel photo, each filter beside the closest ImageMagick command on the
// same file, and prints the ratios. Also prints, per filter, the measurement
// that shows it kept its character at full size. Before that, detection over
// the generated set of photo-like pictures: how many pages it finds within 2 %
// of the diagonal, how many outlines are wrong, and the time per still photo,
// per 12-megapixel photo and per 1080p frame.
//
// Then the scenes on photographed textures (overlapping sheets, cards,
// spot lights, corners out of the frame, book spreads and more), per kind,
// on the set tuned on and on one held out; the scenes of the page's shape
// against the frame and other sheets (a corner out of the frame, overlapping
// sheets, book spreads, ID cards, a page half off a table); white pages on
// white desks under uneven light; open books whose pages bow; and a sheet
// over another at any offset, turn and tint; ID, business and bank cards
// with their aspect given, alone or past the frame; each tuned and held out.
// `scenes [-v]` runs only those.
//
// `id-photo` instead drags the ID photo editor's head-size slider over a
// 12-megapixel portrait: 60 changes in one second, then the time until the
// last one shows and how many renders ran, and one re-crop beside ImageMagick
// cutting and scaling the same window.
//
//   cmake --preset release && cmake --build --preset release --target capture_bench
//   build/release/bench/capture/capture_bench [--keep DIR]   # DIR: the set's pictures as JPEG files
//   build/release/bench/capture/capture_bench id-photo
//   build/release/bench/capture/capture_bench scenes [-v] [--keep DIR] [--only KIND]   # KIND: "corner outside"

#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/IDPhotoEditorModel.h"
#include "quillo/capture/DocumentDetector.h"
#include "quillo/capture/ImagePipeline.h"
#include "quillo/capture/LiveQuadDetector.h"
#include "quillo/capture/PortraitStudio.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/QpdfPageCounter.h"

#include "platform/camera/SyntheticCamera.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "platform/vision/RectangleDetection.h"
#include "tests/platform/vision/fixtures/DocumentPhotos.h"
#include "tests/platform/vision/fixtures/SyntheticPictures.h"
#include "tests/quillo/capture/PhotoProbe.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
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
    cameradevice::SyntheticScript script;
    script.videoSize = {1920, 1080};
    script.steps = {cameradevice::SyntheticStep{10, cameradevice::ScenePose{{{0.2, 0.18}, {0.8, 0.2}, {0.84, 0.8}, {0.16, 0.78}}}, 0.001, false}};
    cameradevice::SyntheticCamera cam(script, clock);
    std::vector<cameradevice::PixelBuffer> frames;
    for (int i = 0; i < 8; ++i) {
        cameradevice::PixelBuffer f;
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
    std::printf("live detection, 1080p frame: %.2f ms (goal 20 ms: %s), page found in %d of 40 frames\n", ms,
                ms <= 20 ? "met" : "MISSED", found);
}

namespace fixture = test::vision;

std::optional<fixture::Corners> cornersOf(const vision::RectangleObservation& o)
{
    return fixture::Corners{{{o.topLeft.x, o.topLeft.y}, {o.topRight.x, o.topRight.y}, {o.bottomRight.x, o.bottomRight.y},
                             {o.bottomLeft.x, o.bottomLeft.y}}};
}

std::optional<fixture::Corners> cornersOf(const std::optional<capture::DetectedQuad>& quad)
{
    if (!quad)
        return std::nullopt;
    fixture::Corners corners;
    const auto points = quad->corners();
    for (std::size_t i = 0; i < 4; ++i)
        corners[i] = {points[i].x, points[i].y};
    return corners;
}

// Hits, wrong outlines and the median time of one kind of picture of the set.
struct Tally {
    int pages = 0;
    int hits = 0;
    int wrong = 0;
    std::string wrongOnes;
    std::vector<double> ms;

    void add(const std::string& name, const fixture::DocumentPhoto& photo, const std::optional<fixture::Corners>& found,
             double elapsed)
    {
        const auto verdict = fixture::judge(photo, found);
        pages += photo.corners ? 1 : 0;
        hits += verdict == fixture::Verdict::hit ? 1 : 0;
        if (verdict == fixture::Verdict::wrong) {
            ++wrong;
            wrongOnes += (wrongOnes.empty() ? "" : "; ") + name;
        }
        ms.push_back(elapsed);
    }
    void print(const char* what, double goal = 0)
    {
        std::sort(ms.begin(), ms.end());
        const double median = ms.empty() ? 0 : ms[ms.size() / 2];
        std::printf("%-26s %3d of %3d pages within 2 %% (%5.1f %%), %d wrong; %7.2f ms each", what, hits, pages,
                    pages ? 100.0 * hits / pages : 0.0, wrong, median);
        if (goal > 0)
            std::printf(" (goal %.0f ms: %s)", goal, median <= goal ? "met" : "MISSED");
        std::printf("\n");
        if (!wrongOnes.empty())
            std::printf("  wrong: %s\n", wrongOnes.c_str());
    }
};

double elapsedMs(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

std::vector<std::uint8_t> enlarged(const std::vector<std::uint8_t>& jpeg, int width, int height)
{
    const cv::Mat raw(1, static_cast<int>(jpeg.size()), CV_8U, const_cast<std::uint8_t*>(jpeg.data()));
    cv::Mat large;
    cv::resize(cv::imdecode(raw, cv::IMREAD_COLOR), large, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    std::vector<std::uint8_t> out;
    cv::imencode(".jpg", large, out, {cv::IMWRITE_JPEG_QUALITY, 90});
    return out;
}

void detectionSet(const std::optional<std::filesystem::path>& keep)
{
    Tally stills, large, frames, hardStills, hardFrames;
    // The scene as an upright 1080p video frame, as the live scanner reads it.
    const auto liveFrame = [](const auto& c, Tally& tally) {
        const auto frame = fixture::documentPhoto(c, 1080, 1920);
        cameradevice::PixelBuffer buffer;
        buffer.width = frame.width;
        buffer.height = frame.height;
        buffer.bgr = std::make_shared<const std::vector<std::uint8_t>>(fixture::framePixels(frame));
        const auto start = Clock::now();
        const vision::ImageRequestHandler handler(buffer, 1);
        const auto seen = vision::DocumentSegmentationRequest().perform(handler);
        tally.add(c.name, frame, seen.empty() ? std::nullopt : cornersOf(seen.front()), elapsedMs(start));
    };
    const auto set = fixture::documentPhotoSet();
    for (std::size_t i = 0; i < set.size(); ++i) {
        const auto& c = set[i];
        const auto photo = fixture::documentPhoto(c);
        if (keep)
            writeFile(*keep / (std::to_string(i) + ".jpg"), photo.jpeg);
        auto start = Clock::now();
        const auto quad = concurrency::syncWait(capture::DocumentDetector::shared().detect(photo.jpeg, std::nullopt));
        stills.add(c.name, photo, cornersOf(quad), elapsedMs(start));

        // A 12-megapixel photo of every fourth picture.
        if (i % 4 == 0) {
            auto big = photo;
            big.width = 3024;
            big.height = 4032;
            big.jpeg = enlarged(photo.jpeg, big.width, big.height);
            start = Clock::now();
            const auto found = concurrency::syncWait(capture::DocumentDetector::shared().detect(big.jpeg, std::nullopt));
            large.add(c.name, big, cornersOf(found), elapsedMs(start));
        }

        liveFrame(c, frames);
    }
    std::printf("detection over %zu generated pictures (pages on desks, wood, cloth, stone, near-white tables, busy prints)\n",
                set.size());
    // White tables a few levels below the paper, veined stone, a white
    // weave, newspapers and printed cloths.
    for (const auto& c : fixture::hardBackgroundSet()) {
        const auto photo = fixture::documentPhoto(c);
        auto start = Clock::now();
        const auto quad = concurrency::syncWait(capture::DocumentDetector::shared().detect(photo.jpeg, std::nullopt));
        hardStills.add(c.name, photo, cornersOf(quad), elapsedMs(start));
        liveFrame(c, hardFrames);
    }
    stills.print("still photo, 960 x 1280:");
    large.print("still photo, 12 MP:");
    frames.print("live frame, 1080 x 1920:", 20);
    std::printf("hard backgrounds (white laminate, white marble, linen, newspaper, patterned cloth)\n");
    hardStills.print("still photo, 960 x 1280:");
    hardFrames.print("live frame, 1080 x 1920:", 20);
}

// The cues a photo's outline was weighed by, as a line of text.
std::string cuesText(const std::vector<std::uint8_t>& jpeg, const capture::DetectedQuad& quad, std::optional<double> aspect)
{
    const auto handler = vision::ImageRequestHandler::fromImageData(jpeg);
    if (!handler)
        return "unreadable";
    vision::RectangleObservation outline;
    const auto to = [](capture::QuadPoint p) { return vision::NormalizedPoint{p.x, p.y}; };
    outline.topLeft = to(quad.topLeft);
    outline.topRight = to(quad.topRight);
    outline.bottomRight = to(quad.bottomRight);
    outline.bottomLeft = to(quad.bottomLeft);
    const auto cues = vision::outlineCues(*handler, outline, aspect);
    char text[200];
    std::snprintf(text, sizeof text,
                  "run on %.2f, corner skew %.1f deg, aspect off %.2f, surface around %.2f, short of the frame %.2f; "
                  "weight %.2f",
                  cues.runOn, cues.cornerSkew, cues.aspectOff, cues.surfaceAround, cues.shortOfFrame, cues.weight);
    return text;
}

// How the confidence before the floor separates right outlines from the
// others, over one set or several.
struct Separation {
    double lowestRight = 2, highestOther = -1;
    int rightDropped = 0, otherDropped = 0, others = 0;
    std::vector<std::string> shownOthers;  // outlines more than 2 % off that the floor keeps, with their cues

    void add(const Separation& more)
    {
        lowestRight = std::min(lowestRight, more.lowestRight);
        highestOther = std::max(highestOther, more.highestOther);
        rightDropped += more.rightDropped;
        otherDropped += more.otherDropped;
        others += more.others;
        shownOthers.insert(shownOthers.end(), more.shownOthers.begin(), more.shownOthers.end());
    }
    void print() const
    {
        const auto shown = [](double v, double none) {
            char text[16];
            std::snprintf(text, sizeof text, "%.2f", v);
            return v == none ? std::string("none") : std::string(text);
        };
        std::printf("  before the floor (%.2f): right outlines down to %s, other outlines up to %s;\n"
                    "  the floor drops %d of %d outlines more than 2 %% off (%d kept) and %d right ones\n",
                    static_cast<double>(vision::kSureOutline), shown(lowestRight, 2).c_str(), shown(highestOther, -1).c_str(),
                    otherDropped, others, others - otherDropped, rightDropped);
        for (const auto& line : shownOthers)
            std::printf("    kept, wrong: %s\n", line.c_str());
    }
};

Separation everySet;

// The scenes on photographed textures, per kind: hits within 2 % of the
// diagonal and IoU 0.9, outlines off by more, misses, as the app sees them
// (outlines under the confidence floor dropped); and, from a detector that
// keeps every outline, how the confidence separates the right outlines from
// the others and what the floor drops. `verbose` prints every picture.
void sceneSet(const std::vector<fixture::ScenePhotoCase>& set, const std::string& title, bool verbose,
              const std::optional<std::filesystem::path>& keep, const std::string& only = {})
{
    if (!fixture::sceneTexturesInstalled()) {
        std::printf("the scenes' textures are not installed (scripts/setup installs gimp-data): scenes skipped\n");
        return;
    }
    struct Kind {
        Tally stills;
        int imprecise = 0;
    };
    static capture::DocumentDetector everyOutline(0.0f);
    std::map<std::string, Kind> kinds;
    Tally all;
    Separation separation;
    int imprecise = 0, missed = 0;
    for (std::size_t i = 0; i < set.size(); ++i) {
        const auto& c = set[i];
        if (!only.empty() && fixture::sceneKindName(c.kind) != only)
            continue;
        const auto scene = fixture::scenePhoto(c);
        if (keep)
            writeFile(*keep / (title + " " + std::to_string(i) + ".jpg"), scene.photo.jpeg);
        const auto start = Clock::now();
        const auto quad = concurrency::syncWait(capture::DocumentDetector::shared().detect(scene.photo.jpeg, scene.expectedAspect));
        const double ms = elapsedMs(start);
        fixture::OutlineError error;
        const auto found = cornersOf(quad);
        const auto verdict = fixture::judge(scene.photo, found, &error);
        Kind& kind = kinds[fixture::sceneKindName(c.kind)];
        kind.stills.add(c.name, scene.photo, found, ms);
        all.add(c.name, scene.photo, found, ms);
        kind.imprecise += verdict == fixture::Verdict::imprecise ? 1 : 0;
        imprecise += verdict == fixture::Verdict::imprecise ? 1 : 0;
        missed += verdict == fixture::Verdict::missed ? 1 : 0;
        // The outline before the floor, and its confidence.
        const auto raw = concurrency::syncWait(everyOutline.detect(scene.photo.jpeg, scene.expectedAspect));
        fixture::OutlineError rawError;
        const auto rawVerdict = fixture::judge(scene.photo, cornersOf(raw), &rawError);
        std::string cues;
        if (raw) {
            const bool right = rawVerdict == fixture::Verdict::hit;
            const bool dropped = raw->confidence < vision::kSureOutline;
            const double confidence = raw->confidence;
            if (right)
                separation.lowestRight = std::min(separation.lowestRight, confidence);
            else
                separation.highestOther = std::max(separation.highestOther, confidence);
            separation.others += right ? 0 : 1;
            (right ? separation.rightDropped : separation.otherDropped) += dropped ? 1 : 0;
            if (verbose || (!right && !dropped))
                cues = cuesText(scene.photo.jpeg, *raw, scene.expectedAspect);
            if (!right && !dropped) {
                char line[160];
                std::snprintf(line, sizeof line, "%s (%.2f %% off, confidence %.2f): ", c.name.c_str(),
                              rawError.corner * 100, confidence);
                separation.shownOthers.push_back(line + cues);
            }
        }
        if (verbose)
            std::printf(
                "  %-58s %-10s corner %5.2f %% IoU %.3f; before the floor %-10s %5.2f %% confidence %.2f  %6.1f ms\n"
                "      %s\n",
                c.name.c_str(), fixture::verdictName(verdict), error.corner * 100, error.iou,
                fixture::verdictName(rawVerdict), rawError.corner * 100, raw ? raw->confidence : 0.0, ms,
                cues.c_str());
    }
    std::printf("%s, 1280 x 960 stills (cards with their aspect given):\n", title.c_str());
    for (auto& [name, kind] : kinds) {
        kind.stills.print(("  " + name + ":").c_str());
        if (kind.imprecise)
            std::printf("    %d imprecise (2 to 5 %% off)\n", kind.imprecise);
    }
    all.print("  all scenes:");
    std::printf("  %d imprecise, %d missed\n", imprecise, missed);
    separation.print();
    everySet.add(separation);
}

// Every scene set, tuned and held out.
void sceneSets(bool verbose, const std::optional<std::filesystem::path>& keep, const std::string& only = {})
{
    sceneSet(fixture::scenePhotoSet(false), "scenes on photographed textures", verbose, keep, only);
    sceneSet(fixture::scenePhotoSet(true), "scenes on photographed textures (held out: other textures and seeds)", verbose,
             keep, only);
    sceneSet(fixture::geometryScenePhotoSet(false), "the page's shape against the frame and other sheets", verbose, keep,
             only);
    sceneSet(fixture::geometryScenePhotoSet(true), "the page's shape against the frame and other sheets (held out)",
             verbose, keep, only);
    sceneSet(fixture::lightScenePhotoSet(false), "white pages on white desks under uneven light", verbose, keep, only);
    sceneSet(fixture::lightScenePhotoSet(true), "white pages on white desks under uneven light (held out)", verbose, keep,
             only);
    sceneSet(fixture::spreadScenePhotoSet(false), "open books bowing 0 to 5 %", verbose, keep, only);
    sceneSet(fixture::spreadScenePhotoSet(true), "open books bowing 0 to 5 % (held out)", verbose, keep, only);
    sceneSet(fixture::stackedSheetScenePhotoSet(false), "a sheet over another", verbose, keep, only);
    sceneSet(fixture::stackedSheetScenePhotoSet(true), "a sheet over another (held out)", verbose, keep, only);
    sceneSet(fixture::cardScenePhotoSet(false), "cards of a known shape", verbose, keep, only);
    sceneSet(fixture::cardScenePhotoSet(true), "cards of a known shape (held out)", verbose, keep, only);
    std::printf("every scene set:\n");
    everySet.print();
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

// The head-size drag of the ID photo editor on a 12 MP portrait.
int idPhotoDrag()
{
    test::TestHome home;
    const auto portrait =
        imaging::encodeJPEG(test::vision::syntheticPortrait(3024, 4032, {1512, 1700}, 760), 0.92).value();
    writeFile(home.path() / "portrait.jpg", portrait);
    storage::FileStore files = storage::FileStore::fromEnvironment();
    camera::CaptureServices services = camera::CaptureServices::shared();
    capture::PortraitStudio studio(files);
    camera::CaptureServices own{services.pipeline, services.detector, services.engine, files, services.splitter,
                                services.composer, studio, services.stamper, services.stitcher, {}, {},
                                services.now, services.writeImage};
    camera::CaptureSessionModel session(own);
    session.setMode(capture::CaptureMode::idPhoto);
    concurrency::syncWait(session.addPage(portrait));
    storage::QpdfPageCounter counter;
    struct : storage::EditSidecars {
        concurrency::Task<void> discardEdits(storage::StoredDocument) override { co_return; }
        concurrency::Task<void> moveEdits(storage::StoredDocument, storage::StoredDocument) override { co_return; }
    } edits;
    storage::DocumentStore store(files, counter, edits);
    camera::IDPhotoEditorModel editor(session, {}, {store, nullptr, nullptr, {}, {}, {}, {}});
    auto& main = concurrency::MainExecutor::shared();
    auto firstShown = Clock::now();
    editor.appear();
    main.runUntil([&] { return editor.finishedRenders() == 1; });
    std::printf("\nID photo, 12 MP portrait: first render (preparation and crop) %.0f ms, face %s\n",
                std::chrono::duration<double, std::milli>(Clock::now() - firstShown).count(),
                editor.result() && editor.result()->faceDetected ? "found" : "not found");

    // One re-crop of the kept preparation, as a single slider step costs.
    int ended = editor.finishedRenders();
    double step = 1.0;
    const double ours = medianMs(5, [&] {
        step += 0.01;
        editor.setHeadSize(step);
        ++ended;
        main.runUntil([&] { return editor.finishedRenders() == ended; });
    });

    // 60 steps in one second, as a drag delivers them.
    const int before = studio.renders();
    const auto start = Clock::now();
    for (int i = 0; i < 60; ++i) {
        const auto due = start + std::chrono::microseconds(16'667 * i);
        main.runUntil([&] { return Clock::now() >= due; }, std::chrono::milliseconds(40));
        editor.setHeadSize(0.8 + i * 0.01);
        ++ended;
    }
    const auto lastChange = Clock::now();
    main.runUntil([&] { return editor.finishedRenders() == ended; });
    const double settle = std::chrono::duration<double, std::milli>(Clock::now() - lastChange).count();
    std::printf("60 head-size changes in %.0f ms: the last shows %.0f ms after it, %d renders ran (%d skipped)\n",
                std::chrono::duration<double, std::milli>(lastChange - start).count(), settle,
                studio.renders() - before, 60 - (studio.renders() - before));

    if (!test::haveTool("convert")) {
        std::printf("ImageMagick's convert is missing: the re-crop comparison is skipped\n");
        return 0;
    }
    // The same window: the head's crop at the last head size, cut and scaled to 827 × 1063.
    const auto head = studio.preparedMeasurement();
    const graphics::Rect window =
        head ? capture::IDPhotoGeometry::headCrop(editor.spec(), *head, studio.preparedPixelSize(), editor.adjustment())
             : capture::IDPhotoGeometry::centredCrop(editor.spec(), studio.preparedPixelSize());
    char crop[96];
    std::snprintf(crop, sizeof crop, "%.0fx%.0f+%.0f+%.0f", window.width, window.height, window.x, window.y);
    const std::vector<std::string> argv{"convert", (home.path() / "portrait.jpg").string(), "-crop", crop,
                                        "-resize", "827x1063!", "-quality", "95", (home.path() / "magick.jpg").string()};
    const double theirs = medianMs(5, [&] { test::runTool(argv); });
    std::printf("%-28s %10s %12s %7s\n", "re-crop (35 x 45 mm, 600 dpi)", "ours ms", "convert ms", "ratio");
    std::printf("%-28s %10.0f %12.0f %7.2f  (goal 2.00: %s)\n", "", ours, theirs, ours / theirs,
                ours <= 2 * theirs ? "met" : "MISSED");
    return 0;
}

}  // namespace

int main(int argc, char** arguments)
{
    if (argc > 1 && std::string(arguments[1]) == "id-photo")
        return idPhotoDrag();
    std::optional<std::filesystem::path> keep;
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(arguments[i]) == "--keep")
            keep = arguments[i + 1];
        if (std::string(arguments[i]) == "--only")
            only = arguments[i + 1];
    }
    if (keep)
        std::filesystem::create_directories(*keep);
    if (argc > 1 && std::string(arguments[1]) == "scenes") {
        // Only the scenes: `scenes [-v] [--keep DIR] [--only KIND]`.
        const bool verbose = argc > 2 && std::string(arguments[2]) == "-v";
        sceneSets(verbose, keep, only);
        return 0;
    }
    detectionSet(keep);
    sceneSets(false, std::nullopt);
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
