/*
 * Keeps signatures as PNG files in one folder, with no index beside them: the file name carries
 * the id and the modification date the last use. Each task first moves onto m_executor, then works
 * on the folder through the plain helpers. Saving and marking as used both write the date that the
 * listing sorts by.
 */
#include "quillo/storage/SignatureStore.h"

#include "platform/foundation/Files.h"

#include <algorithm>
#include <string>

namespace quillo::storage {

namespace files = foundation::files;
using concurrency::on;
using concurrency::Task;

SignatureStore::SignatureStore(FileStore store, concurrency::Clock& clock)
    : m_store(std::move(store)), m_clock(clock), m_executor("com.orvik.quillo.signatures")
{
}

SignatureStore::~SignatureStore() = default;

// The static is initialised once even when first calls race, and the instance is never deleted, so
// it stays usable during process exit.
SignatureStore& SignatureStore::shared()
{
    static SignatureStore* const instance = new SignatureStore(FileStore::shared());  // lives for the process
    return *instance;
}

Path SignatureStore::folderURL() const { return m_store.documentsURL() / folderName; }

// allNow() parses the id back out of this name, so the two must change together.
Path SignatureStore::fileURL(const foundation::Uuid& id) const { return folderURL() / (id.text() + ".png"); }

Task<void> SignatureStore::ensureFolder()
{
    co_await on(m_executor);
    ensureFolderNow();
}

void SignatureStore::ensureFolderNow() const
{
    const Path folder = folderURL();
    if (!files::exists(folder))
        files::createFolder(folder);
}

Task<std::vector<StoredSignature>> SignatureStore::all()
{
    co_await on(m_executor);
    co_return allNow();
}

// Reads the folder afresh on each call. A folder that cannot be listed gives an empty list, and a
// file that cannot be read is skipped without failing the rest.
std::vector<StoredSignature> SignatureStore::allNow() const
{
    std::vector<files::ItemInfo> items;
    try {
        items = files::contentsByName(folderURL());
    } catch (const files::FileError&) {
        return {};
    }

    std::vector<StoredSignature> signatures;
    for (const auto& item : items) {
        if (item.path.extension() != ".png" || item.kind != files::ItemKind::file)
            continue;
        // A file whose name is no id is passed over, so other PNGs in the folder are neither
        // listed nor counted.
        const auto id = foundation::Uuid::parse(item.path.stem().string());
        if (!id)
            continue;
        StoredSignature signature;
        try {
            const std::string bytes = files::readFile(item.path);
            signature.data.assign(bytes.begin(), bytes.end());
        } catch (const files::FileError&) {
            continue;
        }
        signature.id = *id;
        signature.lastUsed = item.modified;
        signatures.push_back(std::move(signature));
    }
    // Newest use first; being stable, the sort leaves equal dates in the order contentsByName
    // gave.
    std::stable_sort(signatures.begin(), signatures.end(),
                     [](const StoredSignature& a, const StoredSignature& b) { return a.lastUsed > b.lastUsed; });
    return signatures;
}

// Folder and write errors reach the caller; only a failure to set the date is absorbed.
Task<StoredSignature> SignatureStore::save(std::vector<std::uint8_t> png)
{
    co_await on(m_executor);
    ensureFolderNow();
    StoredSignature signature;
    signature.id = foundation::Uuid::random();
    const Path file = fileURL(signature.id);
    files::writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                               FileProtection::complete);
    signature.lastUsed = m_clock.now();
    // The file carries the same instant, so the record equals what all() reads
    // back, and two saves in one tick of the file system's clock still sort
    // in the order they were made.
    try {
        files::setModificationDate(file, signature.lastUsed);
    } catch (const files::FileError&) {
        // The file kept its own date, so the record takes that one, or the clock's if it cannot be
        // read.
        signature.lastUsed = files::modificationDate(file).value_or(signature.lastUsed);
    }
    // Moved only now, because the write above views these bytes.
    signature.data = std::move(png);
    co_return signature;
}

Task<void> SignatureStore::markUsed(foundation::Uuid id)
{
    co_await on(m_executor);
    const Path file = fileURL(id);
    if (!files::isRegularFile(file))
        co_return;
    try {
        files::setModificationDate(file, m_clock.now());
    } catch (const files::FileError&) {
        // A signature that cannot be touched keeps its place in the list.
    }
}

Task<void> SignatureStore::deleteSignature(foundation::Uuid id)
{
    co_await on(m_executor);
    try {
        files::removeIfPresent(fileURL(id));
    } catch (const files::FileError&) {
        // Still listed; the user may try again.
    }
}

// Loads every signature's bytes just to count them, which keeps the number equal to what all()
// would list.
Task<std::int64_t> SignatureStore::count()
{
    co_await on(m_executor);
    co_return static_cast<std::int64_t>(allNow().size());
}

}  // namespace quillo::storage

// Covers the id, the bytes and the last use, so the same signature read again after markUsed
// generally hashes differently. Equality must compare no less than these three, or equal records
// could hash apart.
std::size_t std::hash<quillo::storage::StoredSignature>::operator()(
    const quillo::storage::StoredSignature& signature) const noexcept
{
    std::size_t seed = std::hash<quillo::foundation::Uuid>{}(signature.id);
    // The shifts of the running seed make the result depend on the order of the mix calls.
    auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(signature.data.data()), signature.data.size())));
    mix(std::hash<long long>{}(static_cast<long long>(signature.lastUsed.time_since_epoch().count())));
    return seed;
}
