#include "quillo/storage/ui/ThumbnailProvider.h"

#include "quillo/storage/ThumbnailStore.h"

#include "platform/concurrency/Spawn.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickTextureFactory>

#include <memory>
#include <mutex>

namespace quillo::storage::ui {

namespace {


// The image in place, without a copy: the QImage keeps the pixels alive.
QImage toQImage(const ThumbnailImage& thumbnail)
{
    const auto& image = *thumbnail.image;
    auto* keeper = new std::shared_ptr<const imaging::Image>(thumbnail.image);
    return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                  static_cast<qsizetype>(image.width) * 4,
                  image.hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32,
                  [](void* info) { delete static_cast<std::shared_ptr<const imaging::Image>*>(info); }, keeper);
}

class ThumbnailResponse final : public QQuickImageResponse {
public:
    // What the loading task and the response share. The response may be
    // deleted (Qt drops requests) while the task runs; the task only posts
    // to it while it still exists.
    struct Link {
        std::mutex mutex;
        ThumbnailResponse* response = nullptr;
    };

    ThumbnailResponse() : m_link(std::make_shared<Link>()) { m_link->response = this; }
    ~ThumbnailResponse() override
    {
        std::lock_guard lock(m_link->mutex);
        m_link->response = nullptr;
    }

    const std::shared_ptr<Link>& link() const { return m_link; }

    static void deliver(const std::shared_ptr<Link>& link, QImage image)
    {
        std::lock_guard lock(link->mutex);
        if (ThumbnailResponse* response = link->response) {
            // Queued: it runs on the response's thread, and is dropped with
            // the response should that go first.
            QMetaObject::invokeMethod(
                response,
                [response, image = std::move(image)] {
                    response->m_image = image;
                    emit response->finished();
                },
                Qt::QueuedConnection);
        }
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override
    {
        return m_image.isNull() ? QStringLiteral("The document has no thumbnail.") : QString();
    }

private:
    std::shared_ptr<Link> m_link;
    QImage m_image;
};

concurrency::Task<void> loadThumbnail(concurrency::Task<std::optional<ThumbnailImage>> loading,
                                      std::shared_ptr<ThumbnailResponse::Link> link)
{
    QImage image;
    try {
        if (const auto thumbnail = co_await loading)
            image = toQImage(*thumbnail);
    } catch (...) {
        image = QImage();
    }
    ThumbnailResponse::deliver(link, std::move(image));
}

}  // namespace

QQuickImageResponse* ThumbnailProvider::requestImageResponse(const QString& id, const QSize&)
{
    auto* response = new ThumbnailResponse;
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const auto size = slash > 0 ? ThumbnailStore::sizeNamed(id.left(slash).toStdString()) : std::nullopt;
    const QByteArray hex = slash > 0 ? id.mid(slash + 1).toLatin1() : QByteArray();
    const auto decoded = QByteArray::fromHex(hex);
    // A well-formed id only: fromHex skips what is not hex.
    if (!size || hex.isEmpty() || decoded.toHex() != hex.toLower()) {
        ThumbnailResponse::deliver(response->link(), QImage());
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
