#pragma once

#include "quillo/storage/FileStore.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Uuid.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace quillo::storage {

// A signature kept for next time: the PNG as it was saved, and when it was
// last used (its file's modification date).
struct StoredSignature {
    foundation::Uuid id;  // also the file's base name
    std::vector<std::uint8_t> data;
    foundation::Date lastUsed;

    friend bool operator==(const StoredSignature&, const StoredSignature&) = default;
};

// Keeps saved signatures as "<UUID>.png" files in the hidden folder
// ".signatures" of the documents root, which library listings skip. The
// files are all the state: nothing is cached, every listing reads them
// again. A service on its own serial executor; no operation suspends once it
// runs there.
class SignatureStore {
public:
    static constexpr std::string_view folderName = ".signatures";

    explicit SignatureStore(FileStore store, concurrency::Clock& clock = concurrency::Clock::system());
    ~SignatureStore();
    SignatureStore(const SignatureStore&) = delete;
    SignatureStore& operator=(const SignatureStore&) = delete;

    // The app's store over FileStore::shared(), made on first use.
    static SignatureStore& shared();
    // Where its work runs. Work started here is waited for when the store
    // goes, so a caller that does not wait starts its call here.
    concurrency::SerialExecutor& executor() { return m_executor; }

    Path folderURL() const;

    // Creates the folder when nothing is at its path; throws the file
    // manager's error when that fails.
    concurrency::Task<void> ensureFolder();
    // Every readable signature, most recently used first (equal dates in name
    // order). Files whose name is not "<UUID>.png" are left out, never
    // removed. Never fails.
    concurrency::Task<std::vector<StoredSignature>> all();
    // Writes the PNG bytes unchanged, atomically, under a new random
    // identifier; the file's date is the returned `lastUsed`. Throws the file
    // manager's error.
    concurrency::Task<StoredSignature> save(std::vector<std::uint8_t> png);
    // Moves the signature's last use to now. A missing file is no error.
    concurrency::Task<void> markUsed(foundation::Uuid id);
    // Removes the signature's file. A missing file is no error.
    concurrency::Task<void> deleteSignature(foundation::Uuid id);
    concurrency::Task<std::int64_t> count();

private:
    std::vector<StoredSignature> allNow() const;
    void ensureFolderNow() const;
    Path fileURL(const foundation::Uuid& id) const;

    FileStore m_store;
    concurrency::Clock& m_clock;
    // Last, so it is the first to go: its jobs finish while the rest is alive.
    concurrency::SerialExecutor m_executor;
};

}  // namespace quillo::storage

template <>
struct std::hash<quillo::storage::StoredSignature> {
    std::size_t operator()(const quillo::storage::StoredSignature& signature) const noexcept;
};
