#include "quillo/capture/ui/CameraFrameProvider.h"

#include "quillo/capture/ui/CameraController.h"
#include "quillo/capture/ui/PreviewFrames.h"

#include <QQmlEngine>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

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
    // The pixels stay owned by the frame; nothing below writes them.
    const cv::Mat sensor(frame->height, frame->width, CV_8UC3, const_cast<std::uint8_t*>(frame->bgr->data()),
                         static_cast<std::size_t>(frame->stride()));
    // Reduced first, while still in the sensor's orientation, to the
    // smallest size that covers the requested one (never enlarged): the
    // turn and the conversion below then touch only the pixels shown, and
    // the window draws the picture without scaling it again.
    cv::Mat reduced = sensor;
    if (requestedSize.isValid() && !requestedSize.isEmpty()) {
        // Upright, the frame is height × width.
        const double scale = std::max(static_cast<double>(requestedSize.width()) / frame->height,
                                      static_cast<double>(requestedSize.height()) / frame->width);
        if (scale < 1) {
            // The side that sets the scale comes out exactly as asked, the
            // other at least as asked: the preview shows it pixel for pixel.
            const cv::Size wanted(
                std::clamp(static_cast<int>(std::lround(frame->width * scale)), requestedSize.height(), frame->width),
                std::clamp(static_cast<int>(std::lround(frame->height * scale)), requestedSize.width(), frame->height));
            // Whole blocks averaged first (OpenCV's fast path for a whole
            // factor), then the rest of the way bilinearly: an area average
            // by a fraction costs several times more.
            const int factor = std::min(frame->width / wanted.width, frame->height / wanted.height);
            cv::Mat blocks = sensor;
            if (factor >= 2) {
                const cv::Size whole(frame->width / factor, frame->height / factor);
                cv::resize(sensor(cv::Rect(0, 0, whole.width * factor, whole.height * factor)), blocks, whole, 0, 0,
                           cv::INTER_AREA);
            }
            if (blocks.size() == wanted)
                reduced = blocks;
            else
                cv::resize(blocks, reduced, wanted, 0, 0, cv::INTER_LINEAR);
        }
    }
    // Sensor frames are landscape; turning them right shows them upright.
    cv::Mat upright;
    cv::rotate(reduced, upright, cv::ROTATE_90_CLOCKWISE);
    // RGB32 is B, G, R, 0xff in memory: BGRA written straight into the image.
    QImage image(upright.cols, upright.rows, QImage::Format_RGB32);
    cv::Mat shown(image.height(), image.width(), CV_8UC4, image.bits(), static_cast<std::size_t>(image.bytesPerLine()));
    cv::cvtColor(upright, shown, cv::COLOR_BGR2BGRA);
    if (size)
        *size = image.size();
    return image;
}

}  // namespace quillo::capture
