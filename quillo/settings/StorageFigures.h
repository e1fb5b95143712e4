#pragma once

#include "quillo/storage/FileStore.h"

#include "platform/concurrency/Task.h"

#include <cstdint>
#include <optional>

namespace quillo::storage {
class ThumbnailStore;
}

namespace quillo::settings {

// The Storage card's three figures.
struct StorageFigures {
    std::int64_t documentBytes = 0;
    std::optional<std::int64_t> freeBytes;
    std::int64_t cacheBytes = 0;

    friend bool operator==(const StorageFigures&, const StorageFigures&) = default;
};

// Walks the documents folder, then asks for the free space, both on the shared
// pool, then lists the thumbnail cache on its store; one step after another.
// The caller resumes on the executor it awaited from. The folders are copied
// into the task: the screen that asked may close while the walk runs.
concurrency::Task<StorageFigures> measureStorage(storage::FileStore files, storage::ThumbnailStore& thumbnails);

// The bytes the thumbnail cache holds.
concurrency::Task<std::int64_t> cachedPreviewBytes(storage::ThumbnailStore& thumbnails);

// Empties the thumbnail cache and measures what is left (0 once the folder is
// gone).
concurrency::Task<std::int64_t> clearPreviews(storage::ThumbnailStore& thumbnails);

}  // namespace quillo::settings
