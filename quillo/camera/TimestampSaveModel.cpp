/*
 * Turns the session's time-stamp capture into a stored document and then shows the arrival object.
 * appear() starts saving() once; that waits for the session's file, then for the store, and ends
 * in either m_failed or m_saved, from which state() is derived. The session is cleared in close(),
 * not after the save, so a failed run leaves it to retake().
 */
#include "quillo/camera/TimestampSaveModel.h"

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/SaveMadeFile.h"

#include "platform/concurrency/Executor.h"

namespace quillo::camera {

TimestampSaveModel::TimestampSaveModel(CaptureSessionModel& session, std::function<void()> onComplete,
                                       DocumentReviewModel::Environment environment, QObject* parent)
    : QObject(parent), m_session(session), m_onComplete(std::move(onComplete)), m_env(std::move(environment))
{
}

TimestampSaveModel::~TimestampSaveModel() { m_tasks.cancelAll(); }

TimestampSaveModel::State TimestampSaveModel::state() const
{
    if (m_saved)
        return State::Saved;
    return m_failed ? State::Failed : State::Saving;
}

void TimestampSaveModel::appear()
{
    // Coming into view again must not file a second document.
    if (m_started)
        return;
    m_started = true;
    m_tasks.spawn(saving(), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> TimestampSaveModel::saving()
{
    const CaptureOutcome outcome = co_await m_session.finish(capture::title(m_session.mode()));
    // Any other kind of outcome, or a document without a file, counts as a failure; the first file
    // is the one stored.
    if (outcome.kind != CaptureOutcome::Kind::document || outcome.files.empty()) {
        m_failed = true;
        emit stateChanged();
        co_return;
    }
    // The failed state says enough.
    const std::string name = capture::title(m_session.mode());
    auto document = (co_await storage::saveMadeFile(m_env.store, outcome.files.front(), name)).document;
    if (!document) {
        m_failed = true;
        emit stateChanged();
        co_return;
    }
    CaptureFeedback::shared().play(Haptic::success);
    // m_saved is filled before makeArrival reads it, and the signal comes last because state and
    // arrival share stateChanged.
    m_saved = std::move(document);
    if (m_env.makeArrival)
        m_arrival = m_env.makeArrival(*m_saved, [this] { close(); }, this);
    emit stateChanged();
}

void TimestampSaveModel::retake() { emit dismissRequested(); }

void TimestampSaveModel::close()
{
    // The session is emptied before the callback runs, and no member is used after it.
    m_session.clear();
    if (m_onComplete)
        m_onComplete();
}

}  // namespace quillo::camera
