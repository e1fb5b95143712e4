#include "quillo/camera/CaptureImageProvider.h"

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureImageBoard.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlEngine>
#include <QRunnable>
#include <QThreadPool>
#include <QUrl>

namespace quillo::camera {

namespace {

// Decodes on the global thread pool and hands the picture to the view.
class Response final : public QQuickImageResponse, public QRunnable {
public:
    Response(QString id, QSize requested) : m_id(std::move(id)), m_requested(requested) { setAutoDelete(false); }
    QQuickTextureFactory* textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }
    void run() override
    {
        m_image = CaptureImageProvider::decode(m_id, m_requested);
        // Queued to the response's own thread: the loader connects to `finished`
        // only after the request returns, and a signal sent before would be lost.
        QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
    }

private:
    QString m_id;
    QSize m_requested;
    QImage m_image;
};

}  // namespace

void CaptureImageProvider::install(QQmlEngine& engine)
{
    if (!engine.imageProvider(QStringLiteral("quillocapture")))
        engine.addImageProvider(QStringLiteral("quillocapture"), new CaptureImageProvider);
}

QQuickImageResponse* CaptureImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto* response = new Response(id, requestedSize);
    QThreadPool::globalInstance()->start(response);
    return response;
}

QImage CaptureImageProvider::decode(const QString& id, const QSize& requestedSize)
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
    return reader.read();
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
