#pragma once

#include "quillo/storage/FileStore.h"
#include "quillo/storage/PageRendering.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/SharedTask.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/CostLimitedCache.h"
#include "platform/foundation/Date.h"
#include "platform/imaging/Image.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillo::storage {

// One decoded thumbnail. Copies share the pixels.
struct ThumbnailImage {
    std::shared_ptr<const imaging::Image> image;
};

// Pictures of documents' first pages in two sizes, kept in three places: a
// memory cache bounded by cost (4 bytes a pixel, 24 MiB in all), JPEG files in
// the caches folder's "thumbnails" that outlive the process (60 MiB, pruned
// once per process, least recently accessed first), and the page renderer
// (the PDF engine, whose executor queues it behind the engine's other work).
// Concurrent requests for one picture share one load; a requester that goes
// away does not stop it. A service on its own serial executor. Failures stay
// inside: a document that cannot be rendered simply has no thumbnail, and
// nothing is cached for it, so the next request tries again.
class ThumbnailStore {
public:
    enum class Size { list, grid };

    static constexpr std::string_view folderName = "thumbnails";
    static constexpr std::int64_t memoryCostLimit = 25'165'824;  // 24 MiB
    static constexpr std::int64_t diskBudget = 62'914'560;       // 60 MiB
    static constexpr double jpegQuality = 0.8;

    // "list" and "grid".
    static std::string_view rawValue(Size size);
    static std::optional<Size> sizeNamed(std::string_view rawValue);
    // The longer side of the picture: 210 for list, 460 for grid.
    static int side(Size size);

    // The key of a document's picture: its relative path made into one file
    // name ("/" becomes "_", a space "-"; "_", "-" and "%" of the path itself
    // are escaped as %5F, %2D and %25, so no two paths share a key), then
    // "-<size>-" and the modification date in whole seconds since 1970:
    // "Work/Tax return.pdf" → "Work_Tax-return.pdf-grid-1718006400".
    static std::string key(const StoredDocument& document, Size size);

    // `renderer` must outlive the store.
    ThumbnailStore(FileStore store, PageRendering& renderer);
    // Waits for loads still running.
    ~ThumbnailStore();
    ThumbnailStore(const ThumbnailStore&) = delete;
    ThumbnailStore& operator=(const ThumbnailStore&) = delete;

    // The app's store over FileStore::shared() and the renderer given to
    // setSharedRenderer(), made on first use; without one, no document has a
    // thumbnail.
    static ThumbnailStore& shared();
    // Where its work runs, so that shutting down can wait for it.
    concurrency::SerialExecutor& executor() { return m_executor; }
    // `renderer` must live for the process.
    static void setSharedRenderer(PageRendering& renderer);

    const FileStore& fileStore() const { return m_store; }
    Path folderURL() const;

    // The picture from memory, else from its file, else rendered; nothing
    // when the document cannot be rendered (unreadable, locked, no pages).
    concurrency::Task<std::optional<ThumbnailImage>> thumbnail(StoredDocument document, Size size);
    // The picture of the library file at `relativePath` as it is now (its
    // own size and date pick the picture); nothing when no regular file is
    // there. Counted from the call on: the store waits for it even while it
    // is still queued, so a caller may start it and let it run detached.
    concurrency::Task<std::optional<ThumbnailImage>> thumbnailAt(std::string relativePath, Size size);
    // Forgets both sizes of the document at its current modification date,
    // in memory and on disk. Pictures of older dates wait for pruning.
    concurrency::Task<void> invalidate(StoredDocument document);
    // Empties the memory cache and removes the thumbnails folder. Loads
    // under way are not stopped.
    concurrency::Task<void> clear();

    struct DiskEntry {
        Path url;
        std::int64_t byteCount = 0;
        foundation::Date date;  // last access, else modification
    };
    // The files of the thumbnails folder; nothing when it is missing.
    concurrency::Task<std::vector<DiskEntry>> diskEntries();
    // Deletes the least recently accessed files until at most diskBudget
    // bytes remain.
    concurrency::Task<void> prune();

private:
    using Load = concurrency::SharedTask<std::optional<ThumbnailImage>>;

    // One running load while it lives: the store's destructor waits for it.
    class LoadCount {
    public:
        explicit LoadCount(ThumbnailStore& store);
        LoadCount(LoadCount&& other) noexcept : m_store(std::exchange(other.m_store, nullptr)) { }
        LoadCount(const LoadCount&) = delete;
        LoadCount& operator=(const LoadCount&) = delete;
        LoadCount& operator=(LoadCount&&) = delete;
        ~LoadCount();

    private:
        ThumbnailStore* m_store;
    };

    concurrency::Task<std::optional<ThumbnailImage>> thumbnailAt(LoadCount, std::string relativePath, Size size);

    concurrency::Task<std::optional<ThumbnailImage>> load(LoadCount, StoredDocument document, Size size,
                                                          std::string key);
    concurrency::Task<std::optional<ThumbnailImage>> render(StoredDocument document, Size size, std::string key);
    void remember(const ThumbnailImage& image, const std::string& key);
    std::vector<DiskEntry> diskEntriesNow() const;
    void pruneNow();
    Path fileURL(const std::string& key) const;

    foundation::CostLimitedCache<std::string, ThumbnailImage> m_memory{memoryCostLimit};
    FileStore m_store;
    PageRendering& m_renderer;
    std::unordered_map<std::string, std::shared_ptr<Load>> m_inFlight;
    bool m_hasPruned = false;

    std::mutex m_loadsMutex;
    std::condition_variable m_loadsEnded;
    int m_loadsRunning = 0;
    // Last, so it is the first to go: its jobs finish while the rest is alive.
    concurrency::SerialExecutor m_executor;
};

}  // namespace quillo::storage
