/*
 * Supplies QR codes to QML through image URLs. source() checks that the text can be drawn,
 * registers the provider if needed and puts the text in a URL; Qt Quick then calls requestImage(),
 * which decodes it and draws through image().
 */
#include "quillo/share/ShareQRProvider.h"

#include "platform/vision/QRCodeImage.h"

#include <QQmlEngine>
#include <QUrl>

namespace quillo::share {

namespace {

constexpr double kQRSize = 240;

}  // namespace

QImage ShareQRProvider::image(const QString& text)
{
    const auto code = vision::qrCodeImage(text.toStdString(), kQRSize);
    if (!code || code->isEmpty())
        return QImage();
    // This QImage only borrows the pixels of `code`; copy() gives the result its own before `code`
    // is destroyed.
    return QImage(reinterpret_cast<const uchar*>(code->pixels.data()), code->width, code->height,
                  static_cast<qsizetype>(code->width) * 4, QImage::Format_RGB32)
        .copy();
}

QImage ShareQRProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    // The view scales it without smoothing; any size asked for here would blur the modules.
    QImage picture = image(QUrl::fromPercentEncoding(id.toUtf8()));
    if (size)
        *size = picture.size();
    return picture;
}

QString ShareQRCodes::source(const QString& text) const
{
    if (text.isEmpty() || !vision::qrCodeImage(text.toStdString(), kQRSize))
        return QString();
    // The engine takes ownership of the provider, so it is not deleted here.
    if (QQmlEngine* engine = qmlEngine(this); engine && !engine->imageProvider(QString::fromLatin1(kShareQRProviderName)))
        engine->addImageProvider(QString::fromLatin1(kShareQRProviderName), new ShareQRProvider);
    // Encoding keeps reserved characters inside the id: "a/b" travels as "a%2Fb".
    return QStringLiteral("image://%1/%2")
        .arg(QString::fromLatin1(kShareQRProviderName), QString::fromLatin1(QUrl::toPercentEncoding(text)));
}

}  // namespace quillo::share
