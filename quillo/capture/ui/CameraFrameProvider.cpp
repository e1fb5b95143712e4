/*
 * Hands QML the newest camera frame as an upright image. install registers the provider with the
 * controller's shared PreviewFrames; from then on a request takes one snapshot from that store,
 * wraps its bytes in a SensorFrame and writes the picture into a new QImage.
 */
#include "quillo/capture/ui/CameraFrameProvider.h"

#include "quillo/capture/ui/CameraController.h"
#include "quillo/capture/ui/PreviewFrames.h"

#include "platform/imageproc/Compositing.h"

#include <QQmlEngine>

namespace quillo::capture {

CameraFrameProvider::CameraFrameProvider(std::shared_ptr<PreviewFrames> frames)
    : QQuickImageProvider(QQuickImageProvider::Image), m_frames(std::move(frames))
{
}

void CameraFrameProvider::install(QQmlEngine& engine, CameraController& controller)
{
    // The engine takes ownership of the provider, so nothing here deletes it.
    engine.addImageProvider(QStringLiteral("quillocamera"), new CameraFrameProvider(controller.previewFrames()));
}

QImage CameraFrameProvider::requestImage(const QString&, QSize* size, const QSize& requestedSize)
{
    // This shared_ptr keeps the frame alive until the image is written, even if a newer one
    // replaces it meanwhile; sensor below merely points into its bytes.
    const auto frame = m_frames ? m_frames->latest() : nullptr;
    if (!frame || frame->isEmpty()) {
        // One black pixel stands in before the first frame, since Qt Quick reports a null image as
        // an error.
        QImage black(1, 1, QImage::Format_RGB32);
        black.fill(Qt::black);
        if (size)
            *size = black.size();
        return black;
    }
    const imageproc::SensorFrame sensor{frame->bgr->data(), frame->width, frame->height,
                                        static_cast<std::size_t>(frame->stride())};
    const auto wanted = requestedSize.isValid() ? imageproc::PixelSize{requestedSize.width(), requestedSize.height()}
                                                : imageproc::PixelSize{0, 0};
    const auto shown = imageproc::uprightPreviewSize(sensor, wanted);
    // RGB32 is B, G, R, 0xff in memory: the frame is written straight into the image.
    QImage image(shown.width, shown.height, QImage::Format_RGB32);
    imageproc::writeUprightPreview(sensor, shown, image.bits(), static_cast<std::size_t>(image.bytesPerLine()));
    if (size)
        *size = image.size();
    return image;
}

}  // namespace quillo::capture
