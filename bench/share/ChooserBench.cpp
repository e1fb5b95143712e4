// The share chooser's load over a large library: the whole list of paths
// from a warm store, the folder index, the first folder chosen with its
// documents' records read for the bar, and the marks and counts of every
// folder, beside `find -name '*.pdf'` walking the same tree, and beside find
// reading each file's size and date.
//   bench_share_chooser [--runs N] [--warmup N] [--keep DIR]
// The library (10,000 one-page PDFs in 200 folders, half of them nested) is
// written into DIR, or a scratch folder. The load and the store's list of
// paths are whole programs beside find, run in turn: ours is this benchmark
// started to do it once over the library (`load-once DIR`, `paths-once DIR`),
// with a store as fresh as the app's after its start. The other parts are
// timed in this process, over a warm store, and shown as times alone.
#include "bench/support/Bench.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "quillo/share/ShareSelection.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/QpdfPageCounter.h"

#include <iostream>
#include <string_view>

namespace bench = quillo::bench;
using namespace quillo;

namespace {

constexpr int kFolders = 200;
constexpr int kDocuments = 10'000;

const std::string kOnePage =
    "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> "
    "endobj\n3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";

// Folder i is "Folder i" at the root for even i, and inside the folder before it for odd i.
std::vector<std::string> folderNames()
{
    std::vector<std::string> folders;
    for (int i = 0; i < kFolders; ++i)
        folders.push_back(i % 2 == 0 ? "Folder " + std::to_string(i)
                                     : folders.back() + "/Folder " + std::to_string(i));
    return folders;
}

std::vector<std::string> writeLibrary(const std::filesystem::path& documents)
{
    const auto folders = folderNames();
    for (int i = 0; i < kDocuments; ++i) {
        const auto file = documents / folders[static_cast<std::size_t>(i % kFolders)] /
                          ("Document " + std::to_string(i) + ".pdf");
        std::filesystem::create_directories(file.parent_path());
        foundation::files::writeFileAtomically(file, kOnePage);
    }
    return folders;
}

storage::FileStore storeIn(const std::filesystem::path& root)
{
    return storage::FileStore(storage::FileStore::Roots{root / "Documents", root / "workspace", root / "Caches",
                                                        root / "Support", root / "Group"});
}

struct Loaded {
    std::size_t marked = 0;    // folders marked after choosing the first
    std::size_t measured = 0;  // the documents whose records were read
};

// The chooser's load: the list of paths, the first folder chosen with its
// documents' records read for the bar, the root level's rows and every
// folder's mark.
Loaded loadChooser(storage::DocumentStore& store, const std::vector<std::string>& folders)
{
    Loaded loaded;
    share::ShareSelection selection;
    selection.setDocuments(concurrency::syncWait(store.allDocumentPaths()));
    selection.toggleFolder(folders[0]);
    // As the chooser does after a choice: the chosen documents' records, for the bar's size.
    const auto asked = selection.unmeasuredPicks();
    selection.measure(asked, concurrency::syncWait(store.documentsAt(asked)));
    loaded.measured = selection.pickedDocuments().size();
    const auto level = concurrency::syncWait(store.contents(""));
    // The root level's rows, then every folder's mark as the deeper levels would show them.
    std::size_t under = 0;
    for (const auto& folder : level.folders)
        under += selection.documentsUnder(folder.relativePath);
    if (under != kDocuments)
        throw std::runtime_error("the root's folders do not hold every document");
    for (const auto& folder : folders)
        loaded.marked += selection.mark(folder) != share::ShareSelection::Mark::none ? 1 : 0;
    return loaded;
}

// Our side of a whole-program line, once, over the library below `root`.
int runOnce(std::string_view what, const std::filesystem::path& root)
{
    concurrency::MainExecutor::shared().bindToCurrentThread();
    const auto files = storeIn(root);
    storage::QpdfPageCounter pages;
    storage::NoEditSidecars edits;
    storage::DocumentStore store(files, pages, edits);
    if (what == "paths-once")
        return concurrency::syncWait(store.allDocumentPaths()).size() == kDocuments ? 0 : 1;
    return loadChooser(store, folderNames()).marked > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (std::string_view(argv[1]) == "load-once" || std::string_view(argv[1]) == "paths-once"))
        return bench::runReporting([&] { return runOnce(argv[1], argv[2]); });
    return bench::runReporting([&] {
        const auto command = bench::parseFileCommand(argc, argv, 1, {10, 2});
        concurrency::MainExecutor::shared().bindToCurrentThread();
        const auto root = command.keep ? *command.keep : bench::scratchFolder("share-chooser");
        const auto files = storeIn(root);
        const auto folders = writeLibrary(files.documentsURL());
        storage::QpdfPageCounter pages;
        storage::NoEditSidecars edits;
        storage::DocumentStore store(files, pages, edits);
        concurrency::syncWait(store.allDocuments());  // the page counts are cached from here on

        const auto loaded = loadChooser(store, folders);
        const std::vector<std::string> find{"find", files.documentsURL().string(), "-name", "*.pdf"};
        const auto load
            = bench::timeInterleaved(command.timing, bench::selfCommand({"load-once", root.string()}), find);
        const auto& ours = load.ours;
        const auto& theirs = load.theirs;
        bench::printComparison("chooser load and marks, 10,000 documents in 200 folders, beside find", ours, theirs);
        // find -name reads names only, as the list of paths does; the old whole
        // listing read each document's size and date, as find does when asked
        // to print them.
        const auto statting = bench::timeProgram(
            command.timing, {"find", files.documentsURL().string(), "-name", "*.pdf", "-printf", "%s %T@\n"});
        bench::printComparison("the same, beside find printing each file's size and date", ours, statting);
        // The parts of the load, to tell the store's share from the chooser's own.
        const auto listing
            = bench::timeInterleaved(command.timing, bench::selfCommand({"paths-once", root.string()}), find);
        bench::printComparison("of which the store's list of paths, beside find", listing.ours, listing.theirs);
        // Parts timed in this process, over the warm store: no program does
        // the same work, so they are shown as times, with no ratio.
        const auto inThisProcess = [&](const std::string& what, const bench::Samples& part) {
            std::printf("%s, in this process over a warm store: %.3f ms (median of %zu runs)\n", what.c_str(),
                        part.median(), part.milliseconds.size());
        };
        inThisProcess("for reference, every document's record",
                      bench::timeRuns(command.timing, [&] { concurrency::syncWait(store.allDocuments()); }));
        const auto all = concurrency::syncWait(store.allDocumentPaths());
        inThisProcess("of which the chooser's folder counts", bench::timeRuns(command.timing, [&] {
                          share::ShareSelection selection;
                          selection.setDocuments(all);
                      }));
        std::cout << "folders marked after choosing the first: " << loaded.marked
                  << ", its documents read: " << loaded.measured << "\n";
        if (!command.keep)
            bench::removeScratch();
        return 0;
    });
}
