/*
 * Measures the library, the free space and the thumbnail cache in coroutines. measureStorage fills
 * one result step by step, sending the two file calls through onPool, while the cache sum awaits
 * the thumbnail store; clearPreviews reuses that sum after emptying.
 */
#include "quillo/settings/StorageFigures.h"

#include "quillo/storage/FileStore.h"
#include "quillo/storage/ThumbnailStore.h"

#include "platform/concurrency/Executor.h"

namespace quillo::settings {

namespace {

template <class F>
auto onPool(F work) -> concurrency::Task<decltype(work())>
{
    // Everything after this await runs on a pool thread, so work must not touch objects bound to
    // the caller's thread.
    co_await concurrency::on(concurrency::ThreadPool::shared());
    co_return work();
}

}  // namespace

concurrency::Task<std::int64_t> cachedPreviewBytes(storage::ThumbnailStore& thumbnails)
{
    std::int64_t sum = 0;
    for (const auto& entry : co_await thumbnails.diskEntries())
        sum += entry.byteCount;
    co_return sum;
}

concurrency::Task<StorageFigures> measureStorage(storage::FileStore files, storage::ThumbnailStore& thumbnails)
{
    StorageFigures figures;
    // The captured reference holds because this coroutine's frame owns files and stays suspended
    // until the work ends.
    figures.documentBytes = co_await onPool([&files] { return files.libraryByteCount(); });
    figures.freeBytes = co_await onPool([&files] { return files.availableCapacity(); });
    figures.cacheBytes = co_await cachedPreviewBytes(thumbnails);
    co_return figures;
}

concurrency::Task<std::int64_t> clearPreviews(storage::ThumbnailStore& thumbnails)
{
    co_await thumbnails.clear();
    co_return co_await cachedPreviewBytes(thumbnails);
}

}  // namespace quillo::settings
