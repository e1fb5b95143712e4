#include "quillo/editor/DocumentEditorScreen.h"

#include "quillo/design/QtStrings.h"

#include "quillo/design/ErrorText.h"
#include "quillo/editor/EditorBars.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/pdf/engine/PaperFit.h"
#include "quillo/pdf/engine/PaperSize.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/SignatureStore.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/imaging/Image.h"

#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <array>

namespace quillo::editor {

using concurrency::Task;
using foundation::localized;
using foundation::localizedFormat;

namespace {

struct ToolButton {
    std::string_view id, key, english, symbol;
};

constexpr std::array<ToolButton, 15> kTools{{
    {"add", "editor.toolbar.add", "Add", "plus.rectangle.on.rectangle"},
    {"pages", "editor.toolbar.pages", "Pages", "square.grid.2x2"},
    {"preview", "editor.toolbar.preview", "Preview", "eye"},
    {"text", "editor.toolbar.text", "Text", "textformat"},
    {"markup", "editor.toolbar.markup", "Markup", "scribble"},
    {"blur", "editor.toolbar.blur", "Blur", "circle.slash"},
    {"shapes", "editor.toolbar.shapes", "Shapes", "square.on.circle"},
    {"watermark", "editor.toolbar.watermark", "Watermark", "drop"},
    {"signature", "editor.toolbar.signature", "Signature", "signature"},
    {"editText", "editor.toolbar.editText", "Edit Text", "character.cursor.ibeam"},
    {"numbering", "editor.toolbar.numbering", "Numbering", "number"},
    {"image", "editor.toolbar.image", "Image", "photo.badge.plus"},
    {"forms", "editor.toolbar.forms", "Forms", "checklist"},
    {"fields", "editor.toolbar.fields", "Fields", "text.badge.plus"},
    {"rotate", "editor.toolbar.rotate", "Rotate", "rotate.right"},
}};


// What a picked picture is placed as. A picture item covers at most a page:
// a grey or colour JPEG within that keeps its own bytes (the PDF takes them
// as they are, so the saved file grows by the photo and no more); a larger
// one, or another kind of picture, is decoded reduced to what a page shows
// (a JPEG scales as it decodes) and encoded once, a photo as JPEG. Null when
// the data is no picture that decodes.
std::optional<std::vector<std::uint8_t>> placedPicture(std::vector<std::uint8_t> bytes)
{
    constexpr imaging::DecodeLimits kPlaced{.maxPixels = 16'000'000, .maxSide = 8'000, .reduce = true};
    const auto info = imaging::probe(bytes);
    if (!info)
        return std::nullopt;
    const bool jpeg = info->format == imaging::ImageFormat::jpeg;
    const bool keepsBytes = jpeg && (info->components == 1 || info->components == 3)
                            && std::uint64_t(info->width) * std::uint64_t(info->height) <= kPlaced.maxPixels
                            && std::max(info->width, info->height) <= kPlaced.maxSide;
    if (keepsBytes) {
        // Read through at an eighth of its size: kept bytes must decode too.
        constexpr imaging::DecodeLimits kCheck{.maxPixels = 1'000'000, .maxSide = 1'000, .reduce = true};
        if (!imaging::decode(bytes, kCheck))
            return std::nullopt;
        return bytes;
    }
    const auto picture = imaging::decode(bytes, kPlaced);
    if (!picture)
        return std::nullopt;
    return jpeg ? imaging::encodeJPEG(*picture, 0.9) : imaging::encodePNG(*picture);
}

// Spaces and tabs only: a line break is part of the name the user typed.
bool isBlank(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

}  // namespace

std::string_view rawValue(EditorSheet sheet)
{
    switch (sheet) {
    case EditorSheet::items: return "items";
    case EditorSheet::history: return "history";
    case EditorSheet::more: return "more";
    case EditorSheet::fieldSettings: return "fieldSettings";
    }
    return {};
}

std::optional<EditorSheet> editorSheet(std::string_view raw)
{
    for (const auto sheet : {EditorSheet::items, EditorSheet::history, EditorSheet::more, EditorSheet::fieldSettings})
        if (rawValue(sheet) == raw)
            return sheet;
    return std::nullopt;
}

DocumentEditorScreen::DocumentEditorScreen(storage::StoredDocument document,
                                           std::optional<navigation::EditorTool> openingTool,
                                           std::optional<int> openingPage,
                                           std::function<void(const storage::StoredDocument&)> onDocumentChanged,
                                           Services services, QObject* parent)
    : QObject(parent), m_document(std::move(document)), m_openingTool(openingTool), m_openingPage(openingPage),
      m_onDocumentChanged(std::move(onDocumentChanged)), m_services(std::move(services)),
      m_clock(m_services.clock ? *m_services.clock : concurrency::Clock::system()),
      m_model(std::make_unique<EditorModel>(m_document, m_services.editing)),
      m_addPages({m_services.openAddPagesCamera, m_services.maxImageBytes, m_services.editing.hapticsEnabled,
                  m_services.editing.haptics},
                 [this](std::function<Task<void>(EditorSession&)> change) {
                     return changeDocument(std::move(change));
                 })
{
    EditorModel* model = m_model.get();
    // Every grouped value is taken before any signal goes out: a view that
    // reacts to one may change the model again, and must find the rest told.
    const auto refresh = [this] {
        std::vector<void (DocumentEditorScreen::*)()> toTell;
        auto take = [&](auto& last, auto now, void (DocumentEditorScreen::*signal)()) {
            if (last == now)
                return;
            last = std::move(now);
            if (std::find(toTell.begin(), toTell.end(), signal) == toTell.end())
                toTell.push_back(signal);
        };
        take(m_lastContent, content(), &DocumentEditorScreen::contentChanged);
        take(m_lastHeader, showsHeader(), &DocumentEditorScreen::modesChanged);
        take(m_lastBottom, bottomBar(), &DocumentEditorScreen::modesChanged);
        take(m_lastCover, toolPanelCover(), &DocumentEditorScreen::toolPanelCoverChanged);
        take(m_lastWorking, isWorking(), &DocumentEditorScreen::isWorkingChanged);
        take(m_lastCounter, pageCounterText(), &DocumentEditorScreen::pageCounterTextChanged);
        take(m_lastBadge, itemBadgeText() + itemBadgeAccessibleName(), &DocumentEditorScreen::itemBadgeChanged);
        take(m_lastZoomReset, showsZoomReset(), &DocumentEditorScreen::zoomResetChanged);
        take(m_lastZoomText, zoomResetText(), &DocumentEditorScreen::zoomResetChanged);
        take(m_lastUndo, undoAccessibleName() + u'\n' + redoAccessibleName(), &DocumentEditorScreen::undoTextsChanged);
        followCover();
        for (const auto signal : toTell)
            (this->*signal)();
    };
    m_lastContent = content();
    m_lastHeader = showsHeader();
    m_lastBottom = bottomBar();
    m_lastCover = toolPanelCover();
    m_lastWorking = isWorking();
    m_lastCounter = pageCounterText();
    m_lastBadge = itemBadgeText() + itemBadgeAccessibleName();
    m_lastZoomReset = showsZoomReset();
    m_lastZoomText = zoomResetText();
    m_lastUndo = undoAccessibleName() + u'\n' + redoAccessibleName();
    m_refresh = refresh;

    for (const auto signal : {&EditorModel::pageCountChanged, &EditorModel::openFailureChanged,
                              &EditorModel::openPanelChanged, &EditorModel::isWorkingChanged,
                              &EditorModel::visiblePageChanged, &EditorModel::itemsChanged})
        connect(model, signal, this, refresh);
    connect(model->pageGrid(), &PageGridState::isShownChanged, this, refresh);
    connect(model->placing(), &PlacingState::changed, this, refresh);
    connect(model->selected(), &SelectedItemState::editingIDChanged, this, refresh);
    connect(model->selected(), &SelectedItemState::changed, this, refresh);
    connect(model->pageText(), &PageTextState::isEditingChanged, this, refresh);
    connect(model->watermark(), &WatermarkBarState::isEditingChanged, this, refresh);
    connect(model->watermark(), &WatermarkBarState::isAppliedChanged, this, refresh);
    connect(model->numbering(), &NumberingBarState::isEditingChanged, this, refresh);
    connect(model->numbering(), &NumberingBarState::isAppliedChanged, this, refresh);
    connect(model->undoHistory(), &UndoHistoryState::changed, this, refresh);
    connect(model->markup(), &MarkupBarState::isActiveChanged, this, [this, refresh] {
        if (m_model->markup()->isActive())
            setZoom(1.0);
        refresh();
    });
    connect(model, &EditorModel::nameChanged, this, &DocumentEditorScreen::nameTextsChanged);
    connect(model, &EditorModel::pageCountChanged, this, [this] { pageCountChanged(); });
    connect(model, &EditorModel::aspectsChanged, this,
            [this] { m_cells.setPages(session().pageCount(), session().aspects()); });
    // "Show" in the items list reveals an item: the list scrolls to its page.
    connect(model, &EditorModel::scrollTargetChanged, this, [this] {
        if (m_model->scrollTarget() >= 0)
            requestScroll(m_model->scrollTarget(), true);
    });
    m_cells.setOnPageShown([this](int page) { pageCellShown(page); });
}

DocumentEditorScreen::~DocumentEditorScreen()
{
    m_tasks.cancelAll();
    m_model->disconnect(this);
}

// The signature cover gets a fresh sheet each time it opens; its answer is
// placeSignature's.
void DocumentEditorScreen::followCover()
{
    const bool signing = m_lastCover == u"signature";
    if (signing == (m_signatureSheet != nullptr))
        return;
    if (!signing) {
        m_signatureSheet->disconnect(this);
        m_endedSignatureSheet = std::move(m_signatureSheet);
        return;
    }
    m_endedSignatureSheet.reset();
    auto& store = m_services.signatures ? *m_services.signatures : storage::SignatureStore::shared();
    m_signatureSheet = std::make_unique<signature::SignatureSheetModel>(signature::SignatureSheetServices{store});
    // Queued: the sheet closes once the tap that answered has been handled
    // in full, so no part of that tap reaches the page as the placing tap.
    connect(m_signatureSheet.get(), &signature::SignatureSheetModel::done, this,
            [this](const QByteArray& png) { placeSignature(png); }, Qt::QueuedConnection);
    connect(m_signatureSheet.get(), &signature::SignatureSheetModel::cancelled, this,
            [this] { placeSignature(QByteArray()); }, Qt::QueuedConnection);
}

void DocumentEditorScreen::launch(Task<void> task) { m_tasks.spawn(std::move(task)); }

std::filesystem::path DocumentEditorScreen::fileURL() const
{
    return m_services.editing.files.documentsURL() / m_model->session().stored().relativePath;
}

void DocumentEditorScreen::playSelection() const
{
    const auto& editing = m_services.editing;
    if (editing.hapticsEnabled && !editing.hapticsEnabled())
        return;
    if (editing.haptics)
        editing.haptics(EditorHaptic::selection);
}

// --- fields ---

void DocumentEditorScreen::setShowsRename(bool shows)
{
    if (m_showsRename == shows)
        return;
    m_showsRename = shows;
    emit showsRenameChanged();
}

void DocumentEditorScreen::setRenameText(const QString& text)
{
    if (m_renameText == text)
        return;
    m_renameText = text;
    emit renameTextChanged();
}

void DocumentEditorScreen::setPreviewURL(const QString& url)
{
    if (m_previewURL == url)
        return;
    m_previewURL = url;
    emit previewURLChanged();
}

void DocumentEditorScreen::setZoom(double zoom)
{
    if (!std::isfinite(zoom) || m_zoom == zoom)
        return;
    m_zoom = zoom;
    emit zoomChanged();
    m_refresh();
}

void DocumentEditorScreen::setScrollToPage(int page)
{
    page = std::max(page, -1);
    if (m_scrollToPage == page)
        return;
    m_scrollToPage = page;
    // The view scrolls to the page while this is emitted.
    m_cells.setJumping(true);
    emit scrollToPageChanged();
    m_cells.setJumping(false);
}

void DocumentEditorScreen::setImmersive(bool immersive)
{
    if (m_isImmersive == immersive)
        return;
    m_isImmersive = immersive;
    emit isImmersiveChanged();
    m_refresh();
}

QString DocumentEditorScreen::openSheet() const
{
    return m_openSheet ? QString::fromLatin1(rawValue(*m_openSheet)) : QString();
}

void DocumentEditorScreen::setOpenSheet(const QString& sheet)
{
    const auto value = editorSheet(sheet.toStdString());
    if (m_openSheet == value)
        return;
    m_openSheet = value;
    emit openSheetChanged();
}

void DocumentEditorScreen::setChanging(bool changing)
{
    m_changing = changing;
    m_refresh();
}

void DocumentEditorScreen::setOffersLeaveWithoutSaving(bool offers)
{
    if (m_offersLeaveWithoutSaving == offers)
        return;
    m_offersLeaveWithoutSaving = offers;
    emit offersLeaveWithoutSavingChanged();
}

void DocumentEditorScreen::setConfirmsDelete(bool confirms)
{
    if (m_confirmsDelete == confirms)
        return;
    m_confirmsDelete = confirms;
    emit confirmsDeleteChanged();
}

// --- what the view shows ---

QString DocumentEditorScreen::content() const
{
    if (m_model->pageCount() < 1)
        return m_model->openFailure().isEmpty() ? QStringLiteral("placeholder") : QStringLiteral("unreadable");
    return m_model->pageGrid()->isShown() ? QStringLiteral("grid") : QStringLiteral("pages");
}

bool DocumentEditorScreen::showsHeader() const
{
    const EditorSession& s = session();
    return !s.isPlacing() && !s.editingTextID() && !s.isMarkingUp() && !s.isEditingPageText() && !m_isImmersive &&
           !s.isEditingWatermark() && !s.isEditingNumbering();
}

BottomBarState DocumentEditorScreen::bottomBarState() const
{
    const EditorSession& s = session();
    return {s.editingTextID().has_value(), s.isEditingPageText(), s.isMarkingUp(), s.isEditingWatermark(),
            s.isEditingNumbering(), s.openPanel(), s.hasSelection(), s.isPlacing(), m_isImmersive};
}

QString DocumentEditorScreen::bottomBar() const
{
    return design::toQString(std::string(rawValue(editor::bottomBar(bottomBarState()))));
}

QString DocumentEditorScreen::toolPanelCover() const
{
    const QString panel = m_model->openPanel();
    return panel == u"signature" || panel == u"paperSize" ? panel : QString();
}

QString DocumentEditorScreen::placeholderText() const
{
    return design::toQString(localizedFormat("editor.header.opening", "Opening %@", session().name()));
}

QString DocumentEditorScreen::pageCounterText() const
{
    return design::toQString(localizedFormat("editor.header.pageCounter", "%lld / %lld",
                                 static_cast<long long>(m_model->visiblePage()) + 1,
                                 static_cast<long long>(std::max(m_model->pageCount(), 1))));
}

bool DocumentEditorScreen::showsZoomReset() const { return !session().isMarkingUp() && m_zoom > 1.01; }

QString DocumentEditorScreen::zoomResetText() const
{
    return QString::number(m_zoom, 'f', 1) + QStringLiteral("×");
}

QString DocumentEditorScreen::itemBadgeText() const
{
    const int n = m_model->itemCount();
    if (n == 0)
        return design::toQString(localized("editor.header.original", "ORIGINAL"));
    if (n == 1)
        return design::toQString(localized("editor.header.itemSingular", "1 ITEM"));
    return design::toQString(localizedFormat("editor.header.itemsPlural", "%lld ITEMS", static_cast<long long>(n)));
}

QString DocumentEditorScreen::itemBadgeAccessibleName() const
{
    const int n = m_model->itemCount();
    if (n == 0)
        return design::toQString(localized("editor.header.originalAccessibility", "Original document, nothing added"));
    return design::toQString(localizedFormat("editor.header.itemsAccessibility", "%lld items on this document",
                                 static_cast<long long>(n)));
}

QString DocumentEditorScreen::renameAccessibleName() const
{
    return design::toQString(localizedFormat("Rename %@", "Rename %@", session().name()));
}

QString DocumentEditorScreen::undoAccessibleName() const
{
    const QString label = m_model->undoHistory()->undoLabel();
    if (!m_model->undoHistory()->canUndo())
        return design::toQString(localized("editor.toolbar.undoFallback", "Undo"));
    return design::toQString(localizedFormat("editor.toolbar.undoAccessibility", "Undo %@", label.toStdString()));
}

QString DocumentEditorScreen::redoAccessibleName() const
{
    const QString label = m_model->undoHistory()->redoLabel();
    if (!m_model->undoHistory()->canRedo())
        return design::toQString(localized("editor.toolbar.redoFallback", "Redo"));
    return design::toQString(localizedFormat("editor.toolbar.redoAccessibility", "Redo %@", label.toStdString()));
}

QString DocumentEditorScreen::deleteQuestion() const
{
    return design::toQString(localizedFormat("editor.delete.question", "Delete “%@”?", session().name()));
}

QVariantList DocumentEditorScreen::tools() const
{
    QVariantList list;
    for (const auto& tool : kTools)
        list.append(QVariantMap{{"id", QString::fromLatin1(tool.id)},
                                {"title", design::toQString(localized(tool.key, tool.english))},
                                {"symbol", QString::fromLatin1(tool.symbol)}});
    return list;
}

QStringList DocumentEditorScreen::moreActions() const
{
    QStringList list;
    for (const auto action : kit::kAllMoreActions)
        list.append(QString::fromLatin1(kit::rawValue(action)));
    return list;
}

// --- life cycle ---

void DocumentEditorScreen::appear()
{
    if (m_appeared)
        return;
    m_appeared = true;
    launch(concurrency::taskFrom([this]() -> Task<void> {
        co_await session().load();
        m_cells.setPages(session().pageCount(), session().aspects());
        openRequestedTool();
    }));
}

void DocumentEditorScreen::pageCountChanged()
{
    m_cells.setPages(session().pageCount(), session().aspects());
    const int n = m_model->pageCount();
    if (!m_openingPage || n <= 0 || m_hasJumped)
        return;
    m_hasJumped = true;
    const int target = std::min(n - 1, std::max(*m_openingPage, 0));
    if (m_model->visiblePage() != target)
        m_model->setVisiblePage(target);
    requestScroll(m_model->visiblePage(), false);
}

void DocumentEditorScreen::requestScroll(int page, bool clearsModelTarget)
{
    setScrollToPage(page);
    m_jumpReset.cancel();
    const std::uint64_t request = ++m_jumpRequest;
    m_jumpReset = m_tasks.spawn(concurrency::taskFrom([this, request, clearsModelTarget]() -> Task<void> {
        try {
            co_await m_clock.sleep(kJumpHold);
        } catch (const concurrency::CancellationError&) {
            // Cleared at once; a newer request keeps its page.
        }
        if (request != m_jumpRequest)
            co_return;
        setScrollToPage(-1);
        if (clearsModelTarget)
            m_model->setScrollTarget(-1);
    }));
}

void DocumentEditorScreen::dismiss()
{
    m_leaveGuard.markGone();
    emit dismissed();
    disappeared();
}

void DocumentEditorScreen::disappeared()
{
    if (const auto flow = std::exchange(m_handingOff, std::nullopt); flow && m_services.router)
        m_services.router->setFlow(*flow);
    if (std::exchange(m_handingOffToShare, false) && m_services.router)
        m_services.router->setShowsNetworkShare(true);
}

// --- opening tools and placements ---

void DocumentEditorScreen::openRequestedTool()
{
    if (!m_openingTool)
        return;
    using T = navigation::EditorTool;
    EditorSession& s = session();
    switch (*m_openingTool) {
    case T::watermark: s.beginWatermark(); break;
    case T::signature: s.setOpenPanel(EditorPanel::signature); break;
    case T::markup: s.beginMarkup(); break;
    case T::image: s.setShowsImagePicker(true); break;
    case T::forms: s.setOpenPanel(EditorPanel::forms); break;
    case T::fields: s.setOpenPanel(EditorPanel::fields); break;
    case T::paperSize: s.setOpenPanel(EditorPanel::paperSize); break;
    case T::blur: armBlurPlacement(); break;
    case T::shapes: s.setOpenPanel(EditorPanel::shapes); break;
    case T::text: armTextPlacement(); break;
    case T::numbering: s.beginNumbering(); break;
    }
}

void DocumentEditorScreen::arm(OverlayItem::Kind kind, graphics::Size size, std::string hint, bool beginsEditing)
{
    EditorSession& s = session();
    s.setPendingKind(std::move(kind));
    s.setPendingSize(size);
    s.setPendingRotation(0);
    s.setPendingHint(std::move(hint));
    s.setPendingBeginsEditing(beginsEditing);
    s.setSelection(std::nullopt);
    s.setEditingTextID(std::nullopt);
}

void DocumentEditorScreen::armTextPlacement()
{
    OverlayItem::TextStyle style;
    style.relativeSize = 0.045;
    style.colorHex = 0x111111;
    style.opacity = 1;
    style.isBold = true;
    arm(OverlayItem::Text{style}, {0.5, 0.08}, localized("editor.hint.textPlace", "Tap the page to place the text."),
        true);
}

void DocumentEditorScreen::armBlurPlacement()
{
    arm(OverlayItem::Blur{0.08}, {0.5, 0.12}, localized("editor.hint.blurPlace", "Tap what you want blurred."), false);
}

void DocumentEditorScreen::cancelPlacement()
{
    session().setPendingKind(std::nullopt);
    session().setPendingHint(std::nullopt);
}

void DocumentEditorScreen::placeSignature(const QByteArray& png)
{
    session().setOpenPanel(std::nullopt);
    if (png.isEmpty())
        return;
    std::vector<std::uint8_t> data(png.begin(), png.end());
    arm(OverlayItem::Image{OverlayItem::ImagePayload(std::move(data), false)}, {0.42, 0.16},
        localized("editor.hint.signaturePlace", "Tap where the signature goes."), false);
}

void DocumentEditorScreen::choosePageInGrid(int page)
{
    if (page < 0 || page >= m_model->pageCount())
        return;
    m_model->pageGrid()->setShown(false);
    if (m_model->visiblePage() != page)
        m_model->setVisiblePage(page);
    else
        m_model->render(page);
    requestScroll(page, false);
}

void DocumentEditorScreen::toggleItemLock(const QString& id)
{
    m_model->toggleLock(id);
    playSelection();
}

void DocumentEditorScreen::closePanel()
{
    if (session().openPanel())
        session().setOpenPanel(std::nullopt);
}

void DocumentEditorScreen::armShape(const QString& form, bool filled)
{
    const auto value = OverlayItem::ShapeStyle::formFromRawValue(form.toStdString());
    if (!value)
        return;
    closePanel();
    arm(OverlayItem::Shape{EditorBars::pickedShape(*value, filled)}, kArmedShapeSize, shapeHint(*value), false);
}

void DocumentEditorScreen::armFormMark(int index)
{
    auto marks = formMarks();
    if (index < 0 || index >= static_cast<int>(marks.size()))
        return;
    auto& mark = marks[static_cast<std::size_t>(index)];
    closePanel();
    auto hint = formMarkHint(mark);
    arm(std::move(mark.kind), mark.size, std::move(hint), false);
}

void DocumentEditorScreen::placeField(const QString& shape)
{
    closePanel();
    m_model->placing()->startField(shape);
}

void DocumentEditorScreen::detectBlanks()
{
    closePanel();
    // The page is read when the detection starts, not when it was asked for.
    QMetaObject::invokeMethod(this, [this] { m_model->detectFields(m_model->visiblePage()); }, Qt::QueuedConnection);
}

void DocumentEditorScreen::closeToolPanel()
{
    if (!toolPanelCover().isEmpty())
        session().setOpenPanel(std::nullopt);
}

void DocumentEditorScreen::submitPaperSize(const QString& paper, const QString& fit)
{
    session().setOpenPanel(std::nullopt);
    const auto size = pdf::paperSizeFromRawValue(paper.toStdString());
    const auto how = pdf::paperFitFromRawValue(fit.toStdString());
    if (!size || !how)
        return;
    changeDocument([size = *size, how = *how](EditorSession& s) { return s.document().changePaperSize(size, how); });
}

void DocumentEditorScreen::placePickedImage(const QStringList& localFiles)
{
    session().setShowsImagePicker(false);
    if (localFiles.isEmpty())
        return;
    launch(placePickedImageTask(localFiles.front().toStdString()));
}

Task<void> DocumentEditorScreen::placePickedImageTask(std::filesystem::path file)
{
    const std::uintmax_t limit = m_services.maxImageBytes;
    auto* main = concurrency::currentExecutor();
    // Read and checked away from the main thread: a photo is megabytes.
    co_await concurrency::on(concurrency::ThreadPool::shared());
    std::optional<std::vector<std::uint8_t>> picture;
    if (auto bytes = imaging::readFile(file, limit))
        picture = placedPicture(std::move(*bytes));
    co_await concurrency::on(*main);
    if (!picture)
        co_return;  // not a picture: nothing is armed, and nothing is said
    arm(OverlayItem::Image{OverlayItem::ImagePayload(std::move(*picture), false)}, {0.55, 0.55},
        localized("editor.hint.imagePlace", "Tap where the image goes."), false);
}

// --- adding pages ---

bool DocumentEditorScreen::changeDocument(std::function<Task<void>(EditorSession&)> change)
{
    if (isWorking())
        return false;
    setChanging(true);
    launch(concurrency::taskFrom([this, change = std::move(change)]() -> Task<void> {
        co_await change(session());
        setChanging(false);
    }));
    return true;
}

// --- toolbar and page list ---

void DocumentEditorScreen::performTool(const QString& id)
{
    EditorSession& s = session();
    if (id == u"add")
        m_addPages.setShowsAddPage(true);
    else if (id == u"pages")
        s.setShowsPageGrid(!s.showsPageGrid());
    else if (id == u"preview")
        setPreviewURL(QUrl::fromLocalFile(QString::fromStdString(fileURL().string())).toString());
    else if (id == u"text")
        armTextPlacement();
    else if (id == u"markup")
        s.beginMarkup();
    else if (id == u"blur")
        armBlurPlacement();
    else if (id == u"shapes")
        s.setOpenPanel(EditorPanel::shapes);
    else if (id == u"watermark")
        s.beginWatermark();
    else if (id == u"signature")
        s.setOpenPanel(EditorPanel::signature);
    else if (id == u"editText")
        m_model->pageText()->find();
    else if (id == u"numbering")
        s.beginNumbering();
    else if (id == u"image")
        s.setShowsImagePicker(true);
    else if (id == u"forms")
        s.setOpenPanel(EditorPanel::forms);
    else if (id == u"fields")
        s.setOpenPanel(EditorPanel::fields);
    else if (id == u"rotate") {
        const std::int64_t page = s.visiblePage();
        changeDocument([page](EditorSession& session) { return session.document().rotatePage(page, 90); });
    }
}

void DocumentEditorScreen::save()
{
    if (!m_model->hasUnsavedChanges() || isWorking())
        return;
    m_model->save();
}

void DocumentEditorScreen::scrolledToPage(int page)
{
    // A new layout moves the view to keep the reader's place: that is no scroll.
    if (page == m_model->visiblePage() || m_cells.isRelayingOut())
        return;
    m_model->setVisiblePage(page);
    if (!session().isMarkingUp())
        playSelection();
}

void DocumentEditorScreen::pageCellShown(int page)
{
    if (page != m_model->visiblePage())
        m_model->setVisiblePage(page);
}

void DocumentEditorScreen::showHistory()
{
    if (session().history().empty())
        return;
    setOpenSheet(QStringLiteral("history"));
    playSelection();
}

// --- title bar ---

void DocumentEditorScreen::leave()
{
    if (!isWorking())
        launch(leaveTask(true));
}

void DocumentEditorScreen::leaveWithoutSaving()
{
    setOffersLeaveWithoutSaving(false);
    session().setErrorMessage(std::nullopt);
    launch(leaveTask(false));
}

Task<void> DocumentEditorScreen::leaveTask(bool saving)
{
    if (!m_leaveGuard.begin())
        co_return;
    bool safe = true;
    if (saving)
        safe = co_await m_leaveGuard.saveUnsaved();
    if (!safe) {
        // The work is not safe: stay, with the save's error and a way out.
        m_leaveGuard.end();
        setOffersLeaveWithoutSaving(true);
        co_return;
    }
    co_await m_services.library.reload();
    m_leaveGuard.end();
    dismiss();
}

void DocumentEditorScreen::beginRename()
{
    setRenameText(m_model->name());
    setShowsRename(true);
}

void DocumentEditorScreen::commitRename()
{
    setShowsRename(false);
    launch(commitRenameTask());
}

Task<void> DocumentEditorScreen::commitRenameTask()
{
    const QString typed = m_renameText;
    if (isBlank(typed))
        co_return;
    co_await session().document().rename(typed.toStdString());
    const storage::StoredDocument& now = session().stored();
    if (now.relativePath != m_document.relativePath && m_onDocumentChanged)
        m_onDocumentChanged(now);
    co_await m_services.library.reload();
}

void DocumentEditorScreen::tapItemBadge()
{
    if (m_model->itemCount() == 0)
        return;
    setOpenSheet(QStringLiteral("items"));
    playSelection();
}

void DocumentEditorScreen::share()
{
    if (m_services.showInFolder)
        m_services.showInFolder(fileURL());
}

// --- sheets and more actions ---

void DocumentEditorScreen::chooseMoreAction(const QString& action)
{
    if (const auto value = kit::moreActionFromRawValue(action.toStdString()))
        chooseMoreAction(*value);
}

void DocumentEditorScreen::chooseMoreAction(kit::MoreAction action)
{
    m_pendingMoreAction = action;
    setOpenSheet({});
}

void DocumentEditorScreen::sheetDismissed()
{
    setOpenSheet({});
    if (const auto action = std::exchange(m_pendingMoreAction, std::nullopt))
        performMoreAction(*action);
}

void DocumentEditorScreen::performMoreAction(kit::MoreAction action)
{
    using A = kit::MoreAction;
    using F = navigation::ToolFlowKind;
    EditorSession& s = session();
    const auto handOff = [this](std::optional<F> flow) {
        if (!isWorking())
            launch(handOffTask(flow));
    };
    switch (action) {
    case A::preview: setPreviewURL(QUrl::fromLocalFile(QString::fromStdString(fileURL().string())).toString()); break;
    case A::allPages: s.setShowsPageGrid(true); break;
    case A::paperSize: s.setOpenPanel(EditorPanel::paperSize); break;
    case A::rotateAll:
        changeDocument([](EditorSession& session) { return session.document().rotateAllPages(90); });
        break;
    case A::extractPages: handOff(F::split); break;
    case A::reorder: handOff(F::reorder); break;
    case A::searchable:
        changeDocument([](EditorSession& session) { return session.document().makeSearchable(); });
        break;
    case A::toWord: handOff(F::toWord); break;
    case A::translate: handOff(F::translate); break;
    case A::fillForm: handOff(F::fillForm); break;
    case A::wifi: handOff(std::nullopt); break;
    case A::print:
        if (m_services.print)
            m_services.print(fileURL(), "Quillo");
        break;
    case A::compress: changeDocument([](EditorSession& session) { return session.document().compress(); }); break;
    case A::protect: handOff(F::password); break;
    case A::delete_: setConfirmsDelete(true); break;
    }
}

Task<void> DocumentEditorScreen::handOffTask(std::optional<navigation::ToolFlowKind> flow)
{
    if (!m_leaveGuard.begin())
        co_return;
    // The next tool reads the file: what is only in the editor would be lost to it.
    const bool saved = co_await m_leaveGuard.saveUnsaved();
    if (!saved) {
        m_leaveGuard.end();
        co_return;  // the save's error shows; the editor stays
    }
    const storage::StoredDocument document = session().stored();
    if (auto* router = m_services.router) {
        if (flow)
            router->setFlowDocument(document);
        else
            router->setNetworkShareDocuments({document});
    }
    if (flow)
        m_handingOff = flow;
    else
        m_handingOffToShare = true;
    co_await m_services.library.reload();
    m_leaveGuard.end();
    dismiss();
}

void DocumentEditorScreen::confirmDelete()
{
    if (!m_confirmsDelete)
        return;
    setConfirmsDelete(false);
    launch(deleteTask());
}

void DocumentEditorScreen::cancelDelete() { setConfirmsDelete(false); }

Task<void> DocumentEditorScreen::deleteTask()
{
    if (!m_leaveGuard.begin())
        co_return;
    std::exception_ptr failure;
    try {
        co_await m_services.editing.documents.deleteDocument(session().stored());
    } catch (...) {
        failure = std::current_exception();
    }
    m_leaveGuard.end();
    if (failure) {
        session().setErrorMessage(design::userMessage(failure));
        co_return;
    }
    co_await m_services.library.reload();
    dismiss();
}

void DocumentEditorScreen::dismissStatus() { session().setStatusMessage(std::nullopt); }

void DocumentEditorScreen::dismissError()
{
    setOffersLeaveWithoutSaving(false);
    session().setErrorMessage(std::nullopt);
}

}  // namespace quillo::editor
