#include "quillo/storage/ui/ThumbnailProvider.h"

#include "quillo/storage/ThumbnailStore.h"

#include "quillo/design/AsyncImageResponse.h"
#include "quillo/design/QtImages.h"

#include "platform/concurrency/Spawn.h"

#include <QImage>
#include <QQmlEngine>

#include <memory>

namespace quillo::storage::ui {

namespace {

using design::AsyncImageResponse;

// What a document without a picture (locked, damaged, gone) is answered
// with: one clear pixel. No picture is an answer, not a failed load, which
// Qt would log as a warning for every card of such a document.
QImage noPicture()
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

concurrency::Task<void> loadThumbnail(concurrency::Task<std::optional<ThumbnailImage>> loading,
                                      std::shared_ptr<AsyncImageResponse::Link> link)
{
    QImage image;
    try {
        if (const auto thumbnail = co_await loading)
            image = design::toQImage(thumbnail->image);
    } catch (...) {
        image = QImage();
    }
    AsyncImageResponse::deliver(link, image.isNull() ? noPicture() : std::move(image));
}

}  // namespace

QQuickImageResponse* ThumbnailProvider::requestImageResponse(const QString& id, const QSize&)
{
    auto* response = new AsyncImageResponse();
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const auto size = slash > 0 ? ThumbnailStore::sizeNamed(id.left(slash).toStdString()) : std::nullopt;
    const QByteArray hex = slash > 0 ? id.mid(slash + 1).toLatin1() : QByteArray();
    const auto decoded = QByteArray::fromHex(hex);
    // A well-formed id only: fromHex skips what is not hex.
    if (!size || hex.isEmpty() || decoded.toHex() != hex.toLower()) {
        AsyncImageResponse::deliver(response->link(), noPicture());
        return response;
    }
    // The store counts the load from here on, so it outlives the load even
    // when the load is still queued as the store's owner lets it go.
    concurrency::detach(loadThumbnail(m_store.thumbnailAt(decoded.toStdString(), *size), response->link()),
                        &concurrency::ThreadPool::shared());
    return response;
}

void registerThumbnailProvider(QQmlEngine& engine, ThumbnailStore& store)
{
    engine.addImageProvider(QString::fromLatin1(kThumbnailProviderName), new ThumbnailProvider(store));
}

void registerThumbnailProvider(QQmlEngine& engine) { registerThumbnailProvider(engine, ThumbnailStore::shared()); }

QString ThumbnailSources::source(const QString& relativePath, const QString& size) const
{
    if (relativePath.isEmpty() || !ThumbnailStore::sizeNamed(size.toStdString()))
        return QString();
    // An engine that was not given a provider gets the shared store's before
    // its first picture is asked for.
    if (QQmlEngine* engine = qmlEngine(this); engine && !engine->imageProvider(QString::fromLatin1(kThumbnailProviderName)))
        registerThumbnailProvider(*engine);
    return QStringLiteral("image://%1/%2/%3")
        .arg(QString::fromLatin1(kThumbnailProviderName), size,
             QString::fromLatin1(relativePath.toUtf8().toHex()));
}

}  // namespace quillo::storage::ui
