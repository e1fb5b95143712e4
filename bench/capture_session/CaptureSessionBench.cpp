// The capture session on camera-sized photos: a page added (found,
// straightened, filtered, previewed) beside ImageMagick's perspective
// distortion and thumbnail, the memory of 30 pages, 30 pages made into a PDF
// beside img2pdf, and the review's eight filter previews. Each comparison
// times our side as the tool is timed: this program run again to do the
// operation once (the *-once commands), by turns with the tool.
//
//   bench_capture_session [photo.jpg ...] [--keep DIR] [--runs N] [--warmup N]
//   bench_capture_session add-once PHOTO | pdf-once PAGE.jpg ... | previews-once PHOTO
//
// Without photos it draws a 12-megapixel page in perspective.

#include "bench/support/Bench.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/capture/ImagePipeline.h"
#include "tests/quillo/capture/PhotoProbe.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Allocator.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace bench = quillo::bench;
using quillo::camera::Bytes;
using quillo::camera::CaptureSessionModel;
namespace fs = std::filesystem;

namespace {

// The drawn page's four corners as fractions of the picture, listed in order round the sheet so
// that the outline never crosses itself. They are used only when no photo is given.
constexpr double kCorners[4][2] = {{0.12, 0.1}, {0.9, 0.13}, {0.88, 0.9}, {0.1, 0.87}};

// Takes the number from the VmRSS line: "VmRSS:   51200 kB" gives 51200, since strtol skips the
// blanks and stops at the unit. Without such a line, or without the file, the result is -1.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Ends the whole process with status 2 when the file can't be read, so callers get bytes without
// checking for them.
Bytes readBytes(const fs::path& file)
{
    auto data = quillo::imaging::readFile(file);
    if (!data) {
        std::cerr << "cannot read " << file << "\n";
        std::exit(2);
    }
    return *data;
}

// The review's own filter list as a vector. The single run and the timing inside this process both
// take it from here, so they do the same work.
std::vector<quillo::capture::ScanFilter> reviewFilters()
{
    return {quillo::camera::kReviewFilters.begin(), quillo::camera::kReviewFilters.end()};
}

// Our sides, once each, as whole programs.
int runOnce(const std::string& command, const std::vector<std::string>& files)
{
    // Must come before the commands, because each of them but pdf-once calls files.front(), which
    // is undefined on an empty vector.
    if (files.empty())
        return 2;
    if (command == "add-once") {
        CaptureSessionModel session;
        // syncWait blocks until the page is in the session, so the process's lifetime covers the
        // whole operation. Status 0 then needs exactly one page.
        quillo::concurrency::syncWait(session.addPage(readBytes(files.front())));
        return session.pageCount() == 1 ? 0 : 1;
    }
    if (command == "pdf-once") {
        // As the session's document route makes its PDF of prepared pages.
        std::vector<fs::path> pages(files.begin(), files.end());
        const auto made = quillo::concurrency::syncWait(
            quillo::camera::CaptureServices::shared().engine.makePDF(pages, quillo::pdf::ImageToPDFConfig{}, "thirty"));
        return fs::exists(made) ? 0 : 1;
    }
    if (command == "previews-once") {
        // The 180 matches the 180x180 box given to ImageMagick in the comparison. A result with
        // fewer or more previews than filters gives status 1.
        const auto previews = quillo::concurrency::syncWait(
            quillo::capture::ImagePipeline::shared().previews(readBytes(files.front()), reviewFilters(), 180));
        return previews.size() == reviewFilters().size() ? 0 : 1;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    quillo::foundation::configureAllocator();
    // Tested before the options are read: the loop below would take a word such as add-once for a
    // photo's path.
    if (argc >= 2 && std::string(argv[1]).ends_with("-once")) {
        // Set before runOnce touches a session or a shared service. The final 1 replaces a value
        // already in the environment.
        setenv("QUILLO_HOME", bench::scratchFolder("once-home").c_str(), 1);
        // The status is kept in a variable so that the scratch folder is removed after runOnce has
        // released its session and before the process returns.
        const int status = runOnce(argv[1], std::vector<std::string>(argv + 2, argv + argc));
        bench::removeScratch();
        return status;
    }
    std::vector<fs::path> photos;
    std::optional<fs::path> keep;
    // Starts with argv[0] because parseOptions takes its arguments in the shape of main's own.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else if (arg == "--runs" || arg == "--warmup") {
            // The flag travels with its value. Left behind, the 5 of "--runs 5" would be added to
            // the photos.
            rest.push_back(argv[i]);
            if (i + 1 < argc)
                rest.push_back(argv[++i]);
        } else
            photos.emplace_back(arg);
    }
    auto options = bench::parseOptions(static_cast<int>(rest.size()), rest.data());
    const fs::path scratch = keep ? *keep : bench::scratchFolder("capture-session");
    fs::create_directories(scratch);
    setenv("QUILLO_HOME", (scratch / "home").c_str(), 1);

    if (photos.empty()) {
        photos.push_back(scratch / "page-12mp.jpg");
        // 4032 by 3024 is 12,192,768 pixels. The picture goes to disk because the timed programs
        // take a path, and from here on it is treated like a given photo.
        bench::writeFile(photos.back(), quillo::test::pageInPerspective(4032, 3024, kCorners));
    }
    // The single-page comparisons use the first photo only; the 30 pages go through all of them.
    const Bytes photo = readBytes(photos.front());
    const auto info = quillo::imaging::probe(photo);
    const std::string size = info ? std::to_string(info->uprightWidth()) + "×" + std::to_string(info->uprightHeight())
                                  : std::string("?");

    // A page added: orientation, detection, straightening and its thumbnail.
    {
        const std::string w = std::to_string(info ? info->uprightWidth() : 0), h = std::to_string(info ? info->uprightHeight() : 0);
        // Each pair is a source point and its target. Here every corner maps to itself, as in "0,0
        // 0,0 4032,0 4032,0 ...", so ImageMagick resamples the full picture without changing its
        // shape. Its -write saves the page midway, which lets one process make both files.
        const std::string distortion = "0,0 0,0 " + w + ",0 " + w + ",0 " + w + "," + h + " " + w + "," + h + " 0," + h + " 0," + h;
        // The page straightened, then its full-size thumbnail.
        const auto timed = bench::timeInterleaved(
            options, bench::selfCommand({"add-once", photos.front().string()}),
            {"convert", photos.front().string(), "-distort", "Perspective", distortion, "-quality", "93", "-write",
             (scratch / "im-page.jpg").string(), "-quality", "90", (scratch / "im-thumb.jpg").string()});
        bench::printComparison("addPage on a " + size + " photo, whole programs (ImageMagick: -distort Perspective, then a thumbnail)",
                               timed.ours, timed.theirs);
    }

    // Thirty pages held, then made into one PDF.
    {
        CaptureSessionModel session;
        // Read after the first photo was loaded and before the 30 are, so that photo's bytes are
        // not counted as growth.
        const long before = residentKiB();
        std::vector<Bytes> pages;
        // Photos repeat in turn: with three, each is read ten times, every time into a buffer of
        // its own.
        for (int i = 0; i < 30; ++i)
            pages.push_back(readBytes(photos[static_cast<std::size_t>(i) % photos.size()]));
        // The vector is moved because a copy would keep 30 more encoded photos alive in this block
        // during the second memory reading.
        quillo::concurrency::syncWait(session.addPages(std::move(pages)));
        const long after = residentKiB();
        // What the pages must hold: their encoded images.
        std::size_t held = 0;
        // A page without a flattened image or a thumbnail adds nothing for it.
        for (const auto* page : session.pages())
            held += page->originalData().size() + (page->flattenedData() ? page->flattenedData()->size() : 0)
                    + (page->thumbnail() ? page->thumbnail()->size() : 0);
        // Resident sizes are in KiB and the held images in bytes, hence the two divisors to reach
        // MiB.
        const double grown = (after - before) / 1024.0, encoded = held / 1048576.0;
        // The goal applies to what is left after the encoded images: 150 MiB grown for 90 MiB
        // encoded leaves 60, which is ok.
        std::printf("30 pages held: %.1f MiB more resident (%.1f MiB in all), for %.1f MiB of encoded images: "
                    "%.1f MiB beyond them, goal <= 100 MiB: %s\n",
                    grown, after / 1024.0, encoded, grown - encoded, grown - encoded <= 100 ? "ok" : "OVER");

        std::vector<std::string> files;
        for (int i = 0; i < 30; ++i) {
            const auto file = scratch / ("page-" + std::to_string(i + 1) + ".jpg");
            // Both programs read these same files. The order of the list, not of the names, sets
            // the page order, so page-10 does not come before page-2.
            bench::writeFile(file, session.page(i)->sourceData());
            files.push_back(file.string());
        }
        std::vector<std::string> ours{"pdf-once"}, img2pdf{"img2pdf", "-o", (scratch / "img2pdf.pdf").string()};
        ours.insert(ours.end(), files.begin(), files.end());
        img2pdf.insert(img2pdf.end(), files.begin(), files.end());
        bench::Options once = options;
        // Fewer runs for the longer job, but at least three: 20 runs become 4, and 10 become 3.
        // The change is made on a copy, so the previews below keep the full count.
        once.runs = std::max(3, options.runs / 5);
        once.warmup = 1;
        const auto timed = bench::timeInterleaved(once, bench::selfCommand(ours), img2pdf);
        bench::printComparison("30 pages to one PDF, whole programs (img2pdf)", timed.ours, timed.theirs);
    }

    // The review's eight previews of one page.
    {
        const auto filters = reviewFilters();
        // The photo is already in memory here, so this leaves out the process start and the file
        // reading that the whole-program comparison includes.
        const auto inProcess = bench::timeRuns(options, [&] {
            quillo::concurrency::syncWait(quillo::capture::ImagePipeline::shared().previews(photo, filters, 180));
        });
        // ImageMagick makes one picture, fitted into the box with its proportions kept (4032 by
        // 3024 becomes 180 by 135), while ours makes the full set.
        const auto timed = bench::timeInterleaved(options, bench::selfCommand({"previews-once", photos.front().string()}),
                                                  {"convert", photos.front().string(), "-thumbnail", "180x180",
                                                   (scratch / "im-thumb.jpg").string()});
        bench::printComparison("eight filter previews of a " + size + " photo, whole programs (ImageMagick: one -thumbnail)",
                               timed.ours, timed.theirs);
        // The verdict rests on the median inside this process, not on the whole-program times;
        // exactly 200 ms counts as OVER.
        std::printf("eight previews %s 200 ms in the app (median %.0f ms, CPU %.0f ms)\n",
                    inProcess.median() < 200 ? "under" : "OVER", inProcess.median(), inProcess.cpuMedian());
    }
    // With --keep the folder is the caller's own, so its files stay.
    if (!keep)
        bench::removeScratch();
    return 0;
}
