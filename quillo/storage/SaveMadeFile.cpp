/*
 * Turns an import into a value a caller can inspect: both overloads end in
 * DocumentStore::importFile, and a caught exception becomes the text in failure. The overload
 * taking a task awaits that first, then hands the path to the other.
 */
#include "quillo/storage/SaveMadeFile.h"

#include "quillo/storage/DocumentStore.h"

#include "quillo/design/ErrorText.h"

namespace quillo::storage {

concurrency::Task<SavedFile> saveMadeFile(DocumentStore& store, std::filesystem::path file, std::string name)
{
    SavedFile saved;
    try {
        saved.document = co_await store.importFile(std::move(file), std::move(name), true);
    } catch (const std::exception& error) {
        saved.failure = design::userMessage(error);
    }
    co_return saved;
}

concurrency::Task<SavedFile> saveMadeFile(DocumentStore& store, concurrency::Task<std::filesystem::path> making,
                                          std::string name)
{
    std::filesystem::path file;
    try {
        // A failed making returns early, so importFile never sees an empty path.
        file = co_await std::move(making);
    } catch (const std::exception& error) {
        co_return SavedFile{std::nullopt, design::userMessage(error)};
    }
    co_return co_await saveMadeFile(store, std::move(file), std::move(name));
}

}  // namespace quillo::storage
