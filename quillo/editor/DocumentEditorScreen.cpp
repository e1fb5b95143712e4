/*
 * Drives the document editor screen, standing between the view and the EditorModel it owns.
 * Signals from the model and its parts run one refresh, which compares what the view shows with
 * the values last told and signals just the differences; the screen's own zoom, immersive and
 * changing state goes through the same refresh. Taps become calls on the session, the panels or a
 * document change run as a task. Leaving, handing the file to another tool and deleting are tasks
 * that pass through the leave guard, and they end in dismiss(), which then starts the flow waiting
 * to follow.
 */
#include "quillo/editor/DocumentEditorScreen.h"

#include "quillo/design/QtStrings.h"

#include "quillo/design/ErrorText.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/storage/DocumentStore.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"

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

// The ids are the ones performTool() compares against, so a tool added here needs a branch there.
// The order is the order tools() returns.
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




}  // namespace

// Members are initialised in the order the class declares them, so `m_services` and `m_document`
// must be declared before the members built from them, and `m_model` before the panels, rename and
// deletion that are given a reference to it.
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
                 }),
      m_panels(*m_model, {m_services.maxImageBytes, m_services.signatures},
               [this](std::function<Task<void>(EditorSession&)> change) { return changeDocument(std::move(change)); }),
      m_rename(*m_model, [this] { return renamedTask(); }),
      m_deletion(*m_model, [this] { launch(deleteTask()); })
{
    EditorModel* model = m_model.get();
    // Every grouped value is taken before any signal goes out: a view that
    // reacts to one may change the model again, and must find the rest told.
    const auto refresh = [this] {
        std::vector<void (DocumentEditorScreen::*)()> toTell;
        // Stores the new value and queues its signal once: the header and the bottom bar share
        // modesChanged, so a change of both in one pass tells the view one time.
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
        take(m_lastWorking, isWorking(), &DocumentEditorScreen::isWorkingChanged);
        take(m_lastCounter, pageCounterText(), &DocumentEditorScreen::pageCounterTextChanged);
        // Two texts with one signal are joined, so that a change in either is noticed.
        take(m_lastBadge, itemBadgeText() + itemBadgeAccessibleName(), &DocumentEditorScreen::itemBadgeChanged);
        take(m_lastZoomReset, showsZoomReset(), &DocumentEditorScreen::zoomResetChanged);
        // The text is rounded to one decimal, so a pinch from 1.52 to 1.54 leaves "1.5×" as it was
        // and sends nothing for it.
        take(m_lastZoomText, zoomResetText(), &DocumentEditorScreen::zoomResetChanged);
        take(m_lastUndo, undoAccessibleName() + u'\n' + redoAccessibleName(), &DocumentEditorScreen::undoTextsChanged);
        // Called before the loop, so the panels have caught up too when the first signal reaches a
        // view; their own signal waits until after the others.
        const bool coverChanged = m_panels.follow();
        for (const auto signal : toTell)
            (this->*signal)();
        if (coverChanged)
            emit m_panels.coverChanged();
    };
    // Takes the starting values without a signal, so the first refresh reports real changes and
    // not the difference from empty members. A value added to the refresh needs its line here as
    // well.
    m_lastContent = content();
    m_lastHeader = showsHeader();
    m_lastBottom = bottomBar();
    m_lastWorking = isWorking();
    m_lastCounter = pageCounterText();
    m_lastBadge = itemBadgeText() + itemBadgeAccessibleName();
    m_lastZoomReset = showsZoomReset();
    m_lastZoomText = zoomResetText();
    m_lastUndo = undoAccessibleName() + u'\n' + redoAccessibleName();
    // Kept for the setters below: zoom, immersive and changing are state of this screen, and no
    // model signal would announce them.
    m_refresh = refresh;

    // The connections from here on must cover what the compared values depend on. A getter that
    // starts to read other model state needs that state's signal connected too, or the view keeps
    // the old value until something else triggers a refresh.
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
        // Drawing starts at normal size. setZoom() refreshes by itself when the zoom changes, but
        // returns early at 1.0, so the refresh below is still needed to tell of the markup mode.
        if (m_model->markup()->isActive())
            setZoom(1.0);
        refresh();
    });
    connect(model, &EditorModel::nameChanged, this, &DocumentEditorScreen::nameTextsChanged);
    // Qt runs slots in the order they were connected, so the refresh above has already announced
    // the new content when this one asks for a scroll to the opening page.
    connect(model, &EditorModel::pageCountChanged, this, [this] { pageCountChanged(); });
    connect(model, &EditorModel::aspectsChanged, this,
            [this] { m_cells.setPages(session().pageCount(), session().aspects()); });
    // "Show" in the items list reveals an item: the list scrolls to its page.
    connect(model, &EditorModel::scrollTargetChanged, this, [this] {
        // A negative target means none. requestScroll() sets the target back to -1 when it is
        // done, and this check keeps that from starting another scroll.
        if (m_model->scrollTarget() >= 0)
            requestScroll(m_model->scrollTarget(), true);
    });
    m_cells.setOnPageShown([this](int page) { pageCellShown(page); });
}

DocumentEditorScreen::~DocumentEditorScreen()
{
    // The tasks hold a plain `this`, so they are cancelled while the members they use still exist.
    m_tasks.cancelAll();
    // QObject drops connections to this object in its own destructor, which runs after the members
    // are gone; doing it here keeps a late signal of the model from reaching a half-destroyed
    // screen.
    m_model->disconnect(this);
}


void DocumentEditorScreen::launch(Task<void> task) { m_tasks.spawn(std::move(task)); }

// Built from the session's stored document on each call, not from `m_document`, so that it follows
// a rename.
std::filesystem::path DocumentEditorScreen::fileURL() const
{
    return m_services.editing.files.documentsURL() / m_model->session().stored().relativePath;
}

void DocumentEditorScreen::playSelection() const
{
    const auto& editing = m_services.editing;
    // A missing `hapticsEnabled` counts as enabled; it silences the haptic just when it is set and
    // returns false.
    if (editing.hapticsEnabled && !editing.hapticsEnabled())
        return;
    if (editing.haptics)
        editing.haptics(EditorHaptic::selection);
}

// --- fields ---

void DocumentEditorScreen::setPreviewURL(const QString& url)
{
    if (m_previewURL == url)
        return;
    m_previewURL = url;
    emit previewURLChanged();
}

void DocumentEditorScreen::setZoom(double zoom)
{
    // Infinity and NaN are refused. NaN is unequal even to itself, so without the check each
    // repeat of it would pass as a change.
    if (!std::isfinite(zoom) || m_zoom == zoom)
        return;
    m_zoom = zoom;
    emit zoomChanged();
    m_refresh();
}

void DocumentEditorScreen::setScrollToPage(int page)
{
    // Every negative page becomes -1, the value for no scroll wanted, so -5 after -1 is no change
    // and sends nothing.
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
    // The header and the bottom bar both depend on the immersive state.
    m_refresh();
}

void DocumentEditorScreen::setOpenSheet(Sheet sheet)
{
    if (m_openSheet == sheet)
        return;
    m_openSheet = sheet;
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

// --- what the view shows ---

DocumentEditorScreen::Content DocumentEditorScreen::content() const
{
    // The page count is tested first, so the grid can't appear for a document with no pages.
    // Without pages, a failure text decides between still opening and unreadable.
    if (m_model->pageCount() < 1)
        return m_model->openFailure().isEmpty() ? Content::Placeholder : Content::Unreadable;
    return m_model->pageGrid()->isShown() ? Content::Grid : Content::Pages;
}

bool DocumentEditorScreen::showsHeader() const
{
    const EditorSession& s = session();
    return !s.isPlacing() && !s.editingTextID() && !s.isMarkingUp() && !s.isEditingPageText() && !m_isImmersive &&
           !s.isEditingWatermark() && !s.isEditingNumbering();
}

BottomBarState DocumentEditorScreen::bottomBarState() const
{
    // The values are matched by position: several neighbours are plain flags, so two swapped ones
    // would compile and pick the wrong bar.
    const EditorSession& s = session();
    return {s.editingTextID().has_value(), s.isEditingPageText(), s.isMarkingUp(), s.isEditingWatermark(),
            s.isEditingNumbering(), s.openPanel(), s.hasSelection(), s.isPlacing(), m_isImmersive};
}

DocumentEditorScreen::Bar DocumentEditorScreen::bottomBar() const
{
    // The view's cases are the choice's, one for one.
    static_assert(int(Bar::TextEditing) == int(BottomBar::textEditing));
    static_assert(int(Bar::PageText) == int(BottomBar::pageText));
    static_assert(int(Bar::Markup) == int(BottomBar::markup));
    static_assert(int(Bar::Watermark) == int(BottomBar::watermark));
    static_assert(int(Bar::Numbering) == int(BottomBar::numbering));
    static_assert(int(Bar::Shapes) == int(BottomBar::shapes));
    static_assert(int(Bar::Fields) == int(BottomBar::fields));
    static_assert(int(Bar::Forms) == int(BottomBar::forms));
    static_assert(int(Bar::Inspector) == int(BottomBar::inspector));
    static_assert(int(Bar::Placing) == int(BottomBar::placing));
    static_assert(int(Bar::NoBar) == int(BottomBar::none));
    static_assert(int(Bar::Toolbar) == int(BottomBar::toolbar));
    // The checks above make this cast valid. A case added to BottomBar needs its twin in Bar and a
    // check of its own, or the view gets a number it has no name for.
    return static_cast<Bar>(editor::bottomBar(bottomBarState()));
}


QString DocumentEditorScreen::placeholderText() const
{
    return design::toQString(localizedFormat("editor.header.opening", "Opening %@", session().name()));
}

QString DocumentEditorScreen::pageCounterText() const
{
    // Pages count from 0 inside and from 1 on screen: visible page 4 of 10 reads "5 / 10". The
    // total is at least 1, so a document not yet loaded doesn't show a total of 0.
    return design::toQString(localizedFormat("editor.header.pageCounter", "%lld / %lld",
                                 static_cast<long long>(m_model->visiblePage()) + 1,
                                 static_cast<long long>(std::max(m_model->pageCount(), 1))));
}

// The margin above 1 keeps a zoom that ends a hair off normal, such as 1.005, from bringing up the
// reset control.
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

QString DocumentEditorScreen::undoAccessibleName() const
{
    const QString label = m_model->undoHistory()->undoLabel();
    // The label is used just when there is a step to undo; otherwise the plain name stands alone,
    // with no gap after it for a missing label.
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
    // Sent as raw values, which chooseMoreAction() parses back when the view returns one.
    for (const auto action : kit::kAllMoreActions)
        list.append(QString::fromLatin1(kit::rawValue(action)));
    return list;
}

// --- life cycle ---

void DocumentEditorScreen::appear()
{
    // A view can appear more than once. The flag makes loading, and the opening tool that follows
    // it, happen the first time only.
    if (m_appeared)
        return;
    m_appeared = true;
    launch(concurrency::taskFrom([this]() -> Task<void> {
        // The steps run in order: the tool opens after the load has finished and the cells know
        // their pages, since markup, placing and the panels work on a loaded document.
        co_await session().load();
        m_cells.setPages(session().pageCount(), session().aspects());
        openRequestedTool();
    }));
}

void DocumentEditorScreen::pageCountChanged()
{
    // The cells are updated before any scroll is asked for, so the target page has a cell to
    // scroll to.
    m_cells.setPages(session().pageCount(), session().aspects());
    const int n = m_model->pageCount();
    // The jump happens once, at the first count above 0. Pages added or removed later don't pull
    // the reader back to the opening page.
    if (!m_openingPage || n <= 0 || m_hasJumped)
        return;
    m_hasJumped = true;
    // Clamps the wish to the pages there are: with 5 pages, 12 becomes 4 and -3 becomes 0.
    const int target = std::min(n - 1, std::max(*m_openingPage, 0));
    if (m_model->visiblePage() != target)
        m_model->setVisiblePage(target);
    requestScroll(m_model->visiblePage(), false);
}

// Holds the page in `m_scrollToPage` for kJumpHold and then clears it to -1. Without the clearing,
// a second request for the same page would be equal to the old value and setScrollToPage() would
// ignore it.
void DocumentEditorScreen::requestScroll(int page, bool clearsModelTarget)
{
    setScrollToPage(page);
    m_jumpReset.cancel();
    // Numbers the request so that a task can tell whether it is still the latest.
    const std::uint64_t request = ++m_jumpRequest;
    m_jumpReset = m_tasks.spawn(concurrency::taskFrom([this, request, clearsModelTarget]() -> Task<void> {
        try {
            co_await m_clock.sleep(kJumpHold);
        } catch (const concurrency::CancellationError&) {
            // Cleared at once; a newer request keeps its page.
        }
        // Cancelling ends the wait early instead of ending the task, so an older one gets here
        // too. If request 1 was for page 2 and request 2 has since set page 7, the numbers differ
        // and page 7 stays.
        if (request != m_jumpRequest)
            co_return;
        setScrollToPage(-1);
        // Only a scroll that came from the model's target clears it; for the opening page and the
        // grid the target was never set by the request.
        if (clearsModelTarget)
            m_model->setScrollTarget(-1);
    }));
}

void DocumentEditorScreen::dismiss()
{
    // The order matters: the guard learns that the screen is gone, the view is told to close, and
    // then disappeared() starts the flow that follows, so the next tool is shown after this screen
    // has been dismissed.
    m_leaveGuard.markGone();
    emit dismissed();
    disappeared();
}

void DocumentEditorScreen::disappeared()
{
    // Taking the value out as it is read means a second call finds nothing and doesn't start the
    // same flow twice.
    if (const auto flow = std::exchange(m_handingOff, std::nullopt); flow && m_services.router)
        m_services.router->setFlow(*flow);
    if (std::exchange(m_handingOffToShare, false) && m_services.router)
        m_services.router->setShowsNetworkShare(true);
}

// --- opening tools and placements ---

void DocumentEditorScreen::openRequestedTool()
{
    // The wish is not cleared after use; it is carried out once because appear() runs its task
    // once.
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
    case T::blur: m_panels.armBlurPlacement(); break;
    case T::shapes: s.setOpenPanel(EditorPanel::shapes); break;
    case T::text: m_panels.armTextPlacement(); break;
    case T::numbering: s.beginNumbering(); break;
    }
}

void DocumentEditorScreen::choosePageInGrid(int page)
{
    // The view's number is checked against the current count, which may have dropped since the
    // grid was drawn.
    if (page < 0 || page >= m_model->pageCount())
        return;
    m_model->pageGrid()->setShown(false);
    // For the page already visible there is no change to set, so its rendering is asked for
    // directly. The scroll below is requested in both cases, as the page list comes back in place
    // of the grid.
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

// --- adding pages ---

bool DocumentEditorScreen::changeDocument(std::function<Task<void>(EditorSession&)> change)
{
    // One change at a time: a call during other work is refused with false. True means that the
    // change has started, not that it has finished.
    if (isWorking())
        return false;
    // Raised before the launch and not inside the task, so the change is marked from this call on,
    // whenever the task gets to run.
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
    // An id that matches no branch does nothing.
    EditorSession& s = session();
    if (id == u"add")
        m_addPages.setShowsAddPage(true);
    else if (id == u"pages")
        s.setShowsPageGrid(!s.showsPageGrid());
    else if (id == u"preview")
        setPreviewURL(QUrl::fromLocalFile(QString::fromStdString(fileURL().string())).toString());
    else if (id == u"text")
        m_panels.armTextPlacement();
    else if (id == u"markup")
        s.beginMarkup();
    else if (id == u"blur")
        m_panels.armBlurPlacement();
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
        // The page is read at the tap and carried into the task, so scrolling on before the task
        // runs doesn't rotate a different page. The session reference `s` is not captured; the
        // change is handed its own.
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
    // The early return above limits the haptic to real page changes; while marking up the page
    // still follows, silently.
    if (!session().isMarkingUp())
        playSelection();
}

// Reached through the cells' callback set in the constructor. Unlike scrolledToPage() it plays no
// haptic, as the page came into view without being chosen.
void DocumentEditorScreen::pageCellShown(int page)
{
    if (page != m_model->visiblePage())
        m_model->setVisiblePage(page);
}

void DocumentEditorScreen::showHistory()
{
    // With no history the sheet stays shut and no haptic plays.
    if (session().history().empty())
        return;
    setOpenSheet(Sheet::History);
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
    // The offer and the save's error belong together and are withdrawn before leaving. No save is
    // tried again: leaveTask(false) starts from `safe` being true and goes straight to the reload.
    setOffersLeaveWithoutSaving(false);
    session().setErrorMessage(std::nullopt);
    launch(leaveTask(false));
}

Task<void> DocumentEditorScreen::leaveTask(bool saving)
{
    // begin() admits one departure at a time, so a second tap on the way out ends here. Each
    // return after it must call end() first, or the screen could not be left again.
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
    // The library is reloaded before the screen goes, so the list behind it already has the
    // document as it now is.
    co_await m_services.library.reload();
    m_leaveGuard.end();
    dismiss();
}

Task<void> DocumentEditorScreen::renamedTask()
{
    const storage::StoredDocument& now = session().stored();
    // The callback is for a changed file path, compared with the document this screen was opened
    // with. `now` refers into the session, so it is used before the wait below and not after it.
    if (now.relativePath != m_document.relativePath && m_onDocumentChanged)
        m_onDocumentChanged(now);
    co_await m_services.library.reload();
}

void DocumentEditorScreen::tapItemBadge()
{
    if (m_model->itemCount() == 0)
        return;
    setOpenSheet(Sheet::Items);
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
    // A raw value that names no action is ignored, and the sheet stays open.
    if (const auto value = kit::moreActionFromRawValue(action.toStdString()))
        chooseMoreAction(*value);
}

void DocumentEditorScreen::chooseMoreAction(kit::MoreAction action)
{
    // The action waits here while the sheet closes and runs from sheetDismissed(), so that a panel
    // or preview it opens doesn't compete with a sheet still on screen. It is stored first because
    // closing the sheet may bring that call at once.
    m_pendingMoreAction = action;
    setOpenSheet(Sheet::NoSheet);
}

void DocumentEditorScreen::sheetDismissed()
{
    // Also covers a sheet the user closed without choosing: the state is brought in line and no
    // action is pending. After a choice it is already NoSheet and this does nothing.
    setOpenSheet(Sheet::NoSheet);
    if (const auto action = std::exchange(m_pendingMoreAction, std::nullopt))
        performMoreAction(*action);
}

void DocumentEditorScreen::performMoreAction(kit::MoreAction action)
{
    using A = kit::MoreAction;
    using F = navigation::ToolFlowKind;
    EditorSession& s = session();
    // Starts leaving for another tool, unless work is under way. No flow means the network share.
    const auto handOff = [this](std::optional<F> flow) {
        if (!isWorking())
            launch(handOffTask(flow));
    };
    // The actions fall into three kinds: those that open something in this editor, those that
    // change the document through changeDocument() and are dropped while it is busy, and those
    // that save and hand the file to another flow.
    switch (action) {
    case A::preview: setPreviewURL(QUrl::fromLocalFile(QString::fromStdString(fileURL().string())).toString()); break;
    // Only opens the grid, where the toolbar's "pages" switches it on and off.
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
    case A::delete_: m_deletion.ask(); break;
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
    // Copied after the save, so the router gets the document as stored by it and keeps its own
    // value while this screen goes away.
    const storage::StoredDocument document = session().stored();
    if (auto* router = m_services.router) {
        if (flow)
            router->setFlowDocument(document);
        else
            router->setNetworkShareDocuments({document});
    }
    // Only noted here. The router is given its document now, but the flow itself starts in
    // disappeared(), once dismiss() has told the view to close.
    if (flow)
        m_handingOff = flow;
    else
        m_handingOffToShare = true;
    co_await m_services.library.reload();
    m_leaveGuard.end();
    dismiss();
}

Task<void> DocumentEditorScreen::deleteTask()
{
    if (!m_leaveGuard.begin())
        co_return;
    // The error is kept and handled after the catch block, so that end() is called in one place
    // for success and failure alike.
    std::exception_ptr failure;
    try {
        co_await m_services.editing.documents.deleteDocument(session().stored());
    } catch (...) {
        failure = std::current_exception();
    }
    m_leaveGuard.end();
    // When the deletion fails the editor stays open with the message; the library is neither
    // reloaded nor returned to.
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
    // The way out is offered along with a failed save's error, so closing the error takes the
    // offer back too. The next failed attempt to leave brings both up again.
    setOffersLeaveWithoutSaving(false);
    session().setErrorMessage(std::nullopt);
}

}  // namespace quillo::editor
