/*
 * Joins the session's frames into one long picture and saves it as a PDF document. appear() spawns
 * load(), which fetches the frames, sets the axis to free and runs stitch(); choosing another axis
 * runs stitch() again. Runs can overlap, so each takes a number and only the newest may set
 * m_result, from which the picture, the report lines and saving() all draw. saving() goes through
 * a temporary image to a stored document and hands close() to the arrival screen. The tasks run on
 * the main executor and are cancelled with the object.
 */
#include "quillo/camera/StitchEditorModel.h"

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureImageBoard.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/RunOn.h"
#include "quillo/design/QtStrings.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/SaveMadeFile.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"

#include <algorithm>

namespace quillo::camera {

using capture::StitchAxis;
using foundation::localized;
using design::toQString;

namespace {

// Given to both makePDF() and saveMadeFile(), so the two work under one name; it is not localized.
constexpr const char* kMegaScanName = "Mega Scan";

}  // namespace

// Joins are one fewer than frames, held at 0 when there are none. Five frames with three aligned
// joins read "5 frames · 3 of 4 joins aligned", without alert or warning.
StitchEditorModel::Report StitchEditorModel::report(int frameCount, int alignedJoins)
{
    const long long joins = std::max(frameCount - 1, 0);
    Report r;
    r.line = foundation::localizedFormat("%lld frames · %lld of %lld joins aligned",
                                         "%lld frames · %lld of %lld joins aligned", static_cast<long long>(frameCount),
                                         static_cast<long long>(alignedJoins), joins);
    r.alert = alignedJoins == 0;
    // A single frame has no join that could fail, so the warning needs at least two.
    if (alignedJoins == 0 && frameCount >= 2)
        r.warning = localized("No alignment found — frames were joined end to end. Try again with more overlap.",
                              "No alignment found — frames were joined end to end. Try again with more overlap.");
    return r;
}

StitchEditorModel::StitchEditorModel(CaptureSessionModel& session, std::function<void()> onComplete,
                                     DocumentReviewModel::Environment environment, QObject* parent)
    : QObject(parent), m_session(session), m_onComplete(std::move(onComplete)), m_env(std::move(environment))
{
}

StitchEditorModel::~StitchEditorModel()
{
    // The tasks use this object's members and go first; then every picture under its prefix leaves
    // the shared board.
    m_tasks.cancelAll();
    CaptureImageBoard::shared().removeAll(CaptureImageBoard::ownerPrefix("stitch", this));
}

QString StitchEditorModel::axisName() const { return toQString(capture::rawValue(m_axis)); }

QString StitchEditorModel::progressText() const
{
    // Saving is asked first, so its text wins should both flags be set.
    if (m_isSaving)
        return toQString(localized("camera.modeEditors.savingEllipsis", "Saving…"));
    if (m_isWorking)
        return toQString(localized("camera.modeEditors.stitchingEllipsis", "Stitching…"));
    return {};
}

QString StitchEditorModel::resultImage() const
{
    if (!m_result)
        return {};
    // Must build the same key that stitch() posts: prefix, "result/" and the current revision.
    return toQString(CaptureImageBoard::ownerPrefix("stitch", this) + "result/" + std::to_string(m_resultRevision));
}

double StitchEditorModel::resultAspect() const
{
    // 1 stands in when there is no result, and keeps a zero height out of the division.
    if (!m_result || m_result->pixelSize.height <= 0)
        return 1;
    return m_result->pixelSize.width / m_result->pixelSize.height;
}

QString StitchEditorModel::reportLine() const
{
    return m_result ? toQString(report(m_result->frameCount, m_result->alignedJoins).line) : QString();
}

bool StitchEditorModel::reportIsAlert() const
{
    return m_result && report(m_result->frameCount, m_result->alignedJoins).alert;
}

QString StitchEditorModel::warningLine() const
{
    if (!m_result)
        return {};
    return toQString(report(m_result->frameCount, m_result->alignedJoins).warning.value_or(""));
}

void StitchEditorModel::setWorking(bool working)
{
    // Both flags share busyChanged, sent only on a real change: chooseAxis() can set the flag
    // early and stitch() set it again with one signal.
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    emit busyChanged();
}

void StitchEditorModel::setSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    emit busyChanged();
}

void StitchEditorModel::appear() { m_tasks.spawn(load(), &concurrency::MainExecutor::shared()); }

concurrency::Task<void> StitchEditorModel::load()
{
    std::vector<Bytes> frames;
    try {
        frames = co_await m_session.preparedFrames();
    } catch (const std::exception&) {
        frames.clear();  // nothing to stitch; Back still works
    }
    m_frames = std::move(frames);
    if (m_axis != StitchAxis::free) {
        m_axis = StitchAxis::free;  // an axis tapped while loading does not last
        emit axisChanged();
    }
    // The flag is cleared here because stitch() returns at once without frames and would leave it
    // as it is.
    if (m_frames.empty()) {
        setWorking(false);
        co_return;
    }
    co_await stitch();
}

concurrency::Task<void> StitchEditorModel::stitch()
{
    if (m_frames.empty())
        co_return;
    // Taken before the await to tell overlapping runs apart. If run 2 starts while run 1 is
    // working, run 1 finds m_latestRun at 2, drops its picture and leaves the busy flag set until
    // run 2 ends.
    const int run = ++m_latestRun;
    setWorking(true);
    std::optional<capture::StitchResult> stitched;
    try {
        stitched = co_await m_session.services().stitcher.stitch(m_frames, m_axis);
    } catch (const std::exception&) {
        stitched.reset();  // the picture and its report go; no message
    }
    ++m_finishedRuns;
    // An older run ending after a newer one began keeps nothing.
    if (run == m_latestRun) {
        const std::string prefix = CaptureImageBoard::ownerPrefix("stitch", this) + "result/";
        // Clears only the "result/" keys. After a failed run nothing is posted in their place and
        // resultImage() is empty.
        CaptureImageBoard::shared().removeAll(prefix);
        m_result = std::move(stitched);
        if (m_result)
            CaptureImageBoard::shared().post(prefix + std::to_string(++m_resultRevision),
                                             std::make_shared<const Bytes>(m_result->imageData));
        // The getters read m_result, so it is set before this signal; the busy flag falls
        // afterwards, when the new result is already in place.
        emit resultChanged();
        setWorking(false);
    }
    // Sent for outdated runs too, as m_finishedRuns counts them all.
    emit runEnded();
}

void StitchEditorModel::chooseAxis(const QString& axis)
{
    // A name that is no axis is ignored, without feedback or a new run.
    if (auto a = capture::stitchAxisFromRawValue(axis.toStdString()))
        chooseAxis(*a);
}

void StitchEditorModel::chooseAxis(StitchAxis axis)
{
    // Compared before m_axis is overwritten. A tap on the current axis still gives the haptic but
    // does not stitch the same picture again.
    const bool changed = axis != m_axis;
    m_axis = axis;
    CaptureFeedback::shared().play(Haptic::selection);
    if (!changed)
        return;
    emit axisChanged();
    // Without frames the flag stays down, since stitch() would return early and never clear it.
    if (!m_frames.empty())
        setWorking(true);  // at once: Save must not take the old direction's picture meanwhile
    m_tasks.spawn(stitch(), &concurrency::MainExecutor::shared());
}

void StitchEditorModel::save()
{
    if (!canSave())
        return;
    m_tasks.spawn(saving(), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> StitchEditorModel::saving()
{
    // Checked again because this runs as a task of its own, after save() has made its check.
    if (!m_result)
        co_return;
    setSaving(true);
    const auto& services = m_session.services();
    std::filesystem::path image;
    try {
        image = services.files.temporaryURL("megascan", "jpg");
    } catch (const std::exception&) {
        // Each way out from here on must clear the flag, or the screen would stay at "Saving…".
        setSaving(false);
        co_return;
    }
    // A copy, because a stitch ending during the awaits may replace m_result. The closure below
    // refers to this copy and to `image`, which live in this frame until the write is over.
    const Bytes data = m_result->imageData;
    try {
        co_await runOn(concurrency::ThreadPool::shared(), [&] {
            services.writeImage(image, data);
            return 0;
        });
    } catch (const std::exception&) {
        // The PDF then finds no image and says nothing either.
    }
    std::vector<std::filesystem::path> images(1, image);
    // Each page its image's size, no margin, quality 0.85. Every failure
    // only ends the saving; Save can run again.
    auto making = services.engine.makePDF(std::move(images), pdf::ImageToPDFConfig{}, std::string(kMegaScanName));
    // The making is not awaited here but handed on, so one await covers making and storing; a
    // missing document is the failure checked below.
    auto document =
        (co_await storage::saveMadeFile(m_env.store, std::move(making), std::string(kMegaScanName))).document;
    if (!document) {
        setSaving(false);
        co_return;
    }
    CaptureFeedback::shared().play(Haptic::success);
    // Set before the arrival is made from it and before savedChanged tells the views to read it.
    m_savedDocument = std::move(document);
    // The closure holds a bare `this`, so it must not be called once this object is gone.
    if (m_env.makeArrival)
        m_arrival = m_env.makeArrival(*m_savedDocument, [this] { close(); }, this);
    emit savedChanged();
    // Last, so that whoever reacts to the end of saving already finds the document and its
    // arrival.
    setSaving(false);
}

// Only asks to be dismissed; unlike close(), it leaves the session's contents alone.
void StitchEditorModel::back() { emit dismissRequested(); }

void StitchEditorModel::close()
{
    // Cleared before the callback, so that m_onComplete finds the session already emptied.
    m_session.clear();
    if (m_onComplete)
        m_onComplete();
}

}  // namespace quillo::camera
