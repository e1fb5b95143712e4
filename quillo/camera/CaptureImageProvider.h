#pragma once

#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

class QQmlEngine;

namespace quillo::camera {

// Serves the capture image board as "image://quillocapture/<key>", decoded
// on the loader's thread at the size the view asks for (never larger than
// the picture), so a 12-megapixel page shown as a 40-point thumbnail decodes
// small.
class CaptureImageProvider final : public QQuickImageProvider {
public:
    CaptureImageProvider();
    static void install(QQmlEngine& engine);
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// `CaptureImages.source(path)` in QML: the provider's URL of a board path,
// empty for none. The first use in an engine installs the provider and hands
// the clipboard and the link opener to the capture screens.
class CaptureImageSources final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CaptureImages)
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString source(const QString& path) const;
};

// The clipboard and QDesktopServices behind the capture screens' feedback;
// haptics go to a sink that plays nothing.
void installDesktopFeedback();

}  // namespace quillo::camera
