#pragma once

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillo::share {

// The provider's name in image URLs: "image://quilloshareqr/<percent-encoded text>".
inline constexpr const char* kShareQRProviderName = "quilloshareqr";

// Draws the pairing QR code of the text in the URL, black on white at about
// 240 pixels, one whole number of pixels per module; nothing when the text
// does not fit a code. It holds no state: the text is the picture.
class ShareQRProvider final : public QQuickImageProvider {
public:
    ShareQRProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    static QImage image(const QString& text);
};

// `ShareQRCodes.source(text)` in QML: the picture's URL, "" for an empty
// text or one no code can carry. An engine without the provider is given
// one on first use.
class ShareQRCodes final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString source(const QString& text) const;
};

}  // namespace quillo::share
