// The share chooser's load over a large library: the whole list of paths
// from a warm store, the folder index, the first folder chosen with its
// documents' records read for the bar, and the marks and counts of every
// folder, beside `find -name '*.pdf'` walking the same tree, and beside find
// reading each file's size and date.
//   bench_share_chooser [--runs N] [--warmup N] [--keep DIR]
// The library (10,000 one-page PDFs in 200 folders, half of them nested) is
// written into DIR, or a scratch folder.
#include "bench/support/Bench.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "quillo/share/ShareSelection.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/QpdfPageCounter.h"

#include <iostream>

namespace bench = quillo::bench;
using namespace quillo;

namespace {

constexpr int kFolders = 200;
constexpr int kDocuments = 10'000;

const std::string kOnePage =
    "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> "
    "endobj\n3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";

// Folder i is "Folder i" at the root for even i, and inside the folder before it for odd i.
std::vector<std::string> writeLibrary(const std::filesystem::path& documents)
{
    std::vector<std::string> folders;
    for (int i = 0; i < kFolders; ++i)
        folders.push_back(i % 2 == 0 ? "Folder " + std::to_string(i)
                                     : folders.back() + "/Folder " + std::to_string(i));
    for (int i = 0; i < kDocuments; ++i) {
        const auto file = documents / folders[static_cast<std::size_t>(i % kFolders)] /
                          ("Document " + std::to_string(i) + ".pdf");
        std::filesystem::create_directories(file.parent_path());
        foundation::files::writeFileAtomically(file, kOnePage);
    }
    return folders;
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::runReporting([&] {
        const auto command = bench::parseFileCommand(argc, argv, 1, {10, 2});
        concurrency::MainExecutor::shared().bindToCurrentThread();
        const auto root = command.keep ? *command.keep : bench::scratchFolder("share-chooser");
        storage::FileStore files(storage::FileStore::Roots{root / "Documents", root / "workspace", root / "Caches",
                                                           root / "Support", root / "Group"});
        const auto folders = writeLibrary(files.documentsURL());
        storage::QpdfPageCounter pages;
        storage::NoEditSidecars edits;
        storage::DocumentStore store(files, pages, edits);
        concurrency::syncWait(store.allDocuments());  // the page counts are cached from here on

        std::size_t marked = 0;
        std::size_t measured = 0;
        const auto ours = bench::timeRuns(command.timing, [&] {
            share::ShareSelection selection;
            selection.setDocuments(concurrency::syncWait(store.allDocumentPaths()));
            selection.toggleFolder(folders[0]);
            // As the chooser does after a choice: the chosen documents' records, for the bar's size.
            const auto asked = selection.unmeasuredPicks();
            selection.measure(asked, concurrency::syncWait(store.documentsAt(asked)));
            measured = selection.pickedDocuments().size();
            const auto level = concurrency::syncWait(store.contents(""));
            // The root level's rows, then every folder's mark as the deeper levels would show them.
            std::size_t under = 0;
            for (const auto& folder : level.folders)
                under += selection.documentsUnder(folder.relativePath);
            if (under != kDocuments)
                throw std::runtime_error("the root's folders do not hold every document");
            marked = 0;
            for (const auto& folder : folders)
                marked += selection.mark(folder) != share::ShareSelection::Mark::none ? 1 : 0;
        });
        const auto theirs = bench::timeProgram(command.timing, {"find", files.documentsURL().string(), "-name", "*.pdf"});
        bench::printComparison("chooser load and marks, 10,000 documents in 200 folders, beside find", ours, theirs);
        // find -name reads names only, as the list of paths does; the old whole
        // listing read each document's size and date, as find does when asked
        // to print them.
        const auto statting = bench::timeProgram(
            command.timing, {"find", files.documentsURL().string(), "-name", "*.pdf", "-printf", "%s %T@\n"});
        bench::printComparison("the same, beside find printing each file's size and date", ours, statting);
        // The parts of the load, to tell the store's share from the chooser's own.
        const auto listing = bench::timeRuns(command.timing, [&] { concurrency::syncWait(store.allDocumentPaths()); });
        bench::printComparison("of which the store's list of paths, beside find", listing, theirs);
        const auto records = bench::timeRuns(command.timing, [&] { concurrency::syncWait(store.allDocuments()); });
        bench::printComparison("for reference, every document's record, beside find", records, theirs);
        const auto all = concurrency::syncWait(store.allDocumentPaths());
        const auto counting = bench::timeRuns(command.timing, [&] {
            share::ShareSelection selection;
            selection.setDocuments(all);
        });
        bench::printComparison("of which the chooser's folder counts, beside find", counting, theirs);
        std::cout << "folders marked after choosing the first: " << marked << ", its documents read: " << measured
                  << "\n";
        if (!command.keep)
            bench::removeScratch();
        return 0;
    });
}
