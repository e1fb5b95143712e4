/*
 * Picks the screen that finishes a capture from the session's mode, and builds the model behind
 * it. follow() runs once from the constructor and then on mode changes; it keeps the document
 * review once made, but builds a result editor anew whenever its destination comes back. start()
 * spawns prepare(), which asks the session for its frames, stores them and, for a text capture,
 * builds the text editor from them. stage() is worked out from the preparing flag, the destination
 * and the frames, so prepare() stores its results before its last stageChanged.
 */
#include "quillo/camera/CaptureReviewRouter.h"

#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/IDPhotoEditorModel.h"
#include "quillo/camera/StitchEditorModel.h"
#include "quillo/camera/TextResultModel.h"
#include "quillo/camera/TimestampSaveModel.h"

#include "platform/concurrency/Executor.h"

namespace quillo::camera {

using capture::CaptureMode;

namespace {

using Destination = CaptureReviewRouter::Destination;

Destination destinationOf(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::idPhoto: return Destination::IDPhotoEditor;
    case CaptureMode::timestamp: return Destination::TimestampSaver;
    case CaptureMode::megaScan: return Destination::StitchEditor;
    case CaptureMode::extractText: return Destination::TextResult;
    // Both live modes share one destination, so a switch between them ends early in follow() and
    // keeps the frames already prepared.
    case CaptureMode::qrCode:
    case CaptureMode::translate: return Destination::Preparation;
    default: return Destination::Review;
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
    // m_destination is still empty here, so this first call never takes the early return, even
    // when the mode maps to Review.
    follow();
}

CaptureReviewRouter::~CaptureReviewRouter()
{
    // The editor is a child of the router: without the explicit delete it would live on until the
    // QObject base destructor, after the router's members are gone.
    m_preparation.cancel();
    m_tasks.cancelAll();
    delete m_editor.data();  // its tasks end before the router's
}

CaptureReviewRouter::Stage CaptureReviewRouter::stage() const
{
    // Preparing wins over frames left from an earlier run, so a restart does not show as ready.
    if (m_isPreparing)
        return Stage::Preparing;
    // The text result reads what there is, nothing included.
    if (m_destination == Destination::TextResult)
        return Stage::Ready;
    return m_frames.empty() ? Stage::Empty : Stage::Ready;
}

QObject* CaptureReviewRouter::reviewObject() const { return m_review.data(); }
QObject* CaptureReviewRouter::sessionObject() const { return &m_session; }

void CaptureReviewRouter::follow()
{
    const Destination next = destinationOf(m_session.mode());
    if (next == m_destination)
        return;
    m_destination = next;
    // The document review, for the document modes and behind a ready preparation.
    if ((next == Destination::Review || next == Destination::Preparation) && !m_review) {
        m_review = new DocumentReviewModel(m_session, DocumentReviewModel::PageSource::camera, m_onComplete, m_env, this);
        connect(m_review, &DocumentReviewModel::dismissRequested, this, &CaptureReviewRouter::dismissRequested);
    }
    // The preparation stage and the text result both wait for frames, so a change between these
    // two lets a running preparation go on.
    if (next != Destination::Preparation && next != Destination::TextResult)
        m_preparation.cancel();
    // Each result editor starts afresh when its mode comes back.
    if (next == Destination::IDPhotoEditor)
        setEditor(new IDPhotoEditorModel(m_session, m_onComplete, m_env, this));
    else if (next == Destination::TimestampSaver)
        setEditor(new TimestampSaveModel(m_session, m_onComplete, m_env, this));
    else if (next == Destination::StitchEditor)
        setEditor(new StitchEditorModel(m_session, m_onComplete, m_env, this));
    else
        setEditor(nullptr);  // the text result comes when its pages are prepared
    emit destinationChanged();
}

void CaptureReviewRouter::setEditor(QObject* editor)
{
    if (m_editor == editor)
        return;
    if (m_editor)
        m_editor->deleteLater();  // its view may still be on screen in this turn
    m_editor = editor;
    // Editors arrive here as plain QObjects, so the signal is looked up by name and connected
    // through the string-based macros; an editor without it stays unconnected.
    if (editor && editor->metaObject()->indexOfSignal("dismissRequested()") >= 0)
        connect(editor, SIGNAL(dismissRequested()), this, SIGNAL(dismissRequested()));
    emit editorChanged();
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
    // Tested after the await, since the mode may have changed while the frames were being
    // prepared.
    if (m_destination == Destination::TextResult) {
        const auto& services = m_session.services();
        // The callback copies m_onComplete and holds the session weakly, so it needs nothing of
        // the router. The session is cleared first, then completion is reported.
        setEditor(new TextResultModel(m_frames,
                                      [session = QPointer<CaptureSessionModel>(&m_session), done = m_onComplete] {
                                          if (session)
                                              session->clear();
                                          if (done)
                                              done();
                                      },
                                      {services.engine, services.files, services.writeImage, m_env.showInFolder},
                                      this));
    }
    // Set directly, because setPreparing(false) stays silent when the flag is already false, while
    // the frames have been replaced in any case.
    m_isPreparing = false;
    emit stageChanged();
}

void CaptureReviewRouter::retake() { emit dismissRequested(); }

}  // namespace quillo::camera
