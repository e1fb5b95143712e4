#pragma once

#include "quillo/storage/FileStore.h"
#include "quillo/storage/StoredDocument.h"
#include "quillo/storage/WidgetSnapshot.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace quillo::widgets {
class WidgetCenter;
}

namespace quillo::storage {

// Keeps the widget snapshot in the app-group container in step with the
// library. The only writer of the file; the widget process only reads it.
// Everything here is best effort: a missing container or a failed write is
// not reported, and the old file then stays whole (it is replaced in one
// rename).
struct WidgetShare {
    static constexpr std::string_view appGroupIdentifier = "group.com.orvik.quillo";
    static constexpr std::string_view fileName = "widget-snapshot.json";

    // The snapshot file in the app's container; absent when there is no
    // container. Looked up on every call.
    static std::optional<Path> snapshotURL();
    // The same in `store`'s container: that folder, made when it is missing,
    // provided it is the container of appGroupIdentifier; absent when it is
    // not, or cannot be made.
    static std::optional<Path> snapshotURL(const FileStore& store);

    // The documents the app lock does not guard, counted, and the first four
    // of them in the order given (the library hands them newest first).
    // `isGuarded` tells the documents of locked folders; the vault's are left
    // out whatever it says.
    static WidgetSnapshot snapshot(const std::vector<StoredDocument>& documents,
                                   const std::function<bool(const StoredDocument&)>& isGuarded = {});
    // Whether a folder on the document's path in `store` holds the lock marker.
    static bool isInLockedFolder(const StoredDocument& document, const FileStore& store);

    // Writes the snapshot of `documents` (the locked folders of `store` left
    // out) into the app's container and asks
    // the widgets to reload, also when only the write failed. Main thread.
    static void publish(const std::vector<StoredDocument>& documents);
    static void publish(const std::vector<StoredDocument>& documents, const FileStore& store,
                        widgets::WidgetCenter& center);
};

}  // namespace quillo::storage
