#include "quillo/camera/CaptureImageProvider.h"

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureImageBoard.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlEngine>
#include <QUrl>

namespace quillo::camera {

CaptureImageProvider::CaptureImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

void CaptureImageProvider::install(QQmlEngine& engine)
{
    if (!engine.imageProvider(QStringLiteral("quillocapture")))
        engine.addImageProvider(QStringLiteral("quillocapture"), new CaptureImageProvider);
}

QImage CaptureImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const auto data = CaptureImageBoard::shared().data(id.toStdString());
    if (!data || data->empty())
        return {};
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data->data()),
                                               static_cast<qsizetype>(data->size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && requestedSize.isValid() && !requestedSize.isEmpty()) {
        QSize want = full.scaled(requestedSize, Qt::KeepAspectRatioByExpanding);
        if (want.width() < full.width())  // smaller only
            reader.setScaledSize(want);
    }
    QImage image = reader.read();
    if (size)
        *size = full.isValid() ? full : image.size();
    return image;
}

QString CaptureImageSources::source(const QString& path) const
{
    if (path.isEmpty())
        return {};
    if (QQmlEngine* engine = qmlEngine(this)) {
        CaptureImageProvider::install(*engine);
        installDesktopFeedback();
    }
    return QStringLiteral("image://quillocapture/") + path;
}

void installDesktopFeedback()
{
    auto& feedback = CaptureFeedback::shared();
    if (!feedback.copyText)
        feedback.copyText = [](const std::string& text) {
            if (auto* clipboard = QGuiApplication::clipboard())
                clipboard->setText(QString::fromStdString(text));
        };
    if (!feedback.openURL)
        feedback.openURL = [](const std::string& url) {
            // Handed to the desktop as a URL; never a command line.
            QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
        };
    if (!feedback.haptics)
        feedback.haptics = [](Haptic) {};
}

}  // namespace quillo::camera
