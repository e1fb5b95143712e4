#pragma once

#include <QQuickImageProvider>

#include <memory>

class QQmlEngine;

namespace quillo::capture {

class CameraController;
class PreviewFrames;

// Serves the camera's latest frame, turned upright, as "image://quillocamera/<n>".
// The preview asks again whenever the controller's previewFrame counts up.
// Given a requested size, the frame comes at the smallest size that covers
// it (its proportions kept, never enlarged), so that the preview draws the
// frame as it comes instead of scaling the whole sensor picture each time.
class CameraFrameProvider final : public QQuickImageProvider {
public:
    explicit CameraFrameProvider(std::shared_ptr<PreviewFrames> frames);

    static void install(QQmlEngine& engine, CameraController& controller);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    std::shared_ptr<PreviewFrames> m_frames;
};

}  // namespace quillo::capture
