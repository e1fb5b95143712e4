#include "quillo/camera/CaptureReviewRouter.h"

#include "quillo/camera/CaptureSessionModel.h"

#include "platform/concurrency/Executor.h"

namespace quillo::camera {

using capture::CaptureMode;

namespace {

QString destinationOf(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::idPhoto: return QStringLiteral("idPhotoEditor");
    case CaptureMode::timestamp: return QStringLiteral("timestampSaver");
    case CaptureMode::megaScan: return QStringLiteral("stitchEditor");
    case CaptureMode::qrCode:
    case CaptureMode::translate: return QStringLiteral("preparation");
    default: return QStringLiteral("review");
    }
}

}  // namespace

CaptureReviewRouter::CaptureReviewRouter(CaptureSessionModel& session, std::function<void()> onComplete,
                                         DocumentReviewModel::Environment environment, std::vector<Bytes> frames,
                                         bool isPreparing, QObject* parent)
    : QObject(parent), m_session(session), m_onComplete(std::move(onComplete)), m_env(std::move(environment)),
      m_frames(std::move(frames)), m_isPreparing(isPreparing)
{
    connect(&m_session, &CaptureSessionModel::modeChanged, this, &CaptureReviewRouter::follow);
    follow();
}

CaptureReviewRouter::~CaptureReviewRouter()
{
    m_preparation.cancel();
    m_tasks.cancelAll();
}

QString CaptureReviewRouter::destination() const { return m_destination; }

QString CaptureReviewRouter::stage() const
{
    if (m_isPreparing)
        return QStringLiteral("preparing");
    return m_frames.empty() ? QStringLiteral("empty") : QStringLiteral("ready");
}

QObject* CaptureReviewRouter::reviewObject() const { return m_review.data(); }
QObject* CaptureReviewRouter::sessionObject() const { return &m_session; }

void CaptureReviewRouter::follow()
{
    const QString next = destinationOf(m_session.mode());
    if (next == m_destination)
        return;
    m_destination = next;
    // The document review, for the document modes and behind a ready preparation.
    if ((next == QLatin1String("review") || next == QLatin1String("preparation")) && !m_review) {
        m_review = new DocumentReviewModel(m_session, DocumentReviewModel::PageSource::camera, m_onComplete, m_env, this);
        connect(m_review, &DocumentReviewModel::dismissRequested, this, &CaptureReviewRouter::dismissRequested);
    }
    if (next != QLatin1String("preparation"))
        m_preparation.cancel();
    emit destinationChanged();
}

void CaptureReviewRouter::setPreparing(bool preparing)
{
    if (m_isPreparing == preparing)
        return;
    m_isPreparing = preparing;
    emit stageChanged();
}

void CaptureReviewRouter::start()
{
    m_preparation.cancel();
    m_preparation = m_tasks.spawn(prepare(), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> CaptureReviewRouter::prepare()
{
    setPreparing(true);
    std::vector<Bytes> frames;
    try {
        frames = co_await m_session.preparedFrames();
    } catch (const std::exception&) {
        frames.clear();  // looks the same as an empty capture
    }
    m_frames = std::move(frames);
    m_isPreparing = false;
    emit stageChanged();
}

void CaptureReviewRouter::retake() { emit dismissRequested(); }

}  // namespace quillo::camera
