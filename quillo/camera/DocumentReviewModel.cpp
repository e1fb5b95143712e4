/*
 * Drives the review of captured pages: it tracks the current page, renders a small preview for
 * each filter, crops, reads text and saves. The pages belong to the session, and this model holds
 * only an index into them, so each change of the index or the page list must look the page up
 * again, move the signal connections and restart the previews if needed. Saving runs from the
 * session's finish through the document store to an arrival, a saved screen or the signature
 * editor. Coroutines check after a wait that what they worked on still applies.
 */
#include "quillo/camera/DocumentReviewModel.h"

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureImageBoard.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/CapturedPage.h"
#include "quillo/camera/ManualCropModel.h"
#include "quillo/capture/ImagePipeline.h"
#include "quillo/design/ErrorText.h"
#include "quillo/design/QtStrings.h"
#include "quillo/navigation/EditorRequest.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/RecognizedText.h"
#include "quillo/storage/AutoName.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/SaveMadeFile.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"
#include "platform/imaging/Image.h"
#include "platform/vision/TextRecognition.h"

#include <QVariantMap>

#include <chrono>
#include <cstdio>

namespace quillo::camera {

using capture::CaptureMode;
using capture::ScanFilter;
using foundation::localized;
using design::toQString;

// The switch has no default, so a compiler that warns about unhandled values can point at a filter
// added later. The last return covers a value outside the enum.
std::string_view symbol(ScanFilter filter)
{
    switch (filter) {
    case ScanFilter::original: return "photo";
    case ScanFilter::autoFilter: return "wand.and.stars";
    case ScanFilter::noShadow: return "sun.max";
    case ScanFilter::lighten: return "light.max";
    case ScanFilter::enhance: return "sparkles";
    case ScanFilter::grayscale: return "circle.lefthalf.filled";
    case ScanFilter::blackAndWhite: return "circle.righthalf.filled";
    case ScanFilter::removeHandwriting: return "pencil.slash";
    case ScanFilter::eraseMarks: return "highlighter";
    case ScanFilter::whiteboard: return "rectangle.on.rectangle";
    case ScanFilter::slides: return "display";
    }
    return "photo";
}

namespace {

// Whiteboard and slides share one kind of name, and modes not listed here are named as plain
// scans.
storage::AutoNameKind nameKind(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::idCard: return storage::AutoNameKind::idCard;
    case CaptureMode::passport: return storage::AutoNameKind::passport;
    case CaptureMode::book: return storage::AutoNameKind::book;
    case CaptureMode::whiteboard:
    case CaptureMode::slides: return storage::AutoNameKind::whiteboard;
    case CaptureMode::idPhoto: return storage::AutoNameKind::idPhoto;
    case CaptureMode::translate: return storage::AutoNameKind::translated;
    default: return storage::AutoNameKind::scan;
    }
}

}  // namespace

// The session is held by reference and must outlive this model. The page list is connected first;
// then the current page is watched and its previews are started, since no signal comes for pages
// that are already there.
DocumentReviewModel::DocumentReviewModel(CaptureSessionModel& session, PageSource source,
                                         std::function<void()> onComplete, Environment environment, QObject* parent)
    : QObject(parent), m_session(session), m_source(source), m_onComplete(std::move(onComplete)),
      m_env(std::move(environment))
{
    connect(&m_session, &CaptureSessionModel::pagesChanged, this, &DocumentReviewModel::pagesChanged);
    watchCurrentPage();
    restartPreviewsIfNeeded();
}

// The tasks use this model, so they are cancelled before its members go. The pictures sit on a
// shared board that does not go with the model, so they have to be removed by hand.
DocumentReviewModel::~DocumentReviewModel()
{
    m_previewTask.cancel();
    m_tasks.cancelAll();
    CaptureImageBoard::shared().removeAll(boardPrefix());
}

// The keys of the pictures posted here begin with this prefix, so one call can remove them all
// without touching those of another owner.
std::string DocumentReviewModel::boardPrefix() const
{
    return CaptureImageBoard::ownerPrefix("review", this);
}

QObject* DocumentReviewModel::sessionObject() const { return &m_session; }

QString DocumentReviewModel::backTitle() const
{
    return m_source == PageSource::camera ? toQString(localized("camera.review.backTitleCamera", "Camera"))
                                          : toQString(localized("camera.review.backTitlePhotos", "Photos"));
}

QString DocumentReviewModel::retakeTitle() const
{
    return m_source == PageSource::camera ? toQString(localized("camera.review.retake", "Retake"))
                                          : toQString(localized("camera.review.remove", "Remove"));
}

QString DocumentReviewModel::retakeSymbol() const
{
    return m_source == PageSource::camera ? QStringLiteral("camera.rotate") : QStringLiteral("minus.circle");
}

// Takes the index as given: the callers that step or remove keep it in range, and only the scroll
// request checks it here. An unchanged index returns early, so this does not notice another page
// sliding into the same place; pagesChanged handles that.
void DocumentReviewModel::setCurrentIndex(int index)
{
    if (m_currentIndex == index)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
    emit pagesOrIndexChanged();
    if (index >= 0 && index < m_session.pageCount())
        emit scrollToCurrent();
    watchCurrentPage();
    restartPreviewsIfNeeded();
    emit filterChipsChanged();
}

CapturedPage* DocumentReviewModel::currentPage() const { return m_session.page(m_currentIndex); }

// Names what the previews were made from: the page and whether its cropped picture is in use, as
// in "<id>-true". The chosen filter is left out because each preview starts from the unfiltered
// source, so choosing a filter renders nothing again.
std::string DocumentReviewModel::previewKey() const
{
    const auto* page = currentPage();
    if (!page)
        return "none";
    return page->pageIdText().toStdString() + "-" + (page->usesFlattened() ? "true" : "false");
}

// The index counts from 0 and the title from 1, so index 0 of three pages reads "1 of 3". The
// casts match the %ld in the format.
QString DocumentReviewModel::title() const
{
    if (m_session.pageCount() == 0)
        return toQString(localized("camera.review.reviewLabel", "Review"));
    return toQString(foundation::localizedFormat("camera.review.pageOfCountFormat", "%ld of %ld",
                                                 static_cast<long>(m_currentIndex + 1),
                                                 static_cast<long>(m_session.pageCount())));
}

QString DocumentReviewModel::stepperText() const
{
    return toQString(foundation::localizedFormat("%lld/%lld", "%lld/%lld", static_cast<long long>(m_currentIndex + 1),
                                                 static_cast<long long>(m_session.pageCount())));
}

bool DocumentReviewModel::canGoPrevious() const { return m_currentIndex > 0; }
// With no pages the right side is -1, so the answer is false at index 0.
bool DocumentReviewModel::canGoNext() const { return m_currentIndex < m_session.pageCount() - 1; }
bool DocumentReviewModel::showsPageStrip() const { return m_session.pageCount() >= 2; }

void DocumentReviewModel::setComparing(bool comparing)
{
    if (m_isComparing == comparing)
        return;
    m_isComparing = comparing;
    emit isComparingChanged();
}

// Builds the chips afresh on each read. Without a current page none is selected, and a filter that
// has no preview gets an empty path.
QVariantList DocumentReviewModel::filterChips() const
{
    const auto* page = currentPage();
    QVariantList chips;
    for (ScanFilter filter : kReviewFilters) {
        QVariantMap chip;
        chip["filter"] = toQString(capture::rawValue(filter));
        chip["title"] = toQString(capture::title(filter));
        chip["symbol"] = toQString(symbol(filter));
        chip["selected"] = page && page->filter() == filter;
        const bool previewed = std::find(m_previewed.begin(), m_previewed.end(), filter) != m_previewed.end();
        // This must be the same string renderPreviews posts under, the generation number included,
        // or the chip points at no picture.
        chip["preview"] = previewed ? toQString(boardPrefix() + "preview/" + std::to_string(m_previewGeneration) + "/" +
                                                std::string(capture::rawValue(filter)))
                                    : QString();
        chips.append(chip);
    }
    return chips;
}

ManualCropModel* DocumentReviewModel::crop() const { return m_crop.data(); }
QObject* DocumentReviewModel::cropObject() const { return m_crop.data(); }
QString DocumentReviewModel::textSheetText() const { return toQString(m_textSheet.value_or("")); }

// The view's cases are the finishing's, one for one.
static_assert(int(DocumentReviewModel::Outcome::Document) == int(CaptureOutcome::Kind::document));
static_assert(int(DocumentReviewModel::Outcome::Images) == int(CaptureOutcome::Kind::images));
static_assert(int(DocumentReviewModel::Outcome::Text) == int(CaptureOutcome::Kind::text));
static_assert(int(DocumentReviewModel::Outcome::Code) == int(CaptureOutcome::Kind::code));
static_assert(int(DocumentReviewModel::Outcome::NoOutcome) == int(CaptureOutcome::Kind::none));

QString DocumentReviewModel::resultTitle() const
{
    if (m_outcome.kind == CaptureOutcome::Kind::text)
        return toQString(localized("camera.review.textExtractedTitle", "Text extracted"));
    if (m_outcome.kind == CaptureOutcome::Kind::code)
        return toQString(localized("camera.review.codeScannedTitle", "Code scanned"));
    return {};
}

// Kinds other than text and code give an empty string, while a text or code outcome that holds
// nothing gives a sentence saying so.
QString DocumentReviewModel::resultText() const
{
    if (m_outcome.kind != CaptureOutcome::Kind::text && m_outcome.kind != CaptureOutcome::Kind::code)
        return {};
    if (m_outcome.text.empty())
        return toQString(localized("camera.review.noTextWasFound", "No text was found."));
    return toQString(m_outcome.text);
}

QObject* DocumentReviewModel::arrivalObject() const { return m_arrival.data(); }
QString DocumentReviewModel::savedTitle() const { return toQString(localized("camera.review.savedTitle", "Saved")); }

// Joins the file name, the page count and the size with dots. With no result file the chosen
// document name stands in, and the size is left out when there is no file or it cannot be read.
QString DocumentReviewModel::savedSummary() const
{
    std::vector<std::string> parts;
    parts.push_back(m_resultURLs.empty() ? m_documentName : m_resultURLs.front().filename().string());
    parts.push_back(m_session.pageCountText().toStdString());
    if (!m_resultURLs.empty())
        if (auto size = foundation::files::fileSize(m_resultURLs.front()))
            parts.push_back(foundation::formatByteCount(static_cast<std::int64_t>(*size)));
    std::string summary;
    for (std::size_t i = 0; i < parts.size(); ++i)
        summary += (i ? " · " : "") + parts[i];
    return toQString(summary);
}

// The position in this list is the identity of a suggestion: makeSavedScreen passes it to
// runSuggestion, where 0 adds a page and 1 opens the file. Reordering the entries means changing
// that method too. Only a PDF result gets suggestions.
QVariantList DocumentReviewModel::suggestions() const
{
    QVariantList list;
    if (m_resultURLs.empty())
        return list;
    auto extension = m_resultURLs.front().extension().string();
    // Lower case first, so ".PDF" matches as well. The unsigned char parameter keeps tolower
    // defined for other bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension != ".pdf")
        return list;
    list.append(QVariantMap{{"title", toQString(localized("camera.review.addPage", "Add page"))},
                            {"symbol", QStringLiteral("plus.rectangle.on.rectangle")}});
    list.append(QVariantMap{{"title", toQString(localized("camera.review.openInFiles", "Open in Files"))},
                            {"symbol", QStringLiteral("folder")}});
    return list;
}

QString DocumentReviewModel::previewURL() const
{
    return m_previewURL ? toQString(m_previewURL->string()) : QString();
}

// At the first page max(-1, 0) gives 0, the same index, so setCurrentIndex returns without a
// signal.
void DocumentReviewModel::goPrevious() { setCurrentIndex(std::max(m_currentIndex - 1, 0)); }
// On the last of three pages min(3, 2) gives 2, and nothing changes.
void DocumentReviewModel::goNext() { setCurrentIndex(std::min(m_currentIndex + 1, m_session.pageCount() - 1)); }

void DocumentReviewModel::selectPage(int index)
{
    setCurrentIndex(index);
    CaptureFeedback::shared().play(Haptic::selection);
}

// Switching on spreads the current page's filter over the pages at once. Switching off changes no
// page; it only makes the next choice apply to one.
void DocumentReviewModel::toggleApplyToAll()
{
    m_appliesToAll = !m_appliesToAll;
    emit appliesToAllChanged();
    if (m_appliesToAll)
        if (auto* page = currentPage())
            m_session.spawn(m_session.applyFilterToAll(page->filter()));
    CaptureFeedback::shared().play(Haptic::selection);
}

void DocumentReviewModel::chooseFilter(const QString& filter)
{
    // A name that matches no filter is ignored.
    if (auto f = capture::scanFilterFromRawValue(filter.toStdString()))
        chooseFilter(*f);
}

void DocumentReviewModel::chooseFilter(ScanFilter filter)
{
    auto* page = currentPage();
    if (!page)
        return;
    if (m_appliesToAll && m_session.pageCount() > 1) {
        m_session.spawn(m_session.applyFilterToAll(filter));
    } else {
        // The lambda captures nothing because the coroutine outlives the lambda object; its
        // arguments are copied into the coroutine's frame instead. The page travels as a QPointer,
        // which turns null if the page is deleted before the task runs.
        m_session.spawn([](CaptureSessionModel& session, QPointer<CapturedPage> target,
                           ScanFilter chosen) -> concurrency::Task<void> {
            if (target)
                target->setFilter(chosen);
            co_await session.refreshThumbnail(target);
        }(m_session, page, filter));
    }
    CaptureFeedback::shared().play(Haptic::selection);
}

// Removing the last of three pages leaves index 2 with two pages, so min(2, 1) moves it to 1.
// Removing a middle page keeps the index, and the next page takes that place. When the only page
// goes, the index settles at 0 and the screen is asked to close.
void DocumentReviewModel::removeCurrent(bool withHaptic)
{
    if (auto* page = currentPage()) {
        m_session.removePage(page->id());
        const int index = std::max(0, std::min(m_currentIndex, m_session.pageCount() - 1));
        setCurrentIndex(index);
        if (withHaptic)
            CaptureFeedback::shared().play(Haptic::selection);
    }
    if (m_session.pageCount() == 0)
        emit dismissRequested();
}

void DocumentReviewModel::retake() { removeCurrent(false); }
void DocumentReviewModel::deletePage() { removeCurrent(true); }

void DocumentReviewModel::rotateLeft() { m_session.rotate(currentPage(), -1); }
void DocumentReviewModel::rotateRight() { m_session.rotate(currentPage(), +1); }

// Does nothing while a crop screen is open, so there is one crop at a time and finishCrop knows
// which one to put away.
void DocumentReviewModel::cropCurrent()
{
    auto* page = currentPage();
    if (!page || m_crop)
        return;
    // The answer goes to the page the crop began with, even if another page has become current by
    // then.
    QPointer<CapturedPage> target = page;
    // Always the photo as captured, never the earlier crop; the crop screen finds the outline itself.
    m_crop = new ManualCropModel(page->originalData(), std::nullopt, m_session.expectedAspect(),
                                 [this, target](std::optional<std::vector<std::uint8_t>> data) {
                                     finishCrop(target, std::move(data));
                                 },
                                 m_session.services().detector, this);
    m_crop->start();
    emit cropChanged();
}

// Runs for both answers: the crop screen is put away first, and missing data then leaves the page
// as it was.
void DocumentReviewModel::finishCrop(QPointer<CapturedPage> page, std::optional<std::vector<std::uint8_t>> data)
{
    if (m_crop) {
        m_crop->deleteLater();  // it may be inside its own answer
        // deleteLater destroys the object only on a later turn of the event loop. Until then the
        // pointer would still be set, the view would keep showing the crop and cropCurrent would
        // refuse a new one.
        m_crop = nullptr;
        emit cropChanged();
    }
    if (!data)
        return;
    m_session.spawn([](CaptureSessionModel& session, QPointer<CapturedPage> target,
                       std::vector<std::uint8_t> cropped) -> concurrency::Task<void> {
        if (!target)
            co_return;
        // The data goes in before the flag, because the flag's change signal can restart the
        // previews, and those read the page's source picture.
        target->setFlattenedData(std::move(cropped));
        target->setUsesFlattened(true);
        co_await session.refreshThumbnail(target);
    }(m_session, page, std::move(*data)));
}

// The page at the current index may be another one now although the index is the same, so all that
// depends on the page is looked up again.
void DocumentReviewModel::pagesChanged()
{
    emit pagesOrIndexChanged();
    watchCurrentPage();
    restartPreviewsIfNeeded();
    emit filterChipsChanged();
}

// Moves the signal connections from the page watched before to the current one. Without the
// disconnect, changes on a page no longer shown would still refresh the chips.
void DocumentReviewModel::watchCurrentPage()
{
    auto* page = currentPage();
    if (page == m_watched)
        return;
    for (auto& c : m_watchConnections)
        disconnect(c);
    m_watchConnections.clear();
    m_watched = page;
    if (!page)
        return;
    // A new filter only moves the selected mark on the chips. A switch to or from the cropped
    // picture changes the source of the previews, so that signal goes to the restart instead.
    m_watchConnections.push_back(connect(page, &CapturedPage::filterChanged, this, &DocumentReviewModel::filterChipsChanged));
    m_watchConnections.push_back(
        connect(page, &CapturedPage::usesFlattenedChanged, this, &DocumentReviewModel::restartPreviewsIfNeeded));
}

// May be called freely: while the key stays the same it does nothing. The new key is stored before
// the task starts, because renderPreviews copies it at its beginning to recognise itself later.
void DocumentReviewModel::restartPreviewsIfNeeded()
{
    const std::string key = previewKey();
    if (key == m_previewKey)
        return;
    m_previewKey = key;
    m_previewTask.cancel();
    m_previewTask = m_tasks.spawn(renderPreviews(), &concurrency::MainExecutor::shared());
}

// Renders one small picture per filter and puts the whole set on the board in one go. The page
// pointer is used only before the wait, as the page may be gone when the pipeline answers.
concurrency::Task<void> DocumentReviewModel::renderPreviews()
{
    const std::string key = m_previewKey;
    auto* page = currentPage();
    std::vector<std::pair<ScanFilter, std::vector<std::uint8_t>>> previews;
    if (page) {
        try {
            previews = co_await m_session.services().pipeline.previews(
                page->sourceData(), std::vector<ScanFilter>(kReviewFilters.begin(), kReviewFilters.end()), 180);
        } catch (const capture::ImagePipelineFailure&) {
            previews.clear();  // every chip shows its symbol
        }
    }
    // A cancelled run ends here by an exception, before it touches the board or the list of
    // previews. The key test after it covers a run whose page has changed in the meantime.
    co_await concurrency::checkCancellation();
    if (key != m_previewKey)
        co_return;  // a newer run owns the strip
    CaptureImageBoard::shared().removeAll(boardPrefix() + "preview/");
    // The number is part of each path, so a fresh set gets new paths and a view bound to a path
    // sees a change even when the filter is the same.
    ++m_previewGeneration;
    m_previewed.clear();
    for (auto& [filter, data] : previews) {
        // A filter without data stays out of m_previewed, so its chip gets an empty preview path.
        if (data.empty())
            continue;
        CaptureImageBoard::shared().post(boardPrefix() + "preview/" + std::to_string(m_previewGeneration) + "/" +
                                             std::string(capture::rawValue(filter)),
                                         std::make_shared<const std::vector<std::uint8_t>>(std::move(data)));
        if (std::find(m_previewed.begin(), m_previewed.end(), filter) == m_previewed.end())
            m_previewed.push_back(filter);
    }
    emit filterChipsChanged();
}

// No value means the sheet is closed. An empty string would count as an open sheet, which is why
// readingPageText puts a sentence in place of missing text.
void DocumentReviewModel::setTextSheet(std::optional<std::string> text)
{
    if (m_textSheet == text)
        return;
    m_textSheet = std::move(text);
    emit textSheetChanged();
}

void DocumentReviewModel::setReadingText(bool reading)
{
    if (m_isReadingText == reading)
        return;
    m_isReadingText = reading;
    emit isReadingTextChanged();
}

namespace {

// The lines of a page's photo. English reads the rows in their order (a
// table row by row); a line it cannot vouch for, in another script, is read
// again on its own with the other installed languages and kept only when
// they can vouch for it, so it is never shown as Latin letters.
std::vector<pdf::RecognizedText> pageText(std::span<const std::uint8_t> data)
{
    auto lines = pdf::PDFEngine::recognizeText(data, {"en-US"});
    const auto trusted = [](const pdf::RecognizedText& line) {
        return line.confidence >= vision::TextObservation::trustworthyConfidence;
    };
    // Also true for an empty list, so a page without lines costs a single reading.
    if (std::all_of(lines.begin(), lines.end(), trusted))
        return lines;
    std::vector<std::string> others = pdf::PDFEngine::supportedRecognitionLanguages();
    std::erase(others, std::string("en-US"));
    // The picture is decoded only when there are other languages to try. Without it, or if
    // decoding fails, the doubtful lines are dropped and the rest are kept.
    const auto picture = others.empty() ? std::nullopt : imaging::decode(data);
    std::vector<pdf::RecognizedText> out;
    for (auto& line : lines) {
        if (trusted(line)) {
            out.push_back(std::move(line));
            continue;
        }
        if (!picture)
            continue;
        // The line's box with half its height around it, in pixels.
        const auto& f = line.frame;
        // The frame is in fractions of the picture. With x 0.25, y 0.5, width 0.5 and height 0.125
        // on 1000 by 800 pixels, the margin is 0.0625: x runs from 187 to 813 and y from 350 to
        // 550, a crop of 626 by 200.
        const double margin = 0.5 * f.height;
        // Near edges round down and far edges round up, so no part of the box is cut off. The
        // clamps keep the copy loop inside the picture when the margin reaches past its border.
        const int x0 = std::clamp(int((f.x - margin) * picture->width), 0, picture->width);
        const int y0 = std::clamp(int((f.y - margin) * picture->height), 0, picture->height);
        const int x1 = std::clamp(int(std::ceil((f.x + f.width + margin) * picture->width)), 0, picture->width);
        const int y1 = std::clamp(int(std::ceil((f.y + f.height + margin) * picture->height)), 0, picture->height);
        // A box under two pixels either way has nothing to read and would make a useless or empty
        // crop.
        if (x1 - x0 < 2 || y1 - y0 < 2)
            continue;
        imaging::Image crop(x1 - x0, y1 - y0, picture->hasAlpha);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                crop.at(x - x0, y - y0) = picture->at(x, y);
        std::string again;
        for (const auto& read : pdf::PDFEngine::recognizeText(crop, others))
            if (trusted(read))
                again += (again.empty() ? "" : " ") + read.string;
        if (!again.empty()) {
            // Only the string is replaced; the frame and the confidence stay those of the first
            // reading. The line goes out at its turn, so the order of the page is kept.
            line.string = std::move(again);
            out.push_back(std::move(line));
        }
    }
    return out;
}

}  // namespace

void DocumentReviewModel::readPageText() { m_tasks.spawn(readingPageText(), &concurrency::MainExecutor::shared()); }

// Copies the page's picture, reads it on the engine's executor and then shows either the text or
// the reason it failed. The copy matters because the page may be removed while the reading runs.
concurrency::Task<void> DocumentReviewModel::readingPageText()
{
    auto* page = currentPage();
    if (!page)
        co_return;
    setReadingText(true);
    std::vector<std::uint8_t> image = page->sourceData();  // unfiltered, unturned
    std::string text;
    std::optional<std::string> failure;
    try {
        auto& engine = m_session.services().engine;
        const auto blocks = co_await [](pdf::PDFEngine& e, std::vector<std::uint8_t> data)
            -> concurrency::Task<std::vector<pdf::RecognizedText>> {
            // From here the lambda's body runs on the engine's executor, so the reading does not
            // hold up the main thread. The data was passed by value and lives in the coroutine's
            // frame.
            co_await concurrency::on(e.executor());
            co_return pageText(data);
        }(engine, std::move(image));
        for (std::size_t i = 0; i < blocks.size(); ++i)
            text += (i ? "\n" : "") + blocks[i].string;
    } catch (const std::exception& error) {
        // The message is kept and dealt with after the catch, so that the reading flag is cleared
        // once for success and failure alike.
        failure = design::userMessage(error);
    }
    setReadingText(false);
    // A recognition that failed is no page without text: its reason shows
    // where the review shows its failures.
    if (failure) {
        m_session.setErrorMessage(foundation::localizedFormat(
            "camera.review.textFailedFormat", "The text on this page could not be read: %@", *failure));
        co_return;
    }
    // Empty lines joined together leave nothing but line breaks, and that counts as no text too.
    if (text.find_first_not_of("\n") == std::string::npos)
        text = localized("camera.review.noTextFoundOnPage", "No text was found on this page.");
    setTextSheet(std::move(text));
}

void DocumentReviewModel::dismissTextSheet() { setTextSheet(std::nullopt); }
void DocumentReviewModel::copyTextSheet()
{
    if (m_textSheet)
        CaptureFeedback::shared().copy(*m_textSheet);
}
void DocumentReviewModel::copyResultText()
{
    // Copies the outcome's own text, not the sentence resultText shows when there is none.
    CaptureFeedback::shared().copy(m_outcome.text);
    CaptureFeedback::shared().play(Haptic::success);
}

// Refuses while the session is at work, so a second tap during a running finish starts no second
// save.
void DocumentReviewModel::save()
{
    if (m_session.isWorking() || m_session.pageCount() == 0)
        return;
    m_tasks.spawn(saving(), &concurrency::MainExecutor::shared());
}

// Names the result, lets the session make it, stores a document, and then goes one of two ways:
// close the capture and open the signature editor, or publish the outcome for a result screen. A
// failed store or an empty outcome ends early and leaves the review open.
concurrency::Task<void> DocumentReviewModel::saving()
{
    // The name is kept in a member because savedSummary falls back to it. An injected time source
    // takes the place of the system clock when there is one.
    m_documentName = storage::autoName(nameKind(m_session.mode()),
                                       m_env.now ? m_env.now() : std::chrono::system_clock::now());
    CaptureOutcome outcome = co_await m_session.finish(m_documentName);
    std::vector<std::filesystem::path> urls;
    if (outcome.kind == CaptureOutcome::Kind::document) {
        // Relies on a document outcome holding at least one file; front() on an empty list is
        // undefined.
        auto saved = co_await storage::saveMadeFile(m_env.store, outcome.files.front(), m_documentName);
        if (!saved.document) {
            // The PDF is only in the workspace: the review stays, says why, and Save runs again.
            m_session.setErrorMessage(std::move(saved.failure));
            co_return;
        }
        urls.push_back(m_session.services().files.documentsURL() / saved.document->relativePath);
        m_savedDocument = std::move(saved.document);
    } else if (outcome.kind == CaptureOutcome::Kind::images) {
        urls = outcome.files;
    }
    // Set before the result screens are built, as the summary, the suggestions and the saved
    // screen read this list.
    m_resultURLs = std::move(urls);
    if (outcome.isNone())
        co_return;

    if (m_session.signAfterSave() && m_savedDocument && m_env.router) {
        // Cleared before the capture closes, so that the next save in this session does not open
        // the editor again.
        m_session.setSignAfterSave(false);
        m_session.clear();
        if (m_onComplete)
            m_onComplete();
        // After the capture has closed, so that the editor's cover opens over the shell.
        auto& clock = m_env.clock ? *m_env.clock : concurrency::Clock::system();
        // Detached instead of spawned in m_tasks, because completing the capture may destroy this
        // model, and its destructor cancels those tasks. The coroutine therefore uses only its
        // arguments: a copy of the document, a guarded router pointer and the clock, which has to
        // live through the wait.
        concurrency::detach([](concurrency::Clock& c, QPointer<navigation::ToolRouter> router,
                               storage::StoredDocument document) -> concurrency::Task<void> {
            co_await c.sleep(std::chrono::milliseconds(320));
            if (router)
                router->setEditorRequest(navigation::EditorRequest{navigation::EditorTool::signature, std::move(document)});
        }(clock, QPointer<navigation::ToolRouter>(m_env.router), *m_savedDocument),
                            &concurrency::MainExecutor::shared());
        co_return;
    }

    m_outcome = std::move(outcome);
    // An arrival takes the place of the saved screen. Without one, documents and images get the
    // saved screen, while text and code are shown through resultTitle and resultText.
    if (m_savedDocument && m_env.makeArrival) {
        m_arrival = m_env.makeArrival(*m_savedDocument, [this] { closeCapture(); }, this);
    }
    if (!m_arrival && (m_outcome.kind == CaptureOutcome::Kind::document || m_outcome.kind == CaptureOutcome::Kind::images))
        m_saved = makeSavedScreen();
    // One signal after all parts are set, so the view never reads a new outcome beside an old
    // screen.
    emit outcomeChanged();
    CaptureFeedback::shared().play(Haptic::success);
}

// Needs the result files and the document name in place. The picture is the current page's
// thumbnail, or the first page's when the current one has none.
SavedScreenModel* DocumentReviewModel::makeSavedScreen()
{
    SavedScreenModel::Inputs inputs;
    inputs.title = savedTitle().toStdString();
    inputs.summary = savedSummary().toStdString();
    const CapturedPage* shown = currentPage();
    if (!shown || !shown->thumbnail())
        shown = m_session.page(0);
    if (shown && shown->thumbnail())
        inputs.thumbnail = *shown->thumbnail();
    if (!m_resultURLs.empty()) {
        // The first file is the one shown and the others go along as extras: three images give one
        // file and two extras.
        inputs.fileURL = m_resultURLs.front();
        inputs.extraFiles.assign(m_resultURLs.begin() + 1, m_resultURLs.end());
    }
    inputs.suggestionsLabel = localized("saved.suggestionsLabel", "Do more with this scan");
    const QVariantList offered = suggestions();
    for (int i = 0; i < offered.size(); ++i) {
        const QVariantMap entry = offered[i].toMap();
        // The index is captured by value, so each button keeps the number runSuggestion expects
        // after the loop has ended.
        inputs.suggestions.push_back({QUuid::createUuid(), entry["title"].toString().toStdString(),
                                      entry["symbol"].toString().toStdString(), [this, i] { runSuggestion(i); }});
    }
    inputs.onOpen = [] {};  // with a file the screen previews it itself
    inputs.onDone = [this] { closeCapture(); };
    return new SavedScreenModel(std::move(inputs),
                                {m_session.services().engine, m_env.requestReviewIfDue, m_env.showInFolder}, this);
}

void DocumentReviewModel::back() { emit dismissRequested(); }

// The session is emptied first and the callback comes last, since it may close the screen this
// model belongs to; no member is used after it.
void DocumentReviewModel::closeCapture()
{
    m_session.clear();
    if (m_onComplete)
        m_onComplete();
}

// Adding a page empties the session and closes the review without calling m_onComplete, so the
// capture itself is not reported as finished. Other indexes do nothing.
void DocumentReviewModel::runSuggestion(int index)
{
    if (index == 0) {
        m_session.clear();
        emit dismissRequested();
    } else if (index == 1 && !m_resultURLs.empty()) {
        // Setting the path is what opens the preview, and closePreview clears it again.
        m_previewURL = m_resultURLs.front();
        emit previewURLChanged();
    }
}

void DocumentReviewModel::closePreview()
{
    if (!m_previewURL)
        return;
    m_previewURL.reset();
    emit previewURLChanged();
}

}  // namespace quillo::camera
