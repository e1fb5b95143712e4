#pragma once

#include "quillo/camera/CameraStage.h"
#include "quillo/capture/DetectedQuad.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QRectF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace quillo::camera {

class CaptureSessionModel;
class ScreenCamera;

// The camera screen's viewfinder: the stage's division, what is drawn over
// the picture (frame guide, code reticle, ID-photo silhouette, book guide,
// the outlined card) and the opening reveal, laid out by the plain functions
// of CameraStage and CameraChrome. A card the detector loses stays outlined
// a moment; finding it again keeps it. Main thread only.
class CameraViewfinder final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the camera screen's model")
    Q_PROPERTY(double reveal READ reveal NOTIFY revealChanged)
    Q_PROPERTY(QVariantList cardQuad READ cardQuadQt NOTIFY cardQuadChanged)
    Q_PROPERTY(QVariantMap frameGuide READ frameGuideQt NOTIFY frameGuideChanged)

public:
    CameraViewfinder(ScreenCamera& camera, CaptureSessionModel& session, concurrency::Clock& clock,
                     QObject* parent = nullptr);
    ~CameraViewfinder() override;

    double reveal() const { return m_reveal; }
    void setReveal(double reveal);
    const std::optional<capture::DetectedQuad>& cardQuad() const { return m_cardQuad; }
    QVariantList cardQuadQt() const;
    // The layout in a w × h viewfinder for the session's mode and card now.
    ViewfinderLayout layout(double width, double height) const;
    // aspect, widthFraction, showsFold, followsDetection; empty without a guide.
    QVariantMap frameGuideQt() const;

    // The stage's layout in a w × h area: compact, viewfinderHeight,
    // modeStripHeight, shutterRowHeight.
    Q_INVOKABLE QVariantMap layoutFor(double width, double height) const;
    // The frame guide of frameGuide in a w × h viewfinder (empty without one).
    Q_INVOKABLE QRectF guideRect(double width, double height) const;
    Q_INVOKABLE QRectF reticleRect(double width, double height) const;
    // The zoom capsule's place in the viewfinder, clear of the live stamp's
    // resting box (an empty box: no stamp).
    Q_INVOKABLE QRectF zoomCapsuleFrame(double width, double height, double capsuleWidth, double capsuleHeight,
                                        double bottomInset, const QRectF& stamp) const;
    Q_INVOKABLE double revealDiameter(double width, double height, double reveal) const;
    Q_INVOKABLE QVariantMap silhouette(double width, double height) const;
    Q_INVOKABLE QVariantMap bookGuide(double width, double height) const;

signals:
    void revealChanged();
    void cardQuadChanged();
    void frameGuideChanged();

private:
    void setCardQuad(std::optional<capture::DetectedQuad> quad);
    void onDetectedQuad();
    void onModeChanged();

    ScreenCamera& m_camera;
    CaptureSessionModel& m_session;
    concurrency::Clock& m_clock;
    double m_reveal = 0;
    std::optional<capture::DetectedQuad> m_cardQuad;
    bool m_wasIDCard = false;
    concurrency::TaskHandle m_cardQuadClear;
    bool m_hasCardQuadClear = false;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
