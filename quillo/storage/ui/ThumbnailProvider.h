#pragma once

#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

class QQmlEngine;

namespace quillo::storage {
class ThumbnailStore;
}

namespace quillo::storage::ui {

// The provider's name in image URLs: "image://thumbnail/...".
inline constexpr const char* kThumbnailProviderName = "thumbnail";

// Serves "image://thumbnail/<size>/<hex of the relative path's UTF-8>" from
// the thumbnail store: the document's current modification date picks the
// picture, a document without one (locked, damaged, gone, or an id that is
// no document's) answers with one clear pixel, never with an error. The
// path is hex so
// that no character of a file name can be read as part of the URL. The
// store's load goes on when Qt drops the request, and fills its caches.
class ThumbnailProvider final : public QQuickAsyncImageProvider {
public:
    explicit ThumbnailProvider(ThumbnailStore& store) : m_store(store) { }

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

private:
    ThumbnailStore& m_store;
};

// Adds the provider over `store` to the engine, which owns it; the store
// must outlive the engine. The app calls it once, before loading QML that
// shows thumbnails.
void registerThumbnailProvider(QQmlEngine& engine, ThumbnailStore& store);
void registerThumbnailProvider(QQmlEngine& engine);  // over ThumbnailStore::shared()

// `Thumbnails.source(relativePath, size)` in QML: the provider's URL of a
// document's picture, empty for an empty path or an unknown size. An engine
// without the provider is given the shared store's on first use.
class ThumbnailSources final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Thumbnails)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString source(const QString& relativePath, const QString& size) const;
};

}  // namespace quillo::storage::ui
