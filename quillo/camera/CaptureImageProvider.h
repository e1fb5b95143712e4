#pragma once

#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

class QQmlEngine;

namespace quillo::camera {

// Serves the capture image board as "image://quillocapture/<key>", decoded
// on a worker thread at the size the view asks for (never larger than the
// picture), so a 12-megapixel page shown as a 40-point thumbnail decodes
// small and the main thread never decodes.
class CaptureImageProvider final : public QQuickAsyncImageProvider {
public:
    static void install(QQmlEngine& engine);
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
    // The board's picture at `requestedSize` (none: full size).
    static QImage decode(const QString& id, const QSize& requestedSize);
};

// `CaptureImages.source(path)` in QML: the provider's URL of a board path,
// empty for none. The first use in an engine installs the provider (when
// the app has not already done so at its start).
class CaptureImageSources final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CaptureImages)
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString source(const QString& path) const;
};

// The clipboard and QDesktopServices behind the capture screens' feedback;
// haptics go to a sink that plays nothing. The app installs them as it
// starts, before any screen shows; what is already installed stays.
void installDesktopFeedback();

}  // namespace quillo::camera
