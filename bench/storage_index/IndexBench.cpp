// Indexes a library of text documents and searches it, beside `pdftotext` run
// on every file (the same text extraction) and `grep -i` over what it wrote
// (the same search without an index); then the same query typed into the
// search screen and into the Files tab, from the text to the result list the
// view reads (the 140 ms typing pause left out).
//
//   storage_index_bench [document count] [--runs N] [--warmup N]
//                       [--library DIR [--query WORD]] [--keep DIR]
//   storage_index_bench --search-once HOME --library DIR [--query WORD]
//   storage_index_bench --search-index HOME --library DIR --query WORD --want N
//   storage_index_bench --index-once HOME --library DIR --want N
//   storage_index_bench --idle
//
// `--library` searches the PDFs found below DIR instead of a generated
// library (scans without text are left unindexed); `--keep` writes the
// generated library into DIR and leaves it there for a later `--library`.
//
// The indexing and the searches beside the tools are whole programs on both
// sides, timed from spawn to exit: ours is this program indexing the first N
// documents in path order (`--index-once`) beside pdftotext started on each
// of them, and this program opening the saved index and answering the query
// once (`--search-index`) beside grep reading the extracted text. A rare
// word is beside `grep -i -l` (which files), a word on every page beside
// `grep -i -c` (how many lines in each file: it counts, as the index counts
// pages). The search screens are timed in this process, with the index open,
// as a user who types meets them.
//
// At the end, the peak RSS of the search is printed beside the size of the
// text: that of a fresh run of this program that opens the saved index and
// answers the query through both screens (`--search-once HOME`, under GNU
// time like the tools), as a search after the app's start does. Beside it
// come the peak of the program that indexed the whole library, and the peak
// of the program started and doing nothing, the part of both that is
// libraries.
//
// The library has 500 documents of 20 A4 pages with 25 lines of words each
// unless a count is given (`storage_index_bench 50` is a quick try), or
// QUILLO_BENCH_DOCUMENTS holds one. Indexing takes a while for the full
// library, so the runs default to 3 with no warm-up. The index file is saved
// in batches, so indexing grows in step with the library; the time for half
// the library is printed beside the whole one to show it.

#include "bench/support/Bench.h"
#include "platform/auth/OwnerAuthentication.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Canvas.h"
#include "quillo/kit/DocumentListModel.h"
#include "quillo/library/DocumentLibrary.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/library/LibraryScreenModel.h"
#include "quillo/library/PageTextSearch.h"
#include "quillo/library/SearchScreenModel.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/kit/AppLock.h"
#include "quillo/storage/DocumentIndex.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "quillo/library/RecentSearches.h"
#include "quillo/library/SearchIndexer.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillo;

namespace {

constexpr int kPages = 20;
constexpr int kLines = 25;
// One word that only one page of one document holds.
constexpr const char* kRareWord = "Zanzibar";

const char* const kWords[] = {
    "invoice", "total", "amount", "due", "payment", "account", "number", "date", "customer", "service",
    "quarterly", "report", "shipping", "address", "order", "quantity", "price", "tax", "balance", "terms",
    "the", "of", "and", "for", "with", "per", "on", "to", "from", "by", "Café", "Müller", "résumé", "naïve",
};

std::string pageText(int document, int page)
{
    unsigned seed = 2166136261u ^ static_cast<unsigned>(document * 131 + page);
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::string text;
    for (int l = 0; l < kLines; ++l) {
        const int words = 7 + static_cast<int>(next() % 4);
        for (int w = 0; w < words; ++w) {
            text += w ? " " : "";
            if (next() % 7 == 0)
                text += std::to_string(next() % 10000);
            else
                text += kWords[next() % (sizeof kWords / sizeof *kWords)];
        }
        text += "\n";
    }
    return text;
}

void writeDocument(const fs::path& file, int document, int rareDocument)
{
    graphics::PDFContext context(file, {595, 842});
    graphics::TextStyle style;
    style.font.family = "DejaVu Sans";
    style.font.size = 11;
    style.alignment = graphics::TextAlignment::left;
    for (int p = 0; p < kPages; ++p) {
        auto& canvas = context.beginPage({595, 842});
        std::string text = pageText(document, p);
        if (document == rareDocument && p == kPages / 2)
            text += std::string("Shipped to ") + kRareWord + "\n";
        canvas.drawText(text, style, {56, 56, 483, 730});
    }
    if (!context.finish())
        throw std::runtime_error("cannot write " + file.string());
}

storage::StoredDocument recordOf(const storage::FileStore& store, const fs::path& file)
{
    const auto info = foundation::files::info(file);
    return {file.lexically_relative(store.documentsURL()).generic_string(), file.stem().string(), kPages,
            static_cast<std::int64_t>(info->size), info->modified};
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The screens' collaborators over the benchmark's library and index, with a
// clock the benchmark moves past the typing pause at once.
struct Screens {
    Screens(const storage::FileStore& files, storage::DocumentIndex& index, const fs::path& home)
        : store(files, pages, edits), library(store), lock(owner), indexer(index),
          defaults(home / "bench-defaults.json"), recents(defaults),
          environment(library::LibraryEnvironment::Services{library, lock, defaults, {}, {}, {}, &clock, &index,
                                                            &indexer, &recents, nullptr})
    {
        concurrency::syncWait(library.reload());
    }

    // Types `query` into the screen and waits for its result list.
    template <class Screen>
    void type(Screen& screen, const std::string& query)
    {
        auto& main = concurrency::MainExecutor::shared();
        screen.setQuery(query);
        main.runUntilIdle();
        clock.advance(library::PageTextSearch::pause);
        if (!main.runUntil([&] { return !screen.isSearching(); }, std::chrono::seconds(60)))
            throw std::runtime_error("the search did not end");
    }

    concurrency::VirtualClock clock;
    storage::QpdfPageCounter pages;
    storage::NoEditSidecars edits;
    storage::DocumentStore store;
    library::DocumentLibrary library;
    auth::UnavailableOwner owner;
    kit::AppLock lock;
    storage::SearchIndexer indexer;
    foundation::UserDefaults defaults;
    storage::RecentSearches recents;
    library::LibraryEnvironment environment;
};

std::uintmax_t bytesBelow(const fs::path& folder)
{
    std::uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            total += entry.file_size();
    return total;
}

// The app's folders below `home`, the documents in `documents`.
storage::FileStore storeIn(const fs::path& home, const fs::path& documents)
{
    return storage::FileStore({documents, home / "workspace", home / "Caches", home / "Application Support",
                               home / "group.com.orvik.quillo"});
}

// Flips the letter case of every letter, so that typing it again is a new query.
void flipCase(std::string& text)
{
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
    }
}

// One search as after the app's start: the index read from its file, the
// query typed into the search screen and then into the Files tab, each up to
// the rows the view reads. Run alone in a fresh process, so that its peak is
// the search's.
int searchOnce(const fs::path& home, const fs::path& documents, std::string query)
{
    const storage::FileStore store = storeIn(home, documents);
    pdf::PDFEngine engine([&](const std::string& name, const std::string& extension) {
        return store.temporaryURL(name, extension);
    });
    storage::DocumentIndex index(store, engine);
    Screens screens(store, index, home);
    library::SearchScreenModel search(screens.environment, "");
    search.appear();
    concurrency::MainExecutor::shared().runUntil(
        [&] { return screens.indexer.task() && screens.indexer.task()->isFinished(); }, std::chrono::seconds(600));
    screens.type(search, query);
    const auto found = search.fileResultRows().count();
    search.disappear();
    library::LibraryScreenModel filesTab(screens.environment, "", "");
    flipCase(query);
    screens.type(filesTab, query);
    const auto listed = filesTab.visibleDocumentList()->rowCount();
    std::printf("search screen: %lld rows, Files tab: %lld rows\n", static_cast<long long>(found),
                static_cast<long long>(listed));
    return found > 0 && listed > 0 ? 0 : 1;
}

// The documents below `documents` as the library lists them.
std::vector<storage::StoredDocument> recordsBelow(const storage::FileStore& store, const fs::path& documents)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(documents))
        if (entry.is_regular_file() && entry.path().extension() == ".pdf")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<storage::StoredDocument> records;
    records.reserve(files.size());
    for (const auto& file : files)
        records.push_back(recordOf(store, file));
    return records;
}

// One search in a fresh process: the saved index opened, the query answered
// once; fails unless at least `want` documents hold it.
int searchIndexOnce(const fs::path& home, const fs::path& documents, const std::string& query, std::size_t want)
{
    const storage::FileStore store = storeIn(home, documents);
    pdf::PDFEngine engine([&](const std::string& name, const std::string& extension) {
        return store.temporaryURL(name, extension);
    });
    storage::DocumentIndex index(store, engine);
    const auto hits = concurrency::syncWait(index.search(query, recordsBelow(store, documents)));
    return hits.size() >= want ? 0 : 1;
}

// The first `upTo` documents below `documents` in path order indexed from an
// empty index in a fresh process, and the index saved; fails when none of
// them had text to index.
int indexOnce(const fs::path& home, const fs::path& documents, std::size_t upTo)
{
    const storage::FileStore store = storeIn(home, documents);
    pdf::PDFEngine engine([&](const std::string& name, const std::string& extension) {
        return store.temporaryURL(name, extension);
    });
    storage::DocumentIndex index(store, engine);
    const auto records = recordsBelow(store, documents);
    concurrency::syncWait(index.reset());
    std::size_t indexed = 0;
    for (std::size_t d = 0; d < std::min(upTo, records.size()); ++d)
        indexed += concurrency::syncWait(index.index(records[d], false)) ? 1 : 0;
    concurrency::syncWait(index.save());
    return indexed > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    foundation::configureAllocator();  // as the app has it
    concurrency::MainExecutor::shared();  // this thread is the main one
    int count = 500;
    fs::path libraryFolder;
    fs::path keepFolder;
    fs::path searchHome;
    fs::path indexHome;
    fs::path indexOnceHome;
    std::size_t want = 1;
    std::string rareWord = kRareWord;
    if (const char* fromEnvironment = std::getenv("QUILLO_BENCH_DOCUMENTS"))
        count = std::atoi(fromEnvironment);
    bool runsGiven = false;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--library" || arg == "--keep" || arg == "--query" || arg == "--search-once"
             || arg == "--search-index" || arg == "--index-once" || arg == "--want")
            && i + 1 < argc) {
            const char* value = argv[++i];
            if (arg == "--library")
                libraryFolder = value;
            else if (arg == "--keep")
                keepFolder = value;
            else if (arg == "--search-once")
                searchHome = value;
            else if (arg == "--search-index")
                indexHome = value;
            else if (arg == "--index-once")
                indexOnceHome = value;
            else if (arg == "--want")
                want = static_cast<std::size_t>(std::max(0, std::atoi(value)));
            else
                rareWord = value;
        } else if (arg == "--idle") {
            return 0;
        } else if (arg == "--runs" || arg == "--warmup") {
            runsGiven = true;
            rest.push_back(argv[i]);
            if (i + 1 < argc)
                rest.push_back(argv[++i]);
        } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
            count = std::atoi(arg.c_str());
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (!searchHome.empty())
        return searchOnce(searchHome, libraryFolder, rareWord);
    if (!indexHome.empty())
        return searchIndexOnce(indexHome, libraryFolder, rareWord, want);
    if (!indexOnceHome.empty())
        return indexOnce(indexOnceHome, libraryFolder, want);
    auto options = bench::parseOptions(static_cast<int>(rest.size()), rest.data());
    if (!runsGiven)
        options = {3, 0};

    const fs::path home = fs::temp_directory_path() / ("quillo-index-bench-" + std::to_string(::getpid()));
    const fs::path documentsFolder
        = !libraryFolder.empty() ? libraryFolder : !keepFolder.empty() ? keepFolder : home / "Documents";
    const storage::FileStore store = storeIn(home, documentsFolder);
    fs::create_directories(store.documentsURL());
    fs::create_directories(home / "text");
    fs::create_directories(home / "Application Support");

    const auto made = std::chrono::steady_clock::now();
    std::vector<fs::path> files;
    std::vector<storage::StoredDocument> documents;
    if (!libraryFolder.empty()) {
        for (const auto& entry : fs::recursive_directory_iterator(libraryFolder))
            if (entry.is_regular_file() && entry.path().extension() == ".pdf")
                files.push_back(entry.path());
        count = static_cast<int>(files.size());
        std::printf("library: %d documents below %s\n", count, libraryFolder.c_str());
    } else {
        for (int d = 0; d < count; ++d) {
            const fs::path file = store.documentsURL() / ("Folder " + std::to_string(d % 10)) /
                                  ("Document " + std::to_string(d) + ".pdf");
            fs::create_directories(file.parent_path());
            writeDocument(file, d, count / 2);
            files.push_back(file);
        }
        std::printf("library: %d documents of %d pages, made in %.1f s%s\n", count, kPages, secondsSince(made),
                    keepFolder.empty() ? "" : (", kept in " + keepFolder.string()).c_str());
    }
    // In path order, as the indexing program takes them, so that both sides
    // of a partial run read the same documents.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        documents.push_back(recordOf(store, file));
    if (count < 2) {
        std::fprintf(stderr, "storage_index_bench: the library needs at least 2 documents\n");
        return 2;
    }

    pdf::PDFEngine engine([&](const std::string& name, const std::string& extension) {
        return store.temporaryURL(name, extension);
    });
    // Read from the file the indexing programs save, at its first search.
    storage::DocumentIndex index(store, engine);
    const auto indexFirst = [&](std::size_t upTo) {
        return std::vector<std::string>{"--index-once", home.string(), "--library", documentsFolder.string(),
                                        "--want", std::to_string(upTo)};
    };

    auto extractAll = [&](std::size_t upTo) {
        for (std::size_t d = 0; d < upTo; ++d) {
            const auto run = bench::runProgram(
                {"pdftotext", "-q", files[d].string(), (home / "text" / (std::to_string(d) + ".txt")).string()});
            if (run.exitCode != 0)
                throw std::runtime_error("pdftotext failed on " + files[d].string());
        }
    };

    const std::size_t half = documents.size() / 2;
    const auto oursHalf = bench::timeSelf(options, indexFirst(half));
    const auto theirsHalf = bench::timeRuns(options, [&] { extractAll(half); });
    bench::printComparison("index " + std::to_string(half) + " documents (pdftotext each)", oursHalf, theirsHalf);
    // The last of these runs leaves the whole library's index for the searches.
    const auto oursIndex = bench::timeSelf(options, indexFirst(documents.size()));
    const auto theirsExtract = bench::timeRuns(options, [&] { extractAll(documents.size()); });
    bench::printComparison("index " + std::to_string(count) + " documents (pdftotext each)", oursIndex,
                           theirsExtract);
    std::printf("index file: %.1f MiB; whole library over half: ours %.2f, theirs %.2f\n",
                static_cast<double>(fs::file_size(index.fileURL())) / (1024.0 * 1024.0),
                oursIndex.median() / oursHalf.median(), theirsExtract.median() / theirsHalf.median());

    const std::vector<std::string> grepOf = {"grep", "-i", "-l", "-r", "--", rareWord, (home / "text").string()};
    auto searchOnce = [&](storage::DocumentIndex& in, const std::string& query, std::size_t wantAtLeast) {
        const auto hits = concurrency::syncWait(in.search(query, documents));
        if (hits.size() < wantAtLeast)
            throw std::runtime_error("search for " + query + " found too little");
    };
    const bench::Options searchOptions = runsGiven ? options : bench::Options{15, 2};
    const auto searchIndex = [&](const std::string& query, std::size_t atLeast) {
        return std::vector<std::string>{"--search-index", home.string(), "--library", documentsFolder.string(),
                                        "--query", query, "--want", std::to_string(atLeast)};
    };
    const auto oursRare = bench::timeSelf(searchOptions, searchIndex(rareWord, 1));
    const auto theirsRare = bench::timeProgram(searchOptions, grepOf);
    bench::printComparison(std::string("search a rare word, a fresh process (grep -i -l over the text)"), oursRare,
                           theirsRare);
    if (libraryFolder.empty()) {
        const auto oursCommon = bench::timeSelf(searchOptions, searchIndex("CAFE", documents.size()));
        const auto theirsCommon
            = bench::timeProgram(searchOptions, {"grep", "-i", "-c", "-r", "--", "café", (home / "text").string()});
        bench::printComparison("search a word on every page, a fresh process (grep -i -c over the text)", oursCommon,
                               theirsCommon);
    }
    // With the index open, as in the running app: no program to put beside
    // these, so grep's whole run is only shown.
    const auto inTheApp = [&](const std::string& what, const bench::Samples& ours) {
        std::printf("%s, in the running app: %.3f ms (median of %zu runs; grep -i -l's whole run %.3f ms)\n",
                    what.c_str(), ours.median(), ours.milliseconds.size(), theirsRare.median());
    };
    inTheApp("search a rare word", bench::timeRuns(searchOptions, [&] { searchOnce(index, rareWord, 1); }));

    // The screens: each run types the word in another letter case, so the
    // search runs again, and reads the rows the view shows.
    {
        Screens screens(store, index, home);
        library::SearchScreenModel search(screens.environment, "");
        search.appear();
        concurrency::MainExecutor::shared().runUntil(
            [&] { return !search.documents().empty() && screens.indexer.task() && screens.indexer.task()->isFinished(); },
            std::chrono::seconds(600));
        library::LibraryScreenModel filesTab(screens.environment, "", "");
        std::string typed = rareWord;
        auto retype = [&] { flipCase(typed); };
        const auto oursSearch = bench::timeRuns(searchOptions, [&] {
            retype();
            screens.type(search, typed);
            if (search.fileResultRows().count() == 0)
                throw std::runtime_error("the search screen found nothing");
        });
        inTheApp("search screen: text to result rows", oursSearch);
        const auto oursFiles = bench::timeRuns(searchOptions, [&] {
            retype();
            screens.type(filesTab, typed);
            if (filesTab.visibleDocumentList()->rowCount() == 0)
                throw std::runtime_error("the Files tab found nothing");
        });
        inTheApp("Files tab: text to result rows", oursFiles);
        search.disappear();
    }

    // From nothing in memory: a fresh process of ours reads the index file,
    // the tools extract every file again.
    const auto oursCold = bench::timeSelf(options, searchIndex(rareWord, 1));
    const auto theirsCold = bench::timeRuns(options, [&] {
        extractAll(documents.size());
        if (bench::runProgram(grepOf).exitCode != 0)
            throw std::runtime_error("grep found nothing");
    });
    bench::printComparison("reopen and search (pdftotext then grep -i)", oursCold, theirsCold);

    // The fresh process reads the index file the last indexing saved.
    const double textMiB = static_cast<double>(bytesBelow(home / "text")) / (1024.0 * 1024.0);
    auto mib = [](long kib) { return static_cast<double>(kib) / 1024.0; };
    const long searchKiB = bench::peakRssOfSelf(
        {"--search-once", home.string(), "--library", documentsFolder.string(), "--query", rareWord});
    const long idleKiB = bench::peakRssOfSelf({"--idle"});
    if (searchKiB < 0)
        std::printf("peak RSS of the search: n/a (GNU time missing, or the fresh search failed)\n");
    else
        std::printf("peak RSS of the search (a fresh process opening the index, both screens): %.1f MiB beside "
                    "%.1f MiB of text (pdftotext's): %.2f times\n",
                    mib(searchKiB), textMiB, textMiB > 0 ? mib(searchKiB) / textMiB : 0.0);
    if (oursIndex.peakRssKiB > 0)
        std::printf("peak RSS of the process that indexed the library: %.1f MiB (%.2f times the text)\n",
                    mib(oursIndex.peakRssKiB), textMiB > 0 ? mib(oursIndex.peakRssKiB) / textMiB : 0.0);
    if (idleKiB > 0)
        std::printf("peak RSS of this program started and doing nothing: %.1f MiB\n", mib(idleKiB));

    fs::remove_all(home);
    return 0;
}
