/*
 * Keeps encoded page pictures in one process-wide table and decodes them when Qt Quick asks for an
 * id. The table belongs to no provider instance, so a picture published before an engine has its
 * provider is still found.
 */
#include "quillo/translate/TranslatedPageProvider.h"

#include "quillo/translate/DocumentTranslation.h"

#include <QImage>
#include <QQmlEngine>

#include <map>
#include <mutex>

namespace quillo::translate {

namespace {

// Read on the image loader's threads, written on the main thread.
struct Published {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> pictures;
};

Published& published()
{
    static Published instance;
    return instance;
}

}  // namespace

void TranslatedPageProvider::publish(const std::string& id, std::shared_ptr<const std::vector<std::uint8_t>> data)
{
    std::lock_guard lock(published().mutex);
    // An id already present keeps its first bytes, so a changed picture needs a new id.
    published().pictures.emplace(id, std::move(data));
}

void TranslatedPageProvider::withdraw(const std::string& prefix)
{
    std::lock_guard lock(published().mutex);
    auto& pictures = published().pictures;
    // Ids with a common prefix are neighbours in the sorted map. The match is plain text: "7"
    // takes "70" as well.
    for (auto it = pictures.lower_bound(prefix); it != pictures.end() && it->first.starts_with(prefix);)
        it = pictures.erase(it);
}

QImage TranslatedPageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Sharing ownership lets decoding run outside the lock, and a withdrawal meanwhile cannot free
    // the bytes.
    std::shared_ptr<const std::vector<std::uint8_t>> data;
    {
        std::lock_guard lock(published().mutex);
        const auto found = published().pictures.find(id.toStdString());
        if (found != published().pictures.end())
            data = found->second;
    }
    QImage image;
    if (data)
        image.loadFromData(data->data(), static_cast<int>(data->size()));
    // A 1000 × 1400 picture requested at 500 × 500 becomes 357 × 500.
    if (!image.isNull() && requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}

QString TranslatedPageSources::source(QObject* translation, int page, int revision) const
{
    auto* document = qobject_cast<DocumentTranslation*>(translation);
    if (!document)
        return QString();
    // The engine takes ownership of the provider, hence no delete here.
    if (QQmlEngine* engine = qmlEngine(this);
        engine && !engine->imageProvider(QString::fromLatin1(kTranslatedPageProviderName)))
        engine->addImageProvider(QString::fromLatin1(kTranslatedPageProviderName), new TranslatedPageProvider);
    return document->pageImage(page, revision);
}

}  // namespace quillo::translate
