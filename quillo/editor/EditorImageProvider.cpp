#include "quillo/editor/EditorImageProvider.h"

#include "quillo/editor/PageImageBoard.h"

#include <QQmlEngine>

#include <memory>

namespace quillo::editor {

EditorImageProvider::EditorImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

void EditorImageProvider::install(QQmlEngine& engine)
{
    engine.addImageProvider(QStringLiteral("quilloeditor"), new EditorImageProvider);
}

QImage EditorImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const auto parts = id.split(QLatin1Char('/'));
    bool ok = false;
    const qint64 page = parts.size() >= 2 ? parts[1].toLongLong(&ok) : 0;
    if (!ok)
        return {};
    const auto picture = PageImageBoard::shared().image(parts[0].toStdString(), page);
    if (!picture || picture->isEmpty())
        return {};
    // The QImage keeps the picture alive for as long as it uses its pixels.
    auto* keep = new PageImageBoard::Image(picture);
    QImage image(reinterpret_cast<const uchar*>(picture->pixels.data()), picture->width, picture->height,
                 static_cast<qsizetype>(picture->width) * 4,
                 picture->hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32,
                 [](void* info) { delete static_cast<PageImageBoard::Image*>(info); }, keep);
    if (size)
        *size = image.size();
    if (requestedSize.isValid() && !requestedSize.isEmpty() && requestedSize != image.size())
        return image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace quillo::editor
