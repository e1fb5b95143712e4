/*
 * Answers QML image requests from the shared picture boards. Each provider takes its key from the
 * id, looks the picture up, and passes it through sized(), which reports the full size and shrinks
 * the copy if asked. An id that does not parse and a picture that is missing or empty both give a
 * null image.
 */
#include "quillo/editor/EditorImageProvider.h"

#include "quillo/editor/ItemImageBoard.h"
#include "quillo/editor/PageImageBoard.h"

#include "quillo/design/QtImages.h"

#include <QQmlEngine>

#include <memory>

namespace quillo::editor {

EditorImageProvider::EditorImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

void EditorImageProvider::install(QQmlEngine& engine)
{
    // The engine takes ownership of the providers, so nothing here deletes them.
    engine.addImageProvider(QStringLiteral("quilloeditor"), new EditorImageProvider);
    engine.addImageProvider(QStringLiteral("quilloitem"), new ItemImageProvider);
}

namespace {

// Scaled down, by averaging, to fit a requested size; never scaled up, as
// that adds nothing the view's own scaling would not.
QImage sized(QImage image, QSize* size, const QSize& requestedSize)
{
    if (size)
        *size = image.size();
    // For a 2000x1000 picture, a request of 3000x500 is bounded to 2000x500 and gives 1000x500. A
    // request with a zero side counts as empty and gets the whole picture.
    if (requestedSize.isValid() && !requestedSize.isEmpty()
        && (requestedSize.width() < image.width() || requestedSize.height() < image.height()))
        return image.scaled(requestedSize.boundedTo(image.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace

QImage EditorImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // The version is not read; it only makes the address new, so that a cached older picture is
    // not shown.
    const auto parts = id.split(QLatin1Char('/'));
    bool ok = false;
    const qint64 page = parts.size() >= 2 ? parts[1].toLongLong(&ok) : 0;
    if (!ok)
        return {};
    const auto picture = PageImageBoard::shared().image(parts[0].toStdString(), page);
    if (!picture || picture->isEmpty())
        return {};
    return sized(design::toQImage(picture), size, requestedSize);
}

ItemImageProvider::ItemImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

QImage ItemImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const auto payload = foundation::Uuid::parse(id.toStdString());
    const auto picture = payload ? ItemImageBoard::shared().image(*payload) : nullptr;
    if (!picture || picture->isEmpty())
        return {};
    return sized(design::toQImage(picture), size, requestedSize);
}

}  // namespace quillo::editor
