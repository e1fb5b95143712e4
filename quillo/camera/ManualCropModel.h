#pragma once

#include "quillo/camera/SessionImages.h"
#include "quillo/capture/DetectedQuad.h"

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace quillo::capture {
class DocumentDetector;
}

namespace quillo::camera {

// The crop screen: four corners over one photo, dragged by their dots or by
// the edges between them, found again by the detector ("Auto"), reset ("All"),
// the photo turned a quarter (off the main thread; the outline resets), and
// the page cut out along the outline as the user left it ("Done"). Corners
// are fractions of the upright photo as shown (0 … 1, y down), in the order
// top left, top right, bottom right, bottom left; they are never reordered or
// checked for a crossed outline: the cut decides, and a failed cut is shown,
// not handed back. Main thread only.
class ManualCropModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its presenter")
    Q_PROPERTY(QVariantList corners READ cornerList NOTIFY cornersChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasActivePoint READ hasActivePoint NOTIFY activePointChanged)
    Q_PROPERTY(QPointF activePoint READ activePointValue NOTIFY activePointChanged)
    Q_PROPERTY(int quarterTurns READ quarterTurns NOTIFY photoChanged)
    // The image provider path of the photo as it stands, and its upright size.
    Q_PROPERTY(QString image READ image NOTIFY photoChanged)
    Q_PROPERTY(QSizeF imageSize READ imageSize NOTIFY photoChanged)

public:
    using Corners = std::array<capture::QuadPoint, 4>;
    using OnDone = std::function<void(std::optional<Bytes>)>;

    static constexpr Corners kDefaultCorners{{{0.04, 0.04}, {0.96, 0.04}, {0.96, 0.96}, {0.04, 0.96}}};

    ManualCropModel(Bytes imageData, std::optional<capture::DetectedQuad> initialQuad,
                    std::optional<double> expectedAspect, OnDone onDone, capture::DocumentDetector& detector,
                    QObject* parent = nullptr);
    ~ManualCropModel() override;

    // Empty until prepareCorners() has set them.
    const std::vector<capture::QuadPoint>& corners() const { return m_corners; }
    QVariantList cornerList() const;
    bool isWorking() const { return m_isWorking; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const;
    bool hasActivePoint() const { return m_activePoint.has_value(); }
    QPointF activePointValue() const;
    int quarterTurns() const { return m_quarterTurns; }
    // The photo as it stands: turned when the user turned it.
    const Bytes& currentPhoto() const;
    QString image() const;
    QSizeF imageSize() const;

    // The photo's aspect fit inside a canvas; the canvas itself when the photo
    // does not decode.
    Q_INVOKABLE QSizeF fittedSize(QSizeF canvas) const;

    void setCorners(const std::optional<capture::DetectedQuad>& quad);
    concurrency::Task<void> prepareCorners();
    concurrency::Task<void> autoDetect();
    concurrency::Task<void> rotate(int delta);
    concurrency::Task<void> apply();

    // The view's gestures; `location` in points from the photo's top left,
    // `size` the photo's fitted size.
    Q_INVOKABLE void dragCorner(int index, QPointF location, QSizeF size);
    Q_INVOKABLE void dragEdge(int index, QPointF location, QSizeF size);
    Q_INVOKABLE void endDrag();

    Q_INVOKABLE void start();
    Q_INVOKABLE void autoDetectLater();
    Q_INVOKABLE void rotateLater(int delta);
    Q_INVOKABLE void resetCorners();
    Q_INVOKABLE void applyLater();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void dismissError();

signals:
    void cornersChanged();
    void isWorkingChanged();
    void errorMessageChanged();
    void activePointChanged();
    void photoChanged();

private:
    void setCornerList(std::vector<capture::QuadPoint> corners);
    void setWorking(bool working);
    void setError(std::optional<std::string> message);
    void setActivePoint(std::optional<QPointF> point);
    void postPhoto();

    Bytes m_imageData;
    std::optional<capture::DetectedQuad> m_initialQuad;
    std::optional<double> m_expectedAspect;
    OnDone m_onDone;
    capture::DocumentDetector& m_detector;
    std::vector<capture::QuadPoint> m_corners;
    bool m_isWorking = false;
    std::optional<std::string> m_errorMessage;
    std::optional<QPointF> m_activePoint;
    int m_quarterTurns = 0;
    std::optional<Bytes> m_workingData;
    int m_photoRevision = 0;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
