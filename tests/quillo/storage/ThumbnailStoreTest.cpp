/*
 * Tests ThumbnailStore, which answers from memory, then from a JPEG on disk, then by rendering the
 * first page of the PDF. To tell these apart the tests take one source away at a time: they delete
 * the PDF, replace the store or remove the JPEG, and see whether a picture still comes. Both
 * caches go by a key made of path, size and modification second, so a record must carry the right
 * date to find its file. Other tests hold the renderer to watch shared loads, and fill disk and
 * memory past their limits.
 */
#include "quillo/storage/ThumbnailStore.h"

#include "quillo/pdf/engine/PDFEngine.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/ExecutorGate.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

namespace quillo::storage {
namespace {

namespace fs = std::filesystem;
namespace files = foundation::files;
namespace fx = quillo::test::pdf;
using Size = ThumbnailStore::Size;
using quillo::test::ExecutorGate;
using fx::meanDifference;

void setAccessDate(const fs::path& file, std::int64_t seconds)
{
    // The first entry is the access time, the second the modification time, which UTIME_OMIT
    // leaves as it is. Setting the access time by hand makes the pruning order certain, since
    // mount options may keep reads from updating it.
    const timespec times[2] = {{seconds, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// A record without a file behind it, enough for building keys and for asking after documents that
// cannot be rendered.
StoredDocument record(const std::string& relativePath, std::int64_t seconds)
{
    StoredDocument document;
    document.relativePath = relativePath;
    document.modified = foundation::Date(std::chrono::seconds(seconds));
    return document;
}

class ThumbnailStoreTest : public quillo::test::HomeTest {
protected:
    // The body runs after all members are initialised, so `files` is ready although it is declared
    // further down.
    ThumbnailStoreTest() { fs::create_directories(files.documentsURL()); }

    template <class T>
    T wait(concurrency::Task<T> task)
    {
        return concurrency::syncWait(std::move(task));
    }

    // A library document of text pages, recorded with its file's date.
    StoredDocument addDocument(const std::string& relativePath, std::vector<fx::FixturePage> pages)
    {
        const fs::path file = files.documentsURL() / relativePath;
        fs::create_directories(file.parent_path());
        fx::writeTextPDF(file, pages);
        StoredDocument document;
        document.relativePath = relativePath;
        document.name = file.stem().string();
        // Read back from the disk, because the date goes into the key.
        document.modified = *files::modificationDate(file);
        return document;
    }

    fs::path jpegOf(const StoredDocument& document, Size size) const
    {
        // Goes through the store's own key function, so these checks follow the key format;
        // ThumbnailKeyTest is what pins the format itself.
        return store->folderURL() / (ThumbnailStore::key(document, size) + ".jpg");
    }

    std::vector<std::string> diskNames()
    {
        std::vector<std::string> names;
        for (const auto& entry : wait(store->diskEntries()))
            names.push_back(entry.url.filename().string());
        return names;
    }

    FileStore files = FileStore::fromEnvironment();
    // Captures the fixture and reads `files` when called, so `files` has to be declared before the
    // engine and outlive it.
    pdf::PDFEngine engine{[this](const std::string& name, const std::string& extension) {
        return files.temporaryURL(name, extension);
    }};
    // Held by pointer so that a test can swap in a new store with empty memory over the same
    // folder. Declared last, it is destroyed before the engine and file store it uses.
    std::unique_ptr<ThumbnailStore> store = std::make_unique<ThumbnailStore>(files, engine);
};

TEST(ThumbnailKeyTest, KeysFollowThePathTheSizeAndTheSecond)
{
    const std::int64_t june10 = 1'718'006'400;  // 2024-06-10 08:00:00 UTC
    // The slash becomes "_" and the space "-", then the size's name and the date in whole seconds
    // follow.
    EXPECT_EQ(ThumbnailStore::key(record("Work/Tax return.pdf", june10), Size::list),
              "Work_Tax-return.pdf-list-1718006400");
    EXPECT_EQ(ThumbnailStore::key(record("Work/Tax return.pdf", june10), Size::grid),
              "Work_Tax-return.pdf-grid-1718006400");

    StoredDocument early = record("Old.pdf", 0);
    // -1.5 seconds gives -1; rounding down would give -2. The double dash in the key is the
    // separator and then the minus sign.
    early.modified = foundation::Date(std::chrono::milliseconds(-1'500));
    EXPECT_EQ(ThumbnailStore::key(early, Size::grid), "Old.pdf-grid--1") << "whole seconds toward zero";

    // Paths that the replacements alone would merge keep keys of their own.
    const std::pair<const char*, const char*> pairs[] = {
        {"Tax return.pdf", "Tax-return.pdf"},
        {"a/b.pdf", "a_b.pdf"},
        {"a_b.pdf", "a%5Fb.pdf"},
        {"x-grid-1.pdf", "x/grid/1.pdf"},
    };
    for (const auto& [one, other] : pairs) {
        SCOPED_TRACE(std::string(one) + " / " + other);
        EXPECT_NE(ThumbnailStore::key(record(one, june10), Size::grid),
                  ThumbnailStore::key(record(other, june10), Size::grid));
    }
}

TEST_F(ThumbnailStoreTest, RendersTheFirstPageAsTheReferenceRendererScalesIt)
{
    if (!quillo::test::haveTool("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    struct Case {
        const char* name;
        fx::FixturePage page;
        Size size;
        bool landscape;
    };
    const Case cases[] = {
        {"letter, grid", fx::FixturePage("First page", {612, 792}), Size::grid, false},
        {"letter, list", fx::FixturePage("First page", {612, 792}), Size::list, false},
        {"portrait stored turned by 90", fx::FixturePage("Turned", {612, 792}, 90), Size::grid, true},
        {"A5 landscape, list", fx::FixturePage("Wide", {595, 420}), Size::list, true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "doc " + std::to_string(index++) + ".pdf";
        // The second page has other text, so drawing the wrong page would show up in the
        // comparison.
        const auto document = addDocument(name, {c.page, fx::FixturePage("Second page")});
        const auto thumbnail = wait(store->thumbnail(document, c.size));
        ASSERT_TRUE(thumbnail);
        const imaging::Image& ours = *thumbnail->image;
        const int side = ThumbnailStore::side(c.size);
        // The longer side gets the full size, the other follows from the page's proportions.
        EXPECT_EQ(std::max(ours.width, ours.height), side);
        EXPECT_EQ(ours.width > ours.height, c.landscape);

        const fs::path reference = home() / "reference";
        // Draws page 1 alone with its long side scaled to the same length. With -singlefile the
        // output name gets no page number, which is why reference.png is read below.
        const auto run = quillo::test::runTool({"pdftoppm", "-f", "1", "-l", "1", "-scale-to", std::to_string(side),
                                                "-png", "-singlefile", (files.documentsURL() / name).string(),
                                                reference.string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto theirs = imaging::decode(*imaging::readFile(home() / "reference.png"));
        ASSERT_TRUE(theirs);
        // Equal dimensions come first, since the difference is taken pixel by pixel. It may be
        // small but not zero, because two renderers smooth edges differently.
        ASSERT_EQ(ours.width, theirs->width);
        ASSERT_EQ(ours.height, theirs->height);
        EXPECT_LT(meanDifference(ours, *theirs), 4.0);

        // Kept as a JPEG under its key, close to the picture in memory.
        const auto jpeg = imaging::readFile(jpegOf(document, c.size));
        ASSERT_TRUE(jpeg);
        EXPECT_EQ(imaging::sniffFormat(*jpeg), imaging::ImageFormat::jpeg);
        const auto back = imaging::decode(*jpeg);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->width, ours.width);
        // JPEG is lossy, so the stored picture is compared with a tolerance too.
        EXPECT_LT(meanDifference(ours, *back), 4.0);
    }
}

TEST_F(ThumbnailStoreTest, AnswersFromMemoryThenFromItsFileWithoutThePdf)
{
    const auto document = addDocument("Work/Scan.pdf", {fx::FixturePage("Scan")});
    const auto first = wait(store->thumbnail(document, Size::grid));
    ASSERT_TRUE(first);
    const auto again = wait(store->thumbnail(document, Size::grid));
    ASSERT_TRUE(again);
    // Compares pointers, not pixels: the second answer must hand out the very same image.
    EXPECT_EQ(again->image, first->image) << "the same pixels from memory";

    // A new process: memory is empty, the file remains; the PDF is not needed.
    fs::remove(files.documentsURL() / document.relativePath);
    // Leaves the JPEG as the one source: the PDF is gone and the new store has nothing in memory.
    store = std::make_unique<ThumbnailStore>(files, engine);
    const auto fromDisk = wait(store->thumbnail(document, Size::grid));
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(fromDisk->image->width, first->image->width);
    EXPECT_EQ(fromDisk->image->height, first->image->height);
    EXPECT_LT(meanDifference(*fromDisk->image, *first->image), 4.0);
}

TEST_F(ThumbnailStoreTest, AnUnreadableFileIsRenderedAgainAndWrittenOver)
{
    const auto document = addDocument("Scan.pdf", {fx::FixturePage("Scan")});
    fs::create_directories(store->folderURL());
    // Sits under exactly the key the store will look for, so it is found first and fails to
    // decode.
    files::writeFileAtomically(jpegOf(document, Size::list), "not a jpeg");
    const auto thumbnail = wait(store->thumbnail(document, Size::list));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(std::max(thumbnail->image->width, thumbnail->image->height), 210);
    // Read from the disk again to show that the bad file was replaced and not just passed over.
    const auto bytes = imaging::readFile(jpegOf(document, Size::list));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(imaging::sniffFormat(*bytes), imaging::ImageFormat::jpeg);
}

TEST_F(ThumbnailStoreTest, ConcurrentRequestsShareOneLoad)
{
    const auto document = addDocument("Shared.pdf", {fx::FixturePage("Shared")});
    auto& main = concurrency::MainExecutor::shared();
    main.bindToCurrentThread();
    // The outer optional says that the request has ended, the inner one whether it gave a picture.
    std::optional<std::optional<ThumbnailImage>> first, second;
    // Takes the document by value, so the coroutine keeps its own copy while it is suspended. The
    // store and the result are references and must outlive it.
    auto collect = [](ThumbnailStore& from, StoredDocument d,
                      std::optional<std::optional<ThumbnailImage>>& into) -> concurrency::Task<void> {
        into = co_await from.thumbnail(d, Size::grid);
    };
    {
        // The renderer is busy: both requests find the one load under way.
        ExecutorGate gate(engine.executor());
        concurrency::detach(collect(*store, document, first), &main);
        concurrency::detach(collect(*store, document, second), &main);
        // Starts both coroutines and returns when they can get no further on this thread.
        main.runUntilIdle();
        // That this returns while the gate is closed also shows that a waiting load does not block
        // the store.
        wait(store->diskEntries());  // both requests have reached the store
        EXPECT_FALSE(first || second);
        EXPECT_FALSE(fs::exists(jpegOf(document, Size::grid)));
    }
    // The gate opened at the end of the block, so the load can now finish and wake both callers.
    ASSERT_TRUE(main.runUntil([&] { return first && second; }, std::chrono::seconds(30)));
    ASSERT_TRUE(*first && *second);
    EXPECT_EQ((*first)->image, (*second)->image) << "one rendering, one picture";
}

TEST_F(ThumbnailStoreTest, ADocumentThatCannotBeRenderedHasNoThumbnailAndIsTriedAgain)
{
    const auto plain = addDocument("plain.pdf", {fx::FixturePage("Secret")});
    fx::writeEncryptedCopy(files.documentsURL() / "plain.pdf", files.documentsURL() / "locked.pdf", "pw", "owner");
    fx::writeBytes(files.documentsURL() / "broken.pdf", std::string("%PDF-1.7 nothing else"));
    fx::writeEmptyPDF(files.documentsURL() / "empty.pdf");
    // The files fail in different ways: one needs a password, one is just a header, one has no
    // pages, one does not exist, and the last path leads out of the documents folder.
    for (const char* name : {"locked.pdf", "broken.pdf", "empty.pdf", "missing.pdf", "../outside.pdf"}) {
        SCOPED_TRACE(name);
        const auto document = record(name, 1'700'000'000);
        EXPECT_FALSE(wait(store->thumbnail(document, Size::grid)));
        EXPECT_FALSE(wait(store->thumbnail(document, Size::grid))) << "tried again, still nothing";
    }
    EXPECT_TRUE(diskNames().empty()) << "nothing is cached for them";

    // Once the file renders, the next request has a picture.
    fs::copy_file(files.documentsURL() / "plain.pdf", files.documentsURL() / "locked.pdf",
                  fs::copy_options::overwrite_existing);
    // Same path and date as the refused request, hence the same key: a failure remembered under it
    // would come back here instead of the picture.
    EXPECT_TRUE(wait(store->thumbnail(record("locked.pdf", 1'700'000'000), Size::grid)));
    (void)plain;
}

TEST_F(ThumbnailStoreTest, PrunesTheLeastRecentlyAccessedOncePerProcess)
{
    // Created by hand, because the files have to be there before the store's first load.
    fs::create_directories(store->folderURL());
    // 61 files of 1 MiB, accessed one second apart.
    for (int i = 0; i < 61; ++i) {
        // Counting from 100 gives names of equal length, old-100 to old-160, in the order of their
        // access dates.
        const fs::path file = store->folderURL() / ("old-" + std::to_string(100 + i) + ".jpg");
        { std::ofstream(file).put('x'); }
        // Extends the single byte to 1 MiB, so the sizes add up without writing that much data.
        fs::resize_file(file, 1 << 20);
        setAccessDate(file, 1'600'000'000 + i);
    }
    const auto first = addDocument("first.pdf", {fx::FixturePage("First")});
    // The first load of this store writes its picture and then prunes.
    ASSERT_TRUE(wait(store->thumbnail(first, Size::list)));
    const auto entries = wait(store->diskEntries());
    std::int64_t total = 0;
    for (const auto& entry : entries)
        total += entry.byteCount;
    // At 61 MiB and a picture the folder is over the budget. Dropping old-100 leaves 60 MiB and
    // the picture, which is still too much, so old-101 goes as well.
    EXPECT_LE(total, ThumbnailStore::diskBudget);
    const auto names = diskNames();
    // With the new picture on top, the two oldest had to go.
    EXPECT_EQ(names.size(), 60u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "old-100.jpg"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "old-101.jpg"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "old-102.jpg"), 1);
    EXPECT_TRUE(fs::exists(jpegOf(first, Size::list)));

    // Over budget again, but a second load in this process does not prune.
    for (int i = 0; i < 3; ++i) {
        const fs::path file = store->folderURL() / ("more-" + std::to_string(i) + ".jpg");
        { std::ofstream(file).put('x'); }
        // These keep their fresh access dates, so they count as the newest and must survive the
        // pass below.
        fs::resize_file(file, 1 << 20);
    }
    const auto second = addDocument("second.pdf", {fx::FixturePage("Second")});
    ASSERT_TRUE(wait(store->thumbnail(second, Size::list)));
    // 60 files from before, the three added here and the second picture make 64, so nothing was
    // removed.
    EXPECT_EQ(diskNames().size(), 64u);

    // An explicit pass still works.
    wait(store->prune());
    const auto after = diskNames();
    // old-102, old-103 and old-104 go: 64 - 3 = 61, made up of 56 old files, three new ones and
    // two pictures.
    EXPECT_EQ(after.size(), 61u) << "the next three oldest";
    EXPECT_EQ(std::count(after.begin(), after.end(), "old-104.jpg"), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), "more-0.jpg"), 1);
}

TEST_F(ThumbnailStoreTest, ClearAndInvalidateForgetMemoryAndFiles)
{
    const auto kept = addDocument("kept.pdf", {fx::FixturePage("Kept")});
    const auto gone = addDocument("gone.pdf", {fx::FixturePage("Gone")});
    // Loads both sizes of both documents, which puts four entries in memory and four files on
    // disk.
    for (const Size size : {Size::list, Size::grid}) {
        ASSERT_TRUE(wait(store->thumbnail(kept, size)));
        ASSERT_TRUE(wait(store->thumbnail(gone, size)));
    }
    EXPECT_EQ(diskNames().size(), 4u);

    // The library deletes the file, then the screen invalidates it: neither
    // size is left in memory or on disk.
    fs::remove(files.documentsURL() / "gone.pdf");
    // The record still carries the old path and date, from which the keys of both sizes are built,
    // so the file itself is not needed.
    wait(store->invalidate(gone));
    EXPECT_FALSE(fs::exists(jpegOf(gone, Size::list)));
    EXPECT_FALSE(fs::exists(jpegOf(gone, Size::grid)));
    EXPECT_FALSE(wait(store->thumbnail(gone, Size::list))) << "not in memory either";
    EXPECT_FALSE(wait(store->thumbnail(gone, Size::grid)));
    // The two files of the other document are untouched.
    EXPECT_EQ(diskNames().size(), 2u);

    wait(store->clear());
    EXPECT_TRUE(wait(store->diskEntries()).empty());
    // Clearing removes the folder too, so the next load has to create it again before it can
    // write.
    EXPECT_FALSE(fs::exists(store->folderURL()));
    ASSERT_TRUE(wait(store->thumbnail(kept, Size::grid))) << "rendered again";
    EXPECT_TRUE(fs::exists(jpegOf(kept, Size::grid)));
}

TEST_F(ThumbnailStoreTest, MemoryStaysWithinItsCostLimit)
{
    // Grid pictures of letter pages cost 356 × 460 × 4 bytes: 40 of them are
    // more than the 24 MiB the memory may hold.
    std::vector<StoredDocument> documents;
    // One picture is 655,040 bytes, so 40 come to about 26.2 million while 24 MiB is about 25.2
    // million. 38 fit, so at least the first two have to go.
    for (int i = 0; i < 40; ++i) {
        documents.push_back(addDocument("page " + std::to_string(i) + ".pdf", {fx::FixturePage("Page")}));
        const auto thumbnail = wait(store->thumbnail(documents.back(), Size::grid));
        ASSERT_TRUE(thumbnail);
    }
    // Without their PDFs and files, only pictures still in memory come back.
    for (const auto& document : documents) {
        fs::remove(files.documentsURL() / document.relativePath);
        // With the PDF gone as well, a picture dropped from memory cannot be found or made again,
        // and the request comes back empty.
        fs::remove(jpegOf(document, Size::grid));
    }
    std::int64_t held = 0;
    for (const auto& document : documents) {
        // Adds up the decoded size at four bytes a pixel, the same measure as the limit.
        if (const auto thumbnail = wait(store->thumbnail(document, Size::grid)))
            held += std::int64_t(thumbnail->image->width) * thumbnail->image->height * 4;
    }
    // Without this, a store that kept nothing in memory would pass the limit check.
    EXPECT_GT(held, 0);
    EXPECT_LE(held, ThumbnailStore::memoryCostLimit);
    EXPECT_FALSE(wait(store->thumbnail(documents.front(), Size::grid))) << "the oldest was dropped";
    EXPECT_TRUE(wait(store->thumbnail(documents.back(), Size::grid))) << "the newest is kept";
}

}  // namespace
}  // namespace quillo::storage
