/*
 * Turns a board key into an image URL and, when a view loads that URL, into a decoded picture.
 * source() builds the URL and sees to it that its engine has the provider; requestImageResponse()
 * returns a response at once, and a pool thread later runs decode() and delivers through the
 * response's link. The board is looked up at decode time, so a key removed before then gives a
 * null image. Separately, installDesktopFeedback() fills the feedback hooks that are still unset.
 */
#include "quillo/camera/CaptureImageProvider.h"

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureImageBoard.h"

#include "quillo/design/AsyncImageResponse.h"
#include "quillo/design/QtImages.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlEngine>
#include <QThreadPool>
#include <QUrl>

namespace quillo::camera {

void CaptureImageProvider::install(QQmlEngine& engine)
{
    design::addImageProviderOnce(&engine, QStringLiteral("quillocapture"), [] { return new CaptureImageProvider; });
}

QQuickImageResponse* CaptureImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto* response = new design::AsyncImageResponse;
    // Decoded on the global thread pool; the picture is dropped when the
    // view gave the response up meanwhile.
    QThreadPool::globalInstance()->start([link = response->link(), id, requestedSize] {
        design::AsyncImageResponse::deliver(link, decode(id, requestedSize));
    });
    return response;
}

QImage CaptureImageProvider::decode(const QString& id, const QSize& requestedSize)
{
    const auto data = CaptureImageBoard::shared().data(id.toStdString());
    if (!data || data->empty())
        return {};
    // Wraps the bytes without copying them; `data` holds the shared vector until the read is over,
    // even if the key is removed meanwhile.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data->data()),
                                               static_cast<qsizetype>(data->size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && requestedSize.isValid() && !requestedSize.isEmpty()) {
        // Scales to cover the requested box, not to fit inside it: 4000 × 3000 asked for at 90 ×
        // 90 becomes 120 × 90. A 60 × 45 picture would grow to that same size, so it is read
        // unscaled.
        QSize want = full.scaled(requestedSize, Qt::KeepAspectRatioByExpanding);
        if (want.width() < full.width())  // smaller only
            reader.setScaledSize(want);
    }
    return reader.read();
}

QString CaptureImageSources::source(const QString& path) const
{
    if (path.isEmpty())
        return {};
    if (QQmlEngine* engine = qmlEngine(this))
        CaptureImageProvider::install(*engine);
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
