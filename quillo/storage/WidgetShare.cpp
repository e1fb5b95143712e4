#include "quillo/storage/WidgetShare.h"

#include "quillo/storage/DocumentStore.h"

#include "platform/foundation/Files.h"
#include "platform/widgets/WidgetCenter.h"

#include <exception>

namespace quillo::storage {

namespace files = foundation::files;

namespace {

constexpr std::size_t kRecentCount = 4;

// The container of a security application group, as the platform hands it
// out: this system has the one group of the app, below the app's home.
std::optional<Path> containerURL(const FileStore& store, std::string_view groupIdentifier)
{
    const Path& container = store.appGroupContainerURL();
    if (container.filename() != groupIdentifier)
        return std::nullopt;
    if (!files::exists(container)) {
        try {
            files::createFolder(container);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (!files::isFolder(container))
        return std::nullopt;
    return container;
}

}  // namespace

std::optional<Path> WidgetShare::snapshotURL() { return snapshotURL(FileStore::shared()); }

std::optional<Path> WidgetShare::snapshotURL(const FileStore& store)
{
    const auto container = containerURL(store, appGroupIdentifier);
    if (!container)
        return std::nullopt;
    return *container / fileName;
}

WidgetSnapshot WidgetShare::snapshot(const std::vector<StoredDocument>& documents,
                                     const std::function<bool(const StoredDocument&)>& isGuarded)
{
    WidgetSnapshot snapshot;
    for (const auto& document : documents) {
        if (document.isInVault() || (isGuarded && isGuarded(document)))
            continue;
        ++snapshot.documentCount;
        if (snapshot.recents.size() < kRecentCount)
            snapshot.recents.push_back({document.relativePath, document.name, document.pageCount});
    }
    return snapshot;
}

bool WidgetShare::isInLockedFolder(const StoredDocument& document, const FileStore& store)
{
    Path folder = store.documentsURL();
    for (const auto& component : Path(document.folderPath())) {
        if (component.empty() || component == "." || component == "..")
            return true;  // no listing makes such a path: leave it out
        folder /= component;
        if (files::exists(folder / DocumentStore::lockMarkerName))
            return true;
    }
    return false;
}

void WidgetShare::publish(const std::vector<StoredDocument>& documents)
{
    publish(documents, FileStore::shared(), widgets::WidgetCenter::shared());
}

void WidgetShare::publish(const std::vector<StoredDocument>& documents, const FileStore& store,
                          widgets::WidgetCenter& center)
{
    const WidgetSnapshot made =
        snapshot(documents, [&store](const StoredDocument& document) { return isInLockedFolder(document, store); });
    const auto location = snapshotURL(store);
    if (!location)
        return;
    std::string bytes;
    try {
        bytes = foundation::encodeJson(made.toJson());
    } catch (const std::exception&) {
        return;
    }
    try {
        // It names recent documents: the owner's alone (the widget process runs as the user).
        files::writeFileAtomically(*location, bytes, files::FileProtection::complete);
    } catch (const std::exception&) {
        // The widgets reload on the file as it was.
    }
    center.reloadAllTimelines();
}

}  // namespace quillo::storage
