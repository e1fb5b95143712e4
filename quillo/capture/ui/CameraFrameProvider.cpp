#include "quillo/capture/ui/CameraFrameProvider.h"

#include "quillo/capture/ui/CameraController.h"
#include "quillo/capture/ui/PreviewFrames.h"

#include <QQmlEngine>
#include <QTransform>

namespace quillo::capture {

CameraFrameProvider::CameraFrameProvider(std::shared_ptr<PreviewFrames> frames)
    : QQuickImageProvider(QQuickImageProvider::Image), m_frames(std::move(frames))
{
}

void CameraFrameProvider::install(QQmlEngine& engine, CameraController& controller)
{
    engine.addImageProvider(QStringLiteral("quillocamera"), new CameraFrameProvider(controller.previewFrames()));
}

QImage CameraFrameProvider::requestImage(const QString&, QSize* size, const QSize& requestedSize)
{
    const auto frame = m_frames ? m_frames->latest() : nullptr;
    if (!frame || frame->isEmpty()) {
        QImage black(1, 1, QImage::Format_RGB32);
        black.fill(Qt::black);
        if (size)
            *size = black.size();
        return black;
    }
    // The pixels stay owned by the frame until the copy below.
    const QImage bgr(frame->bgr->data(), frame->width, frame->height, frame->stride(), QImage::Format_BGR888);
    // Sensor frames are landscape; turning them right shows them upright.
    QImage upright = bgr.transformed(QTransform().rotate(90)).convertToFormat(QImage::Format_RGB32);
    if (requestedSize.isValid() && !requestedSize.isEmpty())
        upright = upright.scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (size)
        *size = upright.size();
    return upright;
}

}  // namespace quillo::capture
