/*
 * Filters the sides of a card, lays them out on an A4 sheet and shows that sheet as a picture
 * until the user saves or cancels. A new filter or a replaced side leads to refresh(), which works
 * on copies and publishes its result only if no later run has begun. Turning and cropping both end
 * in replaceSide(), which informs the owner before refreshing. save() composes the sheet again
 * from the sides filtered last and hands its path to the owner.
 */
#include "quillo/camera/CardSheetReviewModel.h"

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureImageBoard.h"
#include "quillo/camera/ManualCropModel.h"
#include "quillo/camera/RunOn.h"
#include "quillo/capture/CardComposer.h"
#include "quillo/capture/ImagePipeline.h"
#include "quillo/design/ErrorText.h"
#include "quillo/design/QtStrings.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PaperSize.h"
#include "quillo/storage/AutoName.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Localized.h"

#include <QVariantMap>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace quillo::camera {

using capture::ScanFilter;
using foundation::localized;
using design::toQString;

namespace {

concurrency::Executor& mainExecutor() { return concurrency::MainExecutor::shared(); }

// Spaces and tabs only; a line break is part of the name.
bool isBlankName(const std::string& name)
{
    return name.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

// An empty `now` is replaced by the system clock, so m_now can be called without a check. Nothing
// is rendered until start() or a change asks for it.
CardSheetReviewModel::CardSheetReviewModel(capture::CardTemplate card, std::vector<Bytes> sides, Callbacks callbacks,
                                           CaptureServices services, std::function<foundation::Date()> now,
                                           QObject* parent)
    : QObject(parent), m_card(card), m_sides(std::move(sides)), m_callbacks(std::move(callbacks)),
      m_services(std::move(services)), m_now(now ? std::move(now) : [] { return std::chrono::system_clock::now(); })
{
}

CardSheetReviewModel::~CardSheetReviewModel()
{
    // The spawned tasks work on this object's members, so they are cancelled before those are
    // destroyed.
    m_tasks.cancelAll();
    CaptureImageBoard::shared().removeAll(boardPrefix());
}

std::string CardSheetReviewModel::boardPrefix() const
{
    return CaptureImageBoard::ownerPrefix("card", this);
}

QString CardSheetReviewModel::filterName() const { return toQString(capture::rawValue(m_filter)); }

void CardSheetReviewModel::setFilter(ScanFilter filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit filterChanged();
    // A run already under way is not stopped; the new one raises the generation, and the older
    // result is then dropped.
    m_tasks.spawn(refresh(), &mainExecutor());
}

QVariantList CardSheetReviewModel::filterChips() const
{
    QVariantList chips;
    for (ScanFilter filter : kFilterChoices)
        chips.append(QVariantMap{{"filter", toQString(capture::rawValue(filter))},
                                 {"title", toQString(capture::title(filter))},
                                 {"selected", filter == m_filter}});
    return chips;
}

void CardSheetReviewModel::setComparing(bool comparing)
{
    if (m_isComparing == comparing)
        return;
    m_isComparing = comparing;
    emit isComparingChanged();
    // Nothing is rendered here: sheetImage() merely switches between the two sheets that
    // postSheets() has already posted.
    emit sheetChanged();
}

QString CardSheetReviewModel::sheetImage() const
{
    const auto& picture = m_isComparing ? m_originalPreview : m_preview;
    if (!picture)
        return {};
    // The revision makes the path differ after each posting, for example "filtered/3" after
    // "filtered/2", so a view bound to it loads the new picture.
    return toQString(boardPrefix() + (m_isComparing ? "original/" : "filtered/") + std::to_string(m_sheetRevision));
}

void CardSheetReviewModel::postSheets()
{
    auto& board = CaptureImageBoard::shared();
    // Both sheets are posted afresh under the new revision, the unfiltered one too even if
    // unchanged, because sheetImage() uses one number for both.
    board.removeAll(boardPrefix());
    ++m_sheetRevision;
    const auto rev = std::to_string(m_sheetRevision);
    if (m_preview)
        board.post(boardPrefix() + "filtered/" + rev, std::make_shared<const Bytes>(*m_preview));
    if (m_originalPreview)
        board.post(boardPrefix() + "original/" + rev, std::make_shared<const Bytes>(*m_originalPreview));
    emit sheetChanged();
}

QString CardSheetReviewModel::templateTitle() const { return toQString(capture::title(m_card)); }
QString CardSheetReviewModel::namePlaceholder() const
{
    // The same kind of name that save() falls back on when the field is blank; each reads the
    // clock at its own call.
    return toQString(storage::autoName(storage::AutoNameKind::idCard, m_now()));
}
QString CardSheetReviewModel::nameText() const { return toQString(m_name); }

void CardSheetReviewModel::setNameText(const QString& name)
{
    const std::string text = name.toStdString();
    if (m_name == text)
        return;
    m_name = text;
    emit nameChanged();
}

QString CardSheetReviewModel::errorMessageText() const { return toQString(m_errorMessage.value_or("")); }
QString CardSheetReviewModel::editingTitle() const
{
    return m_editingSide ? toQString(sideTitle(*m_editingSide)) : QString();
}
QObject* CardSheetReviewModel::cropObject() const { return m_crop.data(); }

std::string CardSheetReviewModel::sideTitle(int index) const
{
    // A card with a single side has no front or back to tell apart, so it takes the template's
    // title.
    if (m_sides.size() < 2)
        return capture::title(m_card);
    return index == 0 ? localized("camera.cardReview.sideTitleFront", "Front")
                      : localized("camera.cardReview.sideTitleBack", "Back");
}

void CardSheetReviewModel::setRefreshing(bool on)
{
    // isWorking() is compared before and after the change, so the signal is sent only when its
    // result differs, not at each change of the flag.
    const bool was = isWorking();
    m_isRefreshing = on;
    if (was != isWorking())
        emit isWorkingChanged();
}

void CardSheetReviewModel::setSaving(bool on)
{
    const bool was = isWorking();
    m_isSaving = on;
    if (was != isWorking())
        emit isWorkingChanged();
}

void CardSheetReviewModel::setEditingSide(std::optional<int> side)
{
    if (m_editingSide == side)
        return;
    m_editingSide = side;
    emit editingSideChanged();
}

void CardSheetReviewModel::setError(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

// Goes through a temporary PDF, so the preview comes from the same composer as the saved sheet.
// Gives no value when composing or rendering fails, which refresh() publishes as an absent
// picture.
concurrency::Task<std::optional<Bytes>> CardSheetReviewModel::renderPreview(std::vector<Bytes> sides)
{
    std::filesystem::path pdf;
    try {
        // Paper, card and the last two arguments are those save() passes; keep them alike, or the
        // preview will no longer show the layout that is saved.
        pdf = co_await m_services.composer.composeSheet(std::move(sides), m_card, capture::PaperSize::a4,
                                                        "card-preview", 10, 15);
    } catch (const std::exception&) {
        co_return std::nullopt;  // nothing was written
    }
    std::optional<Bytes> png;
    try {
        // The lambda refers to the local path, which stays alive in this coroutine's frame while
        // it waits.
        png = co_await runOn(m_services.engine.executor(),
                             [&] { return pdf::PDFEngine::pagePNGData(pdf, 0, std::nullopt, 140); });
    } catch (const std::exception&) {
        // Falls through instead of returning, so that the temporary PDF is removed after a failed
        // rendering as well.
        png.reset();
    }
    std::error_code ignored;
    // The overload with an error code doesn't throw, so a failed removal can't cost the finished
    // preview.
    std::filesystem::remove(pdf, ignored);
    co_return png;
}

concurrency::Task<void> CardSheetReviewModel::refresh()
{
    // Taken before the first wait. If run 1 is still filtering when run 2 starts, the counter
    // stands at 2; run 1 then finds 1 ≠ 2 at its end, publishes nothing and leaves the refreshing
    // state for run 2 to clear.
    const int generation = ++m_refreshGeneration;
    setRefreshing(true);
    // Filter and sides are copied because the members may change during the waits below; one run
    // must not mix two filters or old and new sides.
    const ScanFilter filter = m_filter;
    const std::vector<Bytes> sides = m_sides;
    std::vector<Bytes> filtered;
    filtered.reserve(sides.size());
    for (const auto& side : sides) {
        // Unfiltered sides pass through byte for byte, without another encoding.
        if (filter == ScanFilter::original) {
            filtered.push_back(side);
            continue;
        }
        try {
            // Black and white goes to PNG, which is lossless and keeps hard edges free of JPEG
            // artefacts; the other filters use JPEG at 0.9.
            const auto format = filter == ScanFilter::blackAndWhite ? capture::ImageOutputFormat::png()
                                                                    : capture::ImageOutputFormat::jpeg(0.9);
            filtered.push_back(co_await m_services.pipeline.process(side, filter, format));
        } catch (const capture::ImagePipelineFailure&) {
            filtered.push_back(side);  // kept as it is; nothing to tell
        }
    }
    // Passed as a copy, since the filtered sides are still needed for m_filtered below.
    auto preview = co_await renderPreview(filtered);
    std::optional<Bytes> original;
    // The unfiltered sheet doesn't depend on the filter, so it is rendered once and reused until
    // replaceSide() drops it. If rendering it failed, it is still absent and the next refresh
    // tries again.
    const bool needsOriginal = !m_originalPreview;
    if (needsOriginal) {
        ++m_originalRenders;
        original = co_await renderPreview(sides);
    }
    if (generation == m_refreshGeneration) {
        // Only the run for the filter that is current shows its sheet.
        m_filtered = std::move(filtered);
        m_preview = std::move(preview);
        if (needsOriginal && !m_originalPreview)
            m_originalPreview = std::move(original);
        postSheets();
        setRefreshing(false);
    }
}

concurrency::Task<void> CardSheetReviewModel::rotate(int side, int quarterTurns)
{
    if (side < 0 || side >= sideCount())
        co_return;
    auto turned = co_await turnedJPEGOffMain(m_sides[static_cast<std::size_t>(side)], quarterTurns, 0.95);
    if (!turned)
        co_return;  // undecodable or unencodable: nothing happens
    // The side's dialog closes only once the turn has succeeded; after a failure it stays open.
    setEditingSide(std::nullopt);
    co_await replaceSide(side, std::move(*turned));
}

// Receives the answer of the crop screen. m_crop is cleared first, which lets cropEditing() open
// another; an answer without data leaves the side as it was.
void CardSheetReviewModel::finishCrop(std::optional<Bytes> data, int index)
{
    if (m_crop) {
        m_crop->deleteLater();  // it may be inside its own answer
        m_crop = nullptr;
        emit cropChanged();
    }
    if (!data)
        return;
    m_tasks.spawn(replaceSide(index, std::move(*data)), &mainExecutor());
}

concurrency::Task<void> CardSheetReviewModel::replaceSide(int index, Bytes data)
{
    if (index < 0 || index >= sideCount())
        co_return;
    // The owner is told first, while `data` still holds the bytes; the move below gives them up.
    if (m_callbacks.onReplace)
        m_callbacks.onReplace(index, data);
    m_sides[static_cast<std::size_t>(index)] = std::move(data);
    // Made from the old side. Without this reset refresh() would keep it, and comparing would show
    // the replaced picture.
    m_originalPreview.reset();
    co_await refresh();
}

concurrency::Task<void> CardSheetReviewModel::save()
{
    setSaving(true);
    // Until a first refresh has finished there are no filtered sides, and the sides are saved as
    // they came.
    std::vector<Bytes> sides = m_filtered.empty() ? m_sides : m_filtered;
    const std::string name = isBlankName(m_name) ? storage::autoName(storage::AutoNameKind::idCard, m_now()) : m_name;
    std::optional<std::filesystem::path> sheet;
    try {
        sheet = co_await m_services.composer.composeSheet(std::move(sides), m_card, capture::PaperSize::a4, name, 10, 15);
    } catch (const std::exception& error) {
        // `sheet` stays empty, so the code below ends the saving state without calling onDone, and
        // the user can try again.
        setError(design::userMessage(error));
    }
    if (sheet) {
        CaptureFeedback::shared().play(Haptic::success);
        // The saving state ends before the callback, after which this run touches no member.
        setSaving(false);
        // Last: the owner closes this screen in its answer.
        if (m_callbacks.onDone)
            m_callbacks.onDone(*sheet);
        co_return;
    }
    setSaving(false);
}

// refresh() raises the generation as it begins, so zero means that none has run yet, whether from
// here or from a change of filter.
void CardSheetReviewModel::start()
{
    // Once per presentation: a sheet refreshed already (or refreshing) is kept.
    if (m_refreshGeneration == 0)
        m_tasks.spawn(refresh(), &mainExecutor());
}

// An unknown filter name leaves the filter alone; the feedback is played either way.
void CardSheetReviewModel::chooseFilter(const QString& filter)
{
    if (auto f = capture::scanFilterFromRawValue(filter.toStdString()))
        setFilter(*f);
    CaptureFeedback::shared().play(Haptic::selection);
}

void CardSheetReviewModel::tapSheet(double fractionOfHeight)
{
    // The sheet's height is split into equal strips, one per side. With two sides 0.4 gives
    // floor(0.8) = 0 and 0.5 gives 1, while 1.0 gives 2 and is clamped to 1. Fractions below zero
    // end at the first side.
    const int strips = sideCount() >= 2 ? sideCount() : 1;
    const int index = std::clamp(static_cast<int>(std::floor(fractionOfHeight * strips)), 0, strips - 1);
    setEditingSide(index);
}

void CardSheetReviewModel::rotateEditing(int quarterTurns)
{
    if (m_editingSide)
        m_tasks.spawn(rotate(*m_editingSide, quarterTurns), &mainExecutor());
}

void CardSheetReviewModel::cropEditing()
{
    // Copied before the dialog is closed, since closing clears m_editingSide. A crop already open
    // makes the call stop after that.
    const auto side = m_editingSide;
    setEditingSide(std::nullopt);
    if (!side || *side < 0 || *side >= sideCount() || m_crop)
        return;
    // Width ÷ height of the real card; a template without a physical size leaves it unset.
    std::optional<double> aspect;
    if (auto size = capture::physicalSize(m_card))
        aspect = size->width / size->height;
    const int index = *side;
    // The callback carries its own index because m_editingSide is already cleared when the answer
    // arrives. As a child of this object, the crop model can't outlive the `this` it captures.
    m_crop = new ManualCropModel(m_sides[static_cast<std::size_t>(index)], std::nullopt, aspect,
                                 [this, index](std::optional<Bytes> data) { finishCrop(std::move(data), index); },
                                 m_services.detector, this);
    m_crop->start();
    emit cropChanged();
}

void CardSheetReviewModel::retakeEditing()
{
    // The owner is called while the side is still set; the dialog then closes whether or not there
    // is a callback.
    if (m_editingSide && m_callbacks.onRetake)
        m_callbacks.onRetake(*m_editingSide);
    setEditingSide(std::nullopt);
}

void CardSheetReviewModel::closeDialog() { setEditingSide(std::nullopt); }

void CardSheetReviewModel::saveLater()
{
    if (!canSave())
        return;
    setSaving(true);  // now, so that a second tap before the task starts is refused
    // save() sets the same flag again, which changes nothing and so emits nothing.
    m_tasks.spawn(save(), &mainExecutor());
}

void CardSheetReviewModel::cancel()
{
    if (m_callbacks.onCancel)
        m_callbacks.onCancel();
}

void CardSheetReviewModel::dismissError() { setError(std::nullopt); }

}  // namespace quillo::camera
