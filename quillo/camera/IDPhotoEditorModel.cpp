/*
 * Lets the user cut one captured frame into an ID photo and saves it as a printable PDF. The first
 * appear() loads the frame from the session, and after that a change of size, background, beauty
 * or adjustment cancels the running render and starts another. A finished render replaces the
 * result, puts its picture on the shared image board and sets the warning that the status texts
 * read. Saving turns the last result, not the current choices, into a print pack, stores it as a
 * document and builds the arrival screen if the environment can make one. Long work runs as tasks
 * on the main executor, so members can change at each co_await.
 */
#include "quillo/camera/IDPhotoEditorModel.h"

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureImageBoard.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/IDPhotoSizesModel.h"
#include "quillo/capture/CardTemplate.h"
#include "quillo/capture/PortraitStudio.h"
#include "quillo/design/ErrorText.h"
#include "quillo/design/QtStrings.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/SaveMadeFile.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/imaging/Image.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillo::camera {

using capture::IDPhotoBackground;
using capture::IDPhotoSpec;
using foundation::localized;
using design::toQString;

namespace {

constexpr double kPrintDPI = 600;
// Names both the print pack and the document stored from it.
constexpr const char* kIDPhotoName = "ID Photo";

// The size in force until the user picks one. If its name is not among the popular sizes,
// specChoices lists it ahead of them.
IDPhotoSpec defaultSpec()
{
    return {"35 × 45 mm", {35, 45}, 0.7, IDPhotoSpec::Family::common};
}

// Channels are clamped to 0–1 before scaling, so each gives exactly two hex digits and the text
// fills the 8 bytes with its ending null. For example, 0.5 gives 127.5, which rounds to 128 and
// prints as 80.
QString hexColour(const capture::RGB& c)
{
    auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(c.red), channel(c.green), channel(c.blue));
    return QString::fromLatin1(text);
}

}  // namespace

// Nothing is loaded or rendered here; that waits for appear().
IDPhotoEditorModel::IDPhotoEditorModel(CaptureSessionModel& session, std::function<void()> onComplete,
                                       DocumentReviewModel::Environment environment, QObject* parent)
    : QObject(parent), m_session(session), m_onComplete(std::move(onComplete)), m_env(std::move(environment)),
      m_spec(defaultSpec())
{
}

// Stops the tasks, which use this model, and then takes its pictures off the shared board, which
// would otherwise keep them. The prefix covers both the frame and the results.
IDPhotoEditorModel::~IDPhotoEditorModel()
{
    m_renderTask.cancel();
    m_tasks.cancelAll();
    CaptureImageBoard::shared().removeAll(CaptureImageBoard::ownerPrefix("idphoto", this));
}

// A size picked from the full list may not be a popular one; it is then put first, so the selected
// size is always among the chips. Sizes are matched by name alone.
std::vector<IDPhotoSpec> IDPhotoEditorModel::specChoices(const IDPhotoSpec& spec)
{
    const auto quick = IDPhotoSpec::popular();
    std::vector<IDPhotoSpec> choices;
    if (std::none_of(quick.begin(), quick.end(), [&](const IDPhotoSpec& s) { return s.name == spec.name; }))
        choices.push_back(spec);
    choices.insert(choices.end(), quick.begin(), quick.end());
    return choices;
}

// Judges a render that succeeded; failures bring their own text. A background that was not
// replaced counts only when a replacement was asked for. With both problems the texts are joined
// by " · ", and with none the result is nullopt, which clears an earlier warning.
std::optional<std::string> IDPhotoEditorModel::renderWarning(bool faceDetected, bool backgroundReplaced,
                                                             IDPhotoBackground background)
{
    std::vector<std::string> entries;
    if (!faceDetected)
        entries.push_back(localized("camera.modeEditors.noFaceFound", "No face found — centred instead"));
    if (background != IDPhotoBackground::keepOriginal && !backgroundReplaced)
        entries.push_back(localized("camera.modeEditors.backgroundNotReplaced", "Background could not be replaced"));
    if (entries.empty())
        return std::nullopt;
    std::string joined;
    for (std::size_t i = 0; i < entries.size(); ++i)
        joined += (i ? " · " : "") + entries[i];
    return joined;
}

// Rounds to whole percent: 1.25 gives "125%", and 0.05 with a sign gives "+5%". With a sign, zero
// prints as "+0%".
std::string IDPhotoEditorModel::percentText(double value, bool withSign)
{
    char text[32];
    if (withSign)
        std::snprintf(text, sizeof text, "%+.0f%%", value * 100);
    else
        std::snprintf(text, sizeof text, "%.0f%%", value * 100);
    return text;
}

// --- the choices ---

void IDPhotoEditorModel::setSpec(IDPhotoSpec spec)
{
    // Picking the size already in force must not cancel and repeat a render; the other setters
    // guard in the same way.
    if (m_spec == spec)
        return;
    m_spec = std::move(spec);
    emit specChanged();
    emit busyChanged();  // the progress card names the size
    scheduleRender(false);
}

QString IDPhotoEditorModel::specName() const { return toQString(m_spec.name); }
QString IDPhotoEditorModel::sizeLabel() const { return toQString(m_spec.sizeLabel()); }

QVariantList IDPhotoEditorModel::chips() const
{
    QVariantList list;
    for (const IDPhotoSpec& spec : specChoices(m_spec))
        list.append(QVariantMap{{"name", toQString(spec.name)},
                                {"displayName", toQString(spec.displayName())},
                                {"sizeLabel", toQString(spec.sizeLabel())},
                                {"selected", spec.name == m_spec.name}});
    return list;
}

// Searches the same list the chips are built from, so a name that is not on a chip changes
// nothing.
void IDPhotoEditorModel::chooseSpec(const QString& name)
{
    const std::string wanted = name.toStdString();
    for (const IDPhotoSpec& spec : specChoices(m_spec))
        if (spec.name == wanted)
            return setSpec(spec);
}

void IDPhotoEditorModel::setBackground(IDPhotoBackground background)
{
    if (m_background == background)
        return;
    m_background = background;
    emit backgroundChanged();
    scheduleRender(true);
}

QString IDPhotoEditorModel::backgroundName() const { return toQString(capture::rawValue(m_background)); }

// A name that is no known background is ignored and the current one stays.
void IDPhotoEditorModel::setBackgroundName(const QString& name)
{
    if (auto background = capture::idPhotoBackgroundFromRawValue(name.toStdString()))
        setBackground(*background);
}

QVariantList IDPhotoEditorModel::swatches() const
{
    QVariantList list;
    for (IDPhotoBackground background : capture::kAllIDPhotoBackgrounds) {
        const auto colour = capture::rgb(background);
        list.append(QVariantMap{{"background", toQString(capture::rawValue(background))},
                                {"label", toQString(capture::title(background))},
                                {"colour", colour ? hexColour(*colour) : QString()},
                                {"selected", background == m_background}});
    }
    return list;
}

void IDPhotoEditorModel::setBeauty(bool beauty)
{
    if (m_beauty == beauty)
        return;
    m_beauty = beauty;
    emit beautyChanged();
    scheduleRender(true);
}

void IDPhotoEditorModel::setAdjustment(capture::IDPhotoAdjustment adjustment)
{
    if (m_adjustment == adjustment)
        return;
    m_adjustment = adjustment;
    emit adjustmentChanged();
    scheduleRender(false);
}

// The head size shown is the inverse of the stored scale: a scale of 0.8 reads as 1.25, or "125%".
// The floor of 0.2 rules out division by zero and caps the value at 5.
double IDPhotoEditorModel::headSize() const { return 1 / std::max(m_adjustment.scale, 0.2); }

// The inverse of headSize(): a size of 2 stores a scale of 0.5. The same floor keeps the scale at
// 5 or below. The adjustment is filled by position, offset first and then scale, and the offset is
// carried over unchanged.
void IDPhotoEditorModel::setHeadSize(double size)
{
    setAdjustment({m_adjustment.offsetY, 1 / std::max(size, 0.2)});
}

void IDPhotoEditorModel::setOffsetY(double offset) { setAdjustment({offset, m_adjustment.scale}); }
void IDPhotoEditorModel::resetAdjustment() { setAdjustment(capture::IDPhotoAdjustment::identity()); }

QString IDPhotoEditorModel::headSizeText() const { return toQString(percentText(headSize(), false)); }
QString IDPhotoEditorModel::offsetText() const { return toQString(percentText(m_adjustment.offsetY, true)); }

// --- what the screen shows ---

QString IDPhotoEditorModel::resultImage() const
{
    if (!m_result)
        return {};
    // Must spell the same key as postResult(). The revision in it makes the string differ after
    // each render, so a view bound to it sees a new picture.
    return toQString(CaptureImageBoard::ownerPrefix("idphoto", this) + "result/" + std::to_string(m_resultRevision));
}

// Takes the best source at hand: the rendered result, then the loaded frame as it stands upright,
// then the chosen size. Before anything is loaded, 35 × 45 mm gives about 0.78. The height checks
// keep a picture without height from being divided by.
double IDPhotoEditorModel::imageAspect() const
{
    if (m_result && m_result->pixelSize.height > 0)
        return m_result->pixelSize.width / m_result->pixelSize.height;
    if (m_frame)
        if (const auto info = imaging::probe(*m_frame); info && info->uprightHeight() > 0)
            return static_cast<double>(info->uprightWidth()) / info->uprightHeight();
    return m_spec.sizeMM.width / m_spec.sizeMM.height;
}

QString IDPhotoEditorModel::frameImage() const
{
    return m_frame ? toQString(CaptureImageBoard::ownerPrefix("idphoto", this) + "frame") : QString();
}

QString IDPhotoEditorModel::progressText() const
{
    // Saving comes first because a render can be running at the same time, and the card has room
    // for one text.
    if (m_isSaving)
        return toQString(localized("camera.modeEditors.savingEllipsis", "Saving…"));
    if (m_isWorking)
        return toQString(
            foundation::localizedFormat("camera.modeEditors.cuttingToFormat", "Cutting to %@…", m_spec.sizeLabel()));
    return {};
}

IDPhotoEditorModel::Status IDPhotoEditorModel::status() const
{
    // A warning outranks a found face: a failed render leaves the earlier result in place, and its
    // face would otherwise still be reported. statusText() tests in the same order, and the two
    // must stay in step.
    if (m_warning)
        return Status::Warning;
    if (m_result && m_result->faceDetected)
        return Status::FaceFound;
    return Status::NoStatus;
}

QString IDPhotoEditorModel::statusText() const
{
    if (m_warning)
        return toQString(*m_warning);
    if (m_result && m_result->faceDetected)
        return toQString(localized("Face found and centred to the standard.", "Face found and centred to the standard."));
    return {};
}

QObject* IDPhotoEditorModel::sizesSheetObject() const { return m_sizesSheet.data(); }

void IDPhotoEditorModel::showAllSizes()
{
    // One sheet at a time; asking again while it is open keeps its query.
    if (m_sizesSheet)
        return;
    // A new sheet each time: its query and family start afresh.
    m_sizesSheet = new IDPhotoSizesModel(
        m_spec.name,
        [this](const IDPhotoSpec& picked) {
            setSpec(picked);
            closeAllSizes();
        },
        [this] { closeAllSizes(); }, this);
    emit sizesSheetChanged();
}

void IDPhotoEditorModel::closeAllSizes()
{
    if (!m_sizesSheet)
        return;
    m_sizesSheet->deleteLater();  // it may be inside its own pick
    // Cleared before the signal, so whoever reads the sheet in response finds none.
    m_sizesSheet = nullptr;
    emit sizesSheetChanged();
}

// Signals real changes only. busyChanged is shared with saving, the size named on the card and the
// arrival of the first result.
void IDPhotoEditorModel::setWorking(bool working)
{
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    emit busyChanged();
}

void IDPhotoEditorModel::setSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    emit busyChanged();
}

void IDPhotoEditorModel::setWarning(std::optional<std::string> warning)
{
    if (m_warning == warning)
        return;
    m_warning = std::move(warning);
    emit statusChanged();
}

// --- rendering ---

void IDPhotoEditorModel::appear()
{
    if (m_appeared)
        return;
    // Set before the task starts, so showing the screen again does not load the frame twice.
    m_appeared = true;
    m_tasks.spawn(loadFrame(), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> IDPhotoEditorModel::loadFrame()
{
    std::vector<Bytes> frames;
    try {
        frames = co_await m_session.preparedFrames();
    } catch (const std::exception&) {
        frames.clear();  // nothing to edit; only Retake leads on
    }
    if (!frames.empty()) {
        // Only the first prepared frame is used.
        m_frame = std::move(frames.front());
        CaptureImageBoard::shared().post(CaptureImageBoard::ownerPrefix("idphoto", this) + "frame",
                                         std::make_shared<const Bytes>(*m_frame));
        emit frameChanged();
        emit resultChanged();  // the aspect shown is the photo's now
    }
    // Choices made while the frame was loading started renders that ended at once for want of it;
    // this one picks those choices up. If loading failed, it ends at once too.
    scheduleRender(true);
}

// Only the latest render may change the result. Cancelling does not stop the older one on the
// spot: it still runs to its end, where runRender() drops what it made. The first render and
// changes of background or beauty show the progress card, while changes of size or adjustment do
// not.
void IDPhotoEditorModel::scheduleRender(bool showsProgress)
{
    m_renderTask.cancel();
    m_renderTask = m_tasks.spawn(runRender(showsProgress), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> IDPhotoEditorModel::runRender(bool showsProgress)
{
    if (!m_frame)
        co_return;
    if (showsProgress)
        setWorking(true);
    // Copied before the wait, so that the warning is judged against the background this picture
    // was rendered with.
    const IDPhotoBackground background = m_background;
    std::optional<capture::IDPhotoResult> rendered;
    std::optional<std::string> failure;
    bool skipped = false;
    try {
        rendered = co_await m_session.services().studio.render(*m_frame, m_spec, background, m_beauty, m_adjustment,
                                                               kPrintDPI);
    } catch (const concurrency::CancellationError&) {
        skipped = true;  // the studio never began it
    } catch (const std::exception& error) {
        failure = design::userMessage(error);
    }
    // The render may have been replaced while the studio was working and still come back with a
    // picture or an error. Both are dropped here, so an old choice cannot overwrite a newer one.
    const bool cancelled = skipped || (co_await concurrency::currentCancellation()).isCancelled();
    // Counts cancelled and failed renders as well; a run without a frame returns earlier and is
    // not counted.
    ++m_finishedRenders;
    if (!cancelled) {
        if (failure) {
            // The earlier result stays, so a failed render does not take the picture away.
            setWarning(std::move(failure));
        } else if (rendered) {
            const bool first = !m_result;
            m_result = std::move(rendered);
            postResult();
            setWarning(renderWarning(m_result->faceDetected, m_result->backgroundReplaced, background));
            emit resultChanged();
            // Needed besides setWarning(), which stays silent when the warning is unchanged,
            // although the face may have been found only now.
            emit statusChanged();
            if (first)
                emit busyChanged();  // Save can be enabled now
        }
    }
    // Also a cancelled progress render: the card goes when it ends.
    if (showsProgress)
        setWorking(false);
    emit renderEnded();
}

void IDPhotoEditorModel::postResult()
{
    const std::string prefix = CaptureImageBoard::ownerPrefix("idphoto", this) + "result/";
    // Removes earlier results only; the frame's key lies outside this prefix and stays posted.
    CaptureImageBoard::shared().removeAll(prefix);
    CaptureImageBoard::shared().post(prefix + std::to_string(++m_resultRevision),
                                     std::make_shared<const Bytes>(m_result->imageData));
}

// --- saving and leaving ---

void IDPhotoEditorModel::save()
{
    if (!canSave())
        return;
    m_tasks.spawn(saving(), &concurrency::MainExecutor::shared());
}

// Every way out after this point switches saving off again, and a failure leaves the result in
// place with the reason as the warning.
concurrency::Task<void> IDPhotoEditorModel::saving()
{
    if (!m_result)
        co_return;
    // Size and picture are both taken from the result before the first wait, since a render that
    // finishes meanwhile replaces m_result.
    setSaving(true);
    // The pages take the size the photo was cut for, which a size tapped
    // while its render runs has not changed yet.
    Bytes photo = m_result->imageData;
    IDPhotoSpec spec = m_result->spec;
    std::filesystem::path pdf;
    try {
        pdf = co_await m_session.services().studio.printPack(std::move(photo), std::move(spec),
                                                            capture::PaperSize::fourBySix, kIDPhotoName, 3, 5);
    } catch (const std::exception& error) {
        setWarning(design::userMessage(error));
        setSaving(false);
        co_return;
    }
    auto document = (co_await storage::saveMadeFile(m_env.store, pdf, kIDPhotoName)).document;
    if (!document) {
        setWarning(localized("camera.modeEditors.idPhotoSaveFailed", "The ID photo could not be saved."));
        setSaving(false);
        co_return;
    }
    CaptureFeedback::shared().play(Haptic::success);
    // The document and its arrival screen are in place before savedChanged, so its listeners find
    // both. Without makeArrival there is only the document.
    m_savedDocument = std::move(document);
    if (m_env.makeArrival)
        m_arrival = m_env.makeArrival(*m_savedDocument, [this] { finish(); }, this);
    emit savedChanged();
    setSaving(false);
}

// Clears the session and asks the view to close, but does not report completion as finish() does.
void IDPhotoEditorModel::retake()
{
    m_session.clear();
    emit dismissRequested();
}

// Runs when the arrival screen closes. The callback comes last, and nothing of the model is used
// after it; keep it so, as it may end the capture and this model with it.
void IDPhotoEditorModel::finish()
{
    m_session.clear();
    if (m_onComplete)
        m_onComplete();
}

}  // namespace quillo::camera
