// Times the hand-off of photos into one PDF in the shared Inbox beside
// img2pdf making a PDF of the same photos.
//
//   bench_handoff [PHOTO...] [--runs N] [--warmup N] [--keep DIR]
//
// Without photos it first makes 30 photos of 12 megapixels. Both sides are
// whole programs, run in turn: ours is quillo-handoff itself, started on the
// photos as another program would start it, into a home of the bench's own.
// --keep DIR keeps both PDFs.

#include "bench/support/Bench.h"
#include "extensions/HandOff.h"
#include "platform/imaging/Image.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace quillo;

namespace {

constexpr int kPhotos = 30;
constexpr int kPhotoWidth = 4000;  // 12 megapixels
constexpr int kPhotoHeight = 3000;

std::vector<fs::path> makePhotos(const fs::path& dir)
{
    fs::create_directories(dir);
    std::vector<fs::path> photos;
    imaging::Image photo(kPhotoWidth, kPhotoHeight);
    for (int i = 0; i < kPhotos; ++i) {
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x) {
                const auto r = std::uint32_t((x * 255) / photo.width), g = std::uint32_t((y * 255) / photo.height);
                const auto b = std::uint32_t(((x ^ y) * 7 + i * 29) & 0xFF);
                photo.at(x, y) = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        const auto jpeg = imaging::encodeJPEG(photo, 0.9);
        photos.push_back(dir / ("photo-" + std::to_string(i + 1) + ".jpg"));
        std::ofstream(photos.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
    }
    return photos;
}

}  // namespace

int main(int argc, char** argv)
{
    const auto command = bench::parseFileCommand(argc, argv, 1, {3, 1});  // whole documents: a few runs are enough
    const bench::Options timing = command.timing;
    const std::optional<fs::path> keep = command.keep;
    const auto usage = [&] {
        std::fprintf(stderr, "usage: %s [PHOTO...] [--runs N] [--warmup N] [--keep DIR]\n", argv[0]);
        return 2;
    };
    if (command.pages)
        return usage();
    std::vector<fs::path> photos;
    for (const auto& input : command.inputs) {
        if (input.starts_with("--"))
            return usage();
        photos.emplace_back(input);
    }
    const fs::path work = fs::temp_directory_path() / ("quillo-bench-handoff-" + std::to_string(::getpid()));
    fs::remove_all(work);
    if (photos.empty())
        photos = makePhotos(work / "photos");

    // A home of the bench's own, and an xdg-open that opens nothing.
    ::setenv("QUILLO_HOME", (work / "home").c_str(), 1);
    fs::create_directories(work / "bin");
    std::ofstream(work / "bin" / "xdg-open") << "#!/bin/sh\nexit 0\n";
    fs::permissions(work / "bin" / "xdg-open", fs::perms::owner_all);
    ::setenv("PATH", ((work / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
    const auto store = storage::FileStore::fromEnvironment();
    const fs::path inbox = store.appGroupContainerURL() / "Inbox";

    std::vector<std::string> program{QUILLO_HANDOFF_EXECUTABLE, "--action", "edit"};
    for (const auto& photo : photos)
        program.push_back(photo.string());
    const fs::path theirsPDF = (keep ? *keep : work) / "img2pdf.pdf";
    if (keep)
        fs::create_directories(*keep);
    std::vector<std::string> img2pdf{"img2pdf", "--output", theirsPDF.string()};
    for (const auto& photo : photos)
        img2pdf.push_back(photo.string());
    // Each run of ours starts from an empty Inbox, so that it takes the same name.
    const auto timed = bench::timeInterleaved(timing, program, img2pdf, [&] { fs::remove_all(inbox); });
    // The last run, untimed, measured the peak; what it wrote is ours.
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(inbox))
        written.push_back(entry.path());
    if (written.size() != 1) {
        std::fprintf(stderr, "the photos were not handed over as one PDF\n");
        return 1;
    }
    const auto& ours = timed.ours;
    const auto& theirs = timed.theirs;

    bench::printComparison("hand " + std::to_string(photos.size()) + " photos over as one PDF beside img2pdf", ours,
                           theirs);
    if (keep) {
        fs::copy_file(written.front(), *keep / "ours.pdf", fs::copy_options::overwrite_existing);
        std::printf("kept %s and %s\n", (*keep / "ours.pdf").c_str(), theirsPDF.c_str());
    }
    fs::remove_all(work);
    return 0;
}
