/*
 * Gives QML the figures drawn over the camera picture. The frame guide follows the session's mode
 * and card template and whether a card outline is held, so a change in any of these signals
 * frameGuideChanged. The outline follows the camera's detected quad in the ID-card mode only, and
 * a delayed task in m_tasks clears it after the card is lost. The remaining methods compute their
 * figures for the size passed in and store nothing.
 */
#include "quillo/camera/CameraViewfinder.h"

#include "quillo/camera/CameraChrome.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/ScreenCamera.h"

#include <QPointF>
#include <QString>

#include <chrono>

namespace quillo::camera {

using capture::CaptureMode;
using namespace std::chrono_literals;

namespace {

QVariantMap pointMap(const Point& p) { return {{QStringLiteral("x"), p.x}, {QStringLiteral("y"), p.y}}; }
QRectF rectOf(const Rect& r) { return {r.x, r.y, r.width, r.height}; }
QRectF rectOf(const GuideRect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

CameraViewfinder::CameraViewfinder(ScreenCamera& camera, CaptureSessionModel& session, concurrency::Clock& clock,
                                   QObject* parent)
    : QObject(parent), m_camera(camera), m_session(session), m_clock(clock),
      m_wasIDCard(session.mode() == CaptureMode::idCard)
{
    connect(&m_camera, &ScreenCamera::detectedQuadChanged, this, &CameraViewfinder::onDetectedQuad);
    connect(&m_session, &CaptureSessionModel::modeChanged, this, &CameraViewfinder::onModeChanged);
    // Forwarded as it is, since the guide is computed on each read and there is nothing to update
    // first.
    connect(&m_session, &CaptureSessionModel::cardTemplateChanged, this, &CameraViewfinder::frameGuideChanged);
}

CameraViewfinder::~CameraViewfinder() { m_tasks.cancelAll(); }

void CameraViewfinder::setReveal(double reveal)
{
    if (m_reveal == reveal)
        return;
    m_reveal = reveal;
    emit revealChanged();
}

void CameraViewfinder::setCardQuad(std::optional<capture::DetectedQuad> quad)
{
    if (m_cardQuad == quad)
        return;
    const bool hadQuad = m_cardQuad.has_value();
    m_cardQuad = quad;
    emit cardQuadChanged();
    // The guide depends on whether an outline exists, not on its corners: a card that moves
    // signals only cardQuadChanged, one that appears or goes signals both.
    if (hadQuad != m_cardQuad.has_value())
        emit frameGuideChanged();
}

QVariantList CameraViewfinder::cardQuadQt() const
{
    QVariantList corners;
    if (m_cardQuad)
        for (const auto& p : m_cardQuad->corners())
            corners.append(QPointF(p.x, p.y));
    return corners;
}

void CameraViewfinder::onModeChanged()
{
    // Sent before the early return, because the guide may differ between two modes that are both
    // not the ID-card mode.
    emit frameGuideChanged();
    const bool isIDCard = m_session.mode() == CaptureMode::idCard;
    if (isIDCard == m_wasIDCard)
        return;
    m_wasIDCard = isIDCard;
    // Leaving the ID-card mode drops the outline at once, without the delay. The pending clearing
    // goes first, so it can't fire later on an outline found after a return to the mode.
    if (!isIDCard) {
        m_cardQuadClear.cancel();
        m_hasCardQuadClear = false;
        setCardQuad(std::nullopt);
    }
}

void CameraViewfinder::onDetectedQuad()
{
    if (m_session.mode() != CaptureMode::idCard)
        return;
    const auto quad = m_camera.detectedQuad();
    if (quad) {
        m_cardQuadClear.cancel();
        // A cancelled task doesn't reach its own last line, so whoever cancels it must lower the
        // flag, or later losses would never start a clearing.
        m_hasCardQuadClear = false;
        setCardQuad(quad);
        return;
    }
    // Further empty detections don't restart the wait: a card lost at 0 ms and reported missing
    // again at 200 ms is still cleared at about 450 ms.
    if (!m_cardQuad || m_hasCardQuadClear)
        return;
    // A lost card stays outlined a moment; finding it again cancels the clearing.
    m_hasCardQuadClear = true;
    m_cardQuadClear = m_tasks.spawn([](CameraViewfinder* self) -> concurrency::Task<void> {
        co_await self->m_clock.sleep(450ms);  // a cancelled sleep ends the task quietly
        self->setCardQuad(std::nullopt);
        self->m_hasCardQuadClear = false;
    }(this));
}

ViewfinderLayout CameraViewfinder::layout(double width, double height) const
{
    return viewfinderLayout({m_session.mode(), m_session.cardTemplate(), m_cardQuad.has_value(), m_reveal}, width,
                            height);
}

QVariantMap CameraViewfinder::frameGuideQt() const
{
    // The size affects only the rectangles, not the choice of guide, so zero will do here.
    const ViewfinderLayout drawn = layout(0, 0);
    if (!drawn.guide)
        return {};
    return {{QStringLiteral("aspect"), drawn.guide->aspect},
            {QStringLiteral("widthFraction"), drawn.guide->widthFraction},
            {QStringLiteral("showsFold"), drawn.guide->showsFold},
            {QStringLiteral("followsDetection"), drawn.guideFollowsDetection}};
}

QVariantMap CameraViewfinder::layoutFor(double width, double height) const
{
    const auto stage = stageLayout(width, height);
    return {{QStringLiteral("compact"), stage.compact},
            {QStringLiteral("viewfinderHeight"), stage.viewfinderHeight},
            {QStringLiteral("modeStripHeight"), stage.modeStripHeight},
            {QStringLiteral("shutterRowHeight"), stage.shutterRowHeight}};
}

QRectF CameraViewfinder::guideRect(double width, double height) const
{
    const auto rect = layout(width, height).guideRect;
    return rect ? rectOf(*rect) : QRectF();
}

QRectF CameraViewfinder::reticleRect(double width, double height) const
{
    return rectOf(layout(width, height).reticle);
}

QRectF CameraViewfinder::zoomCapsuleFrame(double width, double height, double capsuleWidth, double capsuleHeight,
                                          double bottomInset, const QRectF& stamp) const
{
    std::optional<Rect> box;
    // A stamp with no positive width or height counts as no stamp.
    if (!stamp.isEmpty())
        box = Rect{stamp.x(), stamp.y(), stamp.width(), stamp.height()};
    // The namespace is spelled out because the method of the same name hides the free function.
    return rectOf(camera::zoomCapsuleFrame(width, height, {capsuleWidth, capsuleHeight}, bottomInset, box));
}

double CameraViewfinder::revealDiameter(double width, double height, double reveal) const
{
    // Uses the reveal passed in, not m_reveal.
    return camera::revealDiameter(width, height, reveal);
}

QVariantMap CameraViewfinder::silhouette(double width, double height) const
{
    const auto g = portraitSilhouette(kViewfinderIDPhoto, kViewfinderReferenceHeightMM, width, height);
    QVariantList left, right;
    for (const auto& p : g.leftShoulder)
        left.append(pointMap(p));
    for (const auto& p : g.rightShoulder)
        right.append(pointMap(p));
    return {{QStringLiteral("head"), rectOf(g.head)},
            {QStringLiteral("leftShoulder"), left},
            {QStringLiteral("rightShoulder"), right}};
}

QVariantMap CameraViewfinder::bookGuide(double width, double height) const
{
    // A snapshot of the session's split settings; after they change, the guide has to be asked for
    // again.
    const auto g = bookSpread(m_session.bookSplitHorizontal(), m_session.bookRightToLeft(), width, height);
    QVariantList brackets;
    for (const auto& bracket : g.brackets) {
        QVariantList points;
        for (const auto& p : bracket)
            points.append(pointMap(p));
        // Wrapped in a QVariant, because appending the bare list would add its points one by one
        // and lose the grouping by bracket.
        brackets.append(QVariant(points));
    }
    return {{QStringLiteral("brackets"), brackets},
            {QStringLiteral("splitFrom"), pointMap(g.splitFrom)},
            {QStringLiteral("splitTo"), pointMap(g.splitTo)},
            {QStringLiteral("firstAt"), pointMap(g.firstLetterAt)},
            {QStringLiteral("secondAt"), pointMap(g.secondLetterAt)},
            {QStringLiteral("first"), QString::fromStdString(g.firstLetter)},
            {QStringLiteral("second"), QString::fromStdString(g.secondLetter)}};
}

}  // namespace quillo::camera
