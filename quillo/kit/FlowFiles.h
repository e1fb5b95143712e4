#pragma once

#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Task.h"
#include "platform/graphics/Geometry.h"

#include "platform/concurrency/Spawn.h"

#include <QPointer>
#include <QStringList>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillo::storage {
class DocumentStore;
}
namespace quillo::pdf {
class PDFEngine;
}

namespace quillo::kit {

// The file of a library document.
std::filesystem::path documentFile(const storage::DocumentStore& store, const storage::StoredDocument& document);

// The displayed size of every page, read on the engine's executor without a
// password; the engine's open errors are thrown.
concurrency::Task<std::vector<graphics::Size>> pageSizes(pdf::PDFEngine& engine, std::filesystem::path file);

// Imports a tool's finished file as the result of `source` under `name`,
// noting the made-document usage event. A result of a document in a locked
// folder (the vault, or any folder of `lockedDocuments`) stays protected: it
// goes into the source's own folder, or out of the library again when it
// cannot go there, and the move's error is thrown.
concurrency::Task<storage::StoredDocument> importResult(storage::DocumentStore& store, std::filesystem::path file,
                                                        std::string name, storage::StoredDocument source,
                                                        std::vector<storage::StoredDocument> lockedDocuments);

// The most pictures one pick turns into a document.
inline constexpr std::size_t kMaxPhotos = 12;

// One PDF of picked pictures (the first kMaxPhotos), a page each at the
// picture's own size, imported as a made document named "Image" or "Images"
// by how many were picked. A picture that is gone or does not decode is
// skipped; none left: nothing is made. The pictures are copied into the
// workspace first and the copies stay there; a copy that cannot be made is
// thrown, as are the engine's and the store's errors.
concurrency::Task<std::optional<storage::StoredDocument>> photosDocument(storage::DocumentStore& store,
                                                                         pdf::PDFEngine& engine,
                                                                         std::vector<std::filesystem::path> images);

}  // namespace quillo::kit
