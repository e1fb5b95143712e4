/*
 * Holds the pages and options of one capture and turns photos into finished frames. A photo enters
 * through addPage(), which straightens or crops it where the mode asks for that, appends it to
 * m_pages and renders it with its filter; preparedFrames() later takes over such renderings,
 * filters what has none and applies the rotation. This work runs in coroutines that may give way
 * at a co_await, and a page can be deleted in between, so they hold pages by QPointer. The setters
 * emit their signals only on a real change.
 */
#include "quillo/camera/CaptureSessionModel.h"

#include "quillo/camera/SessionImages.h"
#include "quillo/camera/RunOn.h"
#include "quillo/capture/DocumentDetector.h"
#include "quillo/capture/ImagePipeline.h"
#include "quillo/design/QtStrings.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/Localized.h"

#include <type_traits>

namespace quillo::camera {

using capture::CaptureMode;
using capture::ScanFilter;

namespace {


capture::IDPhotoSpec defaultIDPhotoSpec() { return {"35 × 45 mm", {35, 45}, 0.7, capture::IDPhotoSpec::Family::common}; }

}  // namespace

CaptureSessionModel::CaptureSessionModel(CaptureServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_idPhotoSpec(defaultIDPhotoSpec())
{
}

CaptureSessionModel::CaptureSessionModel(QObject* parent) : CaptureSessionModel(CaptureServices::shared(), parent) { }

// The spawned tasks use this model through a raw pointer, so they are cancelled before its members
// go.
CaptureSessionModel::~CaptureSessionModel() { m_tasks.cancelAll(); }

bool CaptureSessionModel::isDocumentMode(CaptureMode mode)
{
    // There is no default label, so a compiler can warn about an enumerator without a case; the
    // return after the switch covers values outside the enum.
    switch (mode) {
    case CaptureMode::scan:
    case CaptureMode::idCard:
    case CaptureMode::passport:
    case CaptureMode::book:
    case CaptureMode::whiteboard:
    case CaptureMode::slides:
    case CaptureMode::extractText: return true;
    case CaptureMode::idPhoto:
    case CaptureMode::timestamp:
    case CaptureMode::qrCode:
    case CaptureMode::translate:
    case CaptureMode::megaScan: return false;
    }
    return false;
}

void CaptureSessionModel::setMode(CaptureMode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    // Listeners to modeChanged still see the old batch flag, which is dropped just after. Coming
    // back to a document mode does not turn it on again.
    emit modeChanged();
    if (!isDocumentMode(mode))
        setBatchEnabled(false);
}

void CaptureSessionModel::setBatchEnabled(bool on)
{
    if (m_isBatchEnabled == on)
        return;
    m_isBatchEnabled = on;
    emit isBatchEnabledChanged();
}

// Forms the whole body of a setter: its `return` leaves the setter when nothing changed, and the
// by-value parameter is moved into the member before the signal, so listeners read the new value.
#define QUILLO_SET(member, value, signal) \
    if (member == value)                  \
        return;                           \
    member = std::move(value);            \
    emit signal();

void CaptureSessionModel::setScannedCode(std::optional<std::string> code) { QUILLO_SET(m_scannedCode, code, scannedCodeChanged) }
void CaptureSessionModel::setExtractedText(std::optional<std::string> text) { QUILLO_SET(m_extractedText, text, extractedTextChanged) }
void CaptureSessionModel::setTimestampPosition(QPointF position) { QUILLO_SET(m_timestampPosition, position, timestampPositionChanged) }
void CaptureSessionModel::setTimestampPlace(std::optional<std::string> place) { QUILLO_SET(m_timestampPlace, place, timestampPlaceChanged) }
void CaptureSessionModel::setIDPhotoSpec(capture::IDPhotoSpec spec) { QUILLO_SET(m_idPhotoSpec, spec, idPhotoSpecChanged) }
void CaptureSessionModel::setCardTemplate(capture::CardTemplate card) { QUILLO_SET(m_cardTemplate, card, cardTemplateChanged) }
// The three book setters share one signal, so a listener has to read all three options again.
void CaptureSessionModel::setBookSplitsSpread(bool on) { QUILLO_SET(m_bookSplitsSpread, on, bookOptionsChanged) }
void CaptureSessionModel::setBookRightToLeft(bool on) { QUILLO_SET(m_bookRightToLeft, on, bookOptionsChanged) }
void CaptureSessionModel::setBookSplitHorizontal(bool on) { QUILLO_SET(m_bookSplitHorizontal, on, bookOptionsChanged) }
void CaptureSessionModel::setSignAfterSave(bool on) { QUILLO_SET(m_signAfterSave, on, signAfterSaveChanged) }
void CaptureSessionModel::setPresetFilter(std::optional<ScanFilter> filter) { QUILLO_SET(m_presetFilter, filter, presetFilterChanged) }
void CaptureSessionModel::setErrorMessage(std::optional<std::string> message) { QUILLO_SET(m_errorMessage, message, errorMessageChanged) }

#undef QUILLO_SET

QString CaptureSessionModel::cardTemplateName() const { return design::toQString(capture::rawValue(m_cardTemplate)); }
QString CaptureSessionModel::errorMessageText() const { return design::toQString(m_errorMessage.value_or("")); }

void CaptureSessionModel::setWorking(bool working)
{
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    emit isWorkingChanged();
}

QList<QObject*> CaptureSessionModel::pageObjects() const
{
    QList<QObject*> out;
    out.reserve(m_pages.size());
    for (auto* page : m_pages)
        out.append(page);
    return out;
}

CapturedPage* CaptureSessionModel::page(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages[index] : nullptr;
}

QString CaptureSessionModel::pageCountText() const
{
    // One page has its own text; zero takes the plural form, as in "0 pages". The cast matches the
    // count to %lld.
    if (m_pages.size() == 1)
        return design::toQString(foundation::localized("capture.session.pageCount.one", "1 page"));
    return design::toQString(foundation::localizedFormat("capture.session.pageCount.other", "%lld pages",
                                                             static_cast<long long>(m_pages.size())));
}

// The expected width divided by height, for example 35 / 45, about 0.78, for an ID photo. No value
// means that any shape will do, and addPage() then has no centred crop to fall back on.
std::optional<double> CaptureSessionModel::expectedAspect() const
{
    switch (m_mode) {
    case CaptureMode::idCard:
        if (auto size = capture::physicalSize(m_cardTemplate))
            return size->width / size->height;
        return std::nullopt;
    case CaptureMode::passport: return 0.704;
    case CaptureMode::idPhoto: return 35.0 / 45.0;
    default: return std::nullopt;
    }
}

ScanFilter CaptureSessionModel::initialFilter() const
{
    // The mode is tested before the preset: a preset filter replaces the whiteboard or slides
    // default, but a timestamp photo stays original whatever the preset says.
    if (!isDocumentMode(m_mode))
        return ScanFilter::original;
    if (m_presetFilter)
        return *m_presetFilter;
    switch (m_mode) {
    case CaptureMode::whiteboard: return ScanFilter::whiteboard;
    case CaptureMode::slides: return ScanFilter::slides;
    default: return ScanFilter::autoFilter;
    }
}

void CaptureSessionModel::replacePages(QList<CapturedPage*> pages)
{
    // Pages found in both lists survive. The others are deleted later, not here, so code that
    // still holds the old list during pagesChanged does not meet freed objects.
    for (auto* old : m_pages)
        if (!pages.contains(old))
            old->deleteLater();  // a task still holding it sees its QPointer go null
    m_pages = std::move(pages);
    emit pagesChanged();
}

void CaptureSessionModel::removePage(const QUuid& id)
{
    QList<CapturedPage*> kept;
    for (auto* page : m_pages)
        if (page->id() != id)
            kept.append(page);
    // Equal sizes mean that no page had this id, and then no signal goes out.
    if (kept.size() != m_pages.size())
        replacePages(std::move(kept));
}

void CaptureSessionModel::removePageById(const QString& id) { removePage(QUuid::fromString(id)); }

void CaptureSessionModel::removeLastPage()
{
    if (m_pages.isEmpty())
        return;
    // Works on a copy, because replacePages() compares the new list with m_pages to find the page
    // to delete.
    auto kept = m_pages;
    kept.removeLast();
    replacePages(std::move(kept));
}

// Drops the pages and results but leaves the mode, filter, card and book options as they are for
// the next capture.
void CaptureSessionModel::clear()
{
    if (!m_pages.isEmpty())
        replacePages({});
    setScannedCode(std::nullopt);
    setExtractedText(std::nullopt);
    setErrorMessage(std::nullopt);
}

void CaptureSessionModel::spawn(concurrency::Task<void> task)
{
    m_tasks.spawn(std::move(task), &concurrency::MainExecutor::shared());
}

void CaptureSessionModel::addPageData(const QByteArray& data)
{
    // The task may run on after the caller's array is gone, so it gets its own copy of the bytes.
    Bytes bytes(data.begin(), data.end());
    // The values are passed as parameters, not captured: a coroutine keeps its parameters in its
    // own frame, while captures would die with this temporary lambda at the end of the statement.
    spawn([](CaptureSessionModel* self, Bytes photo) -> concurrency::Task<void> {
        co_await self->addPage(std::move(photo));
    }(this, std::move(bytes)));
}

// Detects the page's outline and flattens it, or failing that crops to the expected aspect. A
// passport photo without a found outline is cropped to 0.704; a plain scan without one has no
// aspect and goes in without flattened data. The page joins m_pages only after these steps, so no
// listener sees it half made. The result is null if the page was deleted meanwhile.
concurrency::Task<QPointer<CapturedPage>> CaptureSessionModel::addPage(Bytes data)
{
    Bytes original = co_await normalizedOrientationOffMain(std::move(data));
    QPointer<CapturedPage> page = new CapturedPage(std::move(original), initialFilter(), this);

    if (isDocumentMode(m_mode)) {
        const auto aspect = expectedAspect();
        const auto quad = co_await m_services.detector.detect(page->originalData(), aspect);
        // The page belongs to this model and may have been deleted during the await; a lost page
        // ends the work without being appended. The same test follows the later waits.
        if (!page)
            co_return page;
        bool flattened = false;
        if (quad) {
            try {
                auto straight = co_await m_services.detector.flatten(page->originalData(), *quad);
                if (page) {
                    page->setFlattenedData(std::move(straight));
                    flattened = true;
                }
            } catch (const capture::ImagePipelineFailure&) {
                // Falls back to the centred crop below, as when nothing is found.
            }
        }
        if (!page)
            co_return page;
        if (!flattened && aspect) {
            auto crop = co_await centerCropOffMain(page->originalData(), *aspect);
            if (page && crop)
                page->setFlattenedData(std::move(*crop));
        }
    }
    if (!page)
        co_return page;
    // m_pages is read only now, after the waits above, so pages that other runs appended in the
    // meantime are kept.
    auto pages = m_pages;
    pages.append(page.data());
    m_pages = std::move(pages);
    emit pagesChanged();
    // The page is already listed at this point, so it can show before its rendering is ready.
    co_await refreshThumbnail(page);
    // The page keeps its encoded bytes alone; the pixels of its steps go.
    foundation::releaseFreedMemory();
    co_return page;
}

concurrency::Task<void> CaptureSessionModel::addPages(std::vector<Bytes> images)
{
    // One image at a time: the pages keep the order of the images, and a later image waits until
    // the earlier one has been rendered.
    for (auto& image : images)
        co_await addPage(std::move(image));
}

concurrency::Task<void> CaptureSessionModel::refreshThumbnail(QPointer<CapturedPage> page)
{
    if (!page)
        co_return;
    // Filter and source are noted before the await and handed over with the result, because either
    // may change on the page while the pipeline works; the rendering is thus labelled with what it
    // was really made from.
    const ScanFilter filter = page->filter();
    const CapturedPage::Data source = page->sourceHandle();
    // An upright page without a filter is its own rendering: nothing to encode.
    if (filter == ScanFilter::original && capture::ImagePipeline::orientation(*source) == 1) {
        page->setRendering(source, filter, source);
        co_return;
    }
    // Rendered as the page is prepared (PNG for black and white, else JPEG of
    // quality 0.9), so that preparing the page takes this rendering over and
    // neither filters nor encodes it again.
    std::optional<Bytes> rendering;
    // A pipeline failure leaves `rendering` empty and leads to the fallback below; other
    // exceptions pass on to the caller.
    try {
        rendering = co_await m_services.pipeline.process(*source, filter);
    } catch (const capture::ImagePipelineFailure&) {
    }
    if (!page)
        co_return;
    if (rendering)
        page->setRendering(std::make_shared<const Bytes>(std::move(*rendering)), filter, source);
    else
        page->setThumbnail(*source);  // the unfiltered source stands in
}

concurrency::Task<void> CaptureSessionModel::applyFilterToAll(ScanFilter filter)
{
    // Two passes: all pages take the filter first, then they are rendered one by one. The separate
    // list of weak pointers stays valid if m_pages changes during a wait, and a page deleted by
    // then is skipped in refreshThumbnail().
    std::vector<QPointer<CapturedPage>> pages;
    for (auto* page : m_pages) {
        page->setFilter(filter);
        pages.emplace_back(page);
    }
    for (auto& page : pages)
        co_await refreshThumbnail(page);
}

void CaptureSessionModel::rotate(CapturedPage* page, int delta)
{
    // The mask keeps the result within 0 to 3, for negative turns too: 0 with a delta of -1 gives
    // 3, and 3 with a delta of 1 gives 0.
    if (page)
        page->setRotationQuarters((page->rotationQuarters() + delta) & 3);
}

// Works from the mode and page list as they were at the start, so later additions are not
// included. Frames come out in page order, but a removed page leaves no gap, so an index here need
// not match one in m_pages. A pipeline failure is not caught: it ends the whole run and reaches
// the caller.
concurrency::Task<std::vector<Bytes>> CaptureSessionModel::preparedFrames()
{
    const CaptureMode mode = m_mode;
    std::vector<QPointer<CapturedPage>> pages(m_pages.begin(), m_pages.end());
    std::vector<Bytes> frames;
    frames.reserve(pages.size());
    for (auto& page : pages) {
        if (!page)
            continue;  // removed while an earlier page was being prepared
        const ScanFilter filter = page->filter();
        // Outside the document modes the page's filter is ignored and its source is used
        // unchanged, even if the page was taken in another mode.
        const bool filtered = isDocumentMode(mode) && filter != ScanFilter::original;
        const Bytes* rendering = filtered ? page->currentRendering() : nullptr;
        // Copied before any wait, because the pointer leads into the page, which may be deleted or
        // rendered again during one.
        Bytes bytes = rendering ? *rendering : page->sourceData();
        if (filtered && !rendering)
            bytes = co_await m_services.pipeline.process(std::move(bytes), filter);  // PNG for B&W, else JPEG 0.9
        // Rotation comes last and is not part of the stored rendering, so turning a page never
        // calls for filtering it again.
        if (page && page->rotationQuarters() != 0)
            bytes = co_await rotatedOffMain(std::move(bytes), page->rotationQuarters());
        frames.push_back(std::move(bytes));
    }
    co_return frames;
}

}  // namespace quillo::camera
