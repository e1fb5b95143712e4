#pragma once

#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Task.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quillo::storage {

class DocumentStore;

// A document the app made, filed into the library, or why it is not.
struct SavedFile {
    std::optional<StoredDocument> document;
    std::string failure;  // the error's user-facing text; empty when saved
};

// Files a made file (the caller's own, in the workspace) into the library
// under `name`, noting the made-document usage event, as
// DocumentStore::importFile does. Whatever it throws, a cancellation too,
// comes back as the failure instead: a screen shows it, or its own text, and
// lets Save run again.
concurrency::Task<SavedFile> saveMadeFile(DocumentStore& store, std::filesystem::path file, std::string name);
// The same for the file `making` makes; its errors are the failure too.
concurrency::Task<SavedFile> saveMadeFile(DocumentStore& store, concurrency::Task<std::filesystem::path> making,
                                          std::string name);

}  // namespace quillo::storage
