/*
 * Carries the session's changes to the QML views and the views' calls back to the session. The
 * session's observer calls changed(), which sends the signal belonging to the property and then
 * compares a snapshot of derived values to send the grouped signals. Changed renders go through
 * publishImages(), which posts pictures to the shared board and raises their version, and
 * pageImageSource() turns that version into an address for the image provider. Asynchronous
 * operations run under m_tasks, which the destructor cancels before it cuts the observers and
 * takes back what was published.
 */
#include "quillo/editor/EditorModel.h"

#include "quillo/editor/MarkupInkSurface.h"
#include "quillo/editor/ModelTexts.h"
#include "quillo/editor/PageGridSources.h"

#include "quillo/editor/PageColumn.h"
#include "quillo/editor/PageImageBoard.h"

#include <QVariantMap>

#include <atomic>
#include <cmath>

namespace quillo::editor {

using foundation::Uuid;

namespace {

QString text(const std::string& value) { return modelText(value); }
QString text(const std::optional<std::string>& value) { return modelText(value); }
std::optional<std::string> optionalText(const QString& value) { return optionalModelText(value); }

std::string nextImageKey()
{
    // The board and the grid sources are shared by all models, so each model needs a key of its
    // own: "editor1", "editor2" and so on. The counter is atomic, so two models made at once still
    // get different keys.
    static std::atomic<unsigned> counter{0};
    return "editor" + std::to_string(++counter);
}

// Flattens an item into the map a QML delegate reads. The common values are there for every item;
// the rest depend on "kind", so a delegate must look at that first.
QVariantMap itemMap(const OverlayItem& item)
{
    QVariantMap map;
    map["id"] = text(item.id.text());
    map["x"] = item.center.x;
    map["y"] = item.center.y;
    map["width"] = item.size.width;
    map["height"] = item.size.height;
    map["rotation"] = item.rotation;
    map["locked"] = item.locked;
    map["isAnnotation"] = item.isAnnotation;
    // The last branch takes every kind not named before it and reads the field style's members, so
    // a new kind of item needs its own branch above it.
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, OverlayItem::Text> || std::is_same_v<K, OverlayItem::TiledText>) {
                map["kind"] = std::is_same_v<K, OverlayItem::Text> ? "text" : "tiledText";
                map["text"] = text(kind.style.string);
                map["relativeSize"] = kind.style.relativeSize;
                map["color"] = colorText(graphics::Color::rgb(kind.style.colorHex));
                map["opacity"] = kind.style.opacity;
                map["isBold"] = kind.style.isBold;
            } else if constexpr (std::is_same_v<K, OverlayItem::Shape>) {
                map["kind"] = "shape";
                map["form"] = text(std::string(OverlayItem::ShapeStyle::rawValue(kind.style.form)));
                map["color"] = colorText(graphics::Color::rgb(kind.style.colorHex));
                map["opacity"] = kind.style.opacity;
                map["isFilled"] = kind.style.isFilled;
            } else if constexpr (std::is_same_v<K, OverlayItem::Blur>) {
                map["kind"] = "blur";
            } else if constexpr (std::is_same_v<K, OverlayItem::Image>) {
                map["kind"] = "image";
            } else {
                map["kind"] = "field";
                map["shape"] = text(std::string(pdf::rawValue(kind.style.shape)));
                // A field without a label shows its name instead.
                map["text"] = text(kind.style.label.empty() ? kind.style.name : kind.style.label);
            }
        },
        item.kind);
    return map;
}

}  // namespace

EditorModel::EditorModel(storage::StoredDocument document, EditorServices services, QObject* parent)
    : QObject(parent), m_session(std::move(document), std::move(services)), m_imageKey(nextImageKey())
{
    // Taken before the observer is set, so that the first change is compared with the document as
    // it opened. Against the defaults, a session that starts with 3 items would report a changed
    // count on the first unrelated change.
    m_derived = derived();
    m_session.setObserver([this](EditorProperty property) { changed(property); });
    // The canvas reports its strokes through an observer of its own, apart from the session's
    // properties, so changed() does not see them.
    m_session.markupCanvas().setObserver([this] {
        emit m_markup.canvasChanged();
        emit m_markup.inkSurface()->drawingChanged();
    });
    publishGridSource();
}

void EditorModel::publishGridSource()
{
    // The engine goes in as a pointer to the session's own services, so the entry must be
    // withdrawn before the session is destroyed.
    PageGridSources::publish(m_imageKey, {&m_session.services().engine, m_session.pageSource(),
                                          m_session.documentURL()});
}

// Publishes the source again before the grid advances, so that thumbnails asked for in answer find
// the present file.
void EditorModel::fileMayHaveChanged()
{
    publishGridSource();
    m_pageGrid.advance();
}

EditorModel::~EditorModel()
{
    // The tasks work on the session and come first, while everything they use still exists.
    m_tasks.cancelAll();
    // Members are destroyed in reverse order, so the bar states go before m_session. With the
    // observers cleared, a late change in the session cannot send signals through states that are
    // gone.
    m_session.setObserver({});
    m_session.markupCanvas().setObserver({});
    PageImageBoard::shared().removeAll(m_imageKey);
    PageGridSources::withdraw(m_imageKey);
}

void EditorModel::spawn(concurrency::Task<void> task) { m_tasks.spawn(std::move(task)); }

// Reads the values that can change as a side effect of several properties. A value added here also
// needs a comparison in changed(), or its change is noticed but never signalled.
EditorModel::Derived EditorModel::derived() const
{
    Derived d;
    d.itemCount = static_cast<int>(m_session.itemCount());
    d.hasWatermark = m_session.hasWatermark();
    d.hasPageNumbers = m_session.hasPageNumbers();
    d.selectedItem = m_session.selectedItem();
    d.editingText = m_session.editingText();
    d.selectedFontPointSize = m_session.selectedFontPointSize();
    d.isPlacing = m_session.isPlacing();
    d.pendingHint = m_session.pendingHint();
    d.pendingWidth = m_session.pendingSize().width;
    d.pendingHeight = m_session.pendingSize().height;
    d.pendingRotation = m_session.pendingRotation();
    // back() needs a non-empty stack; an empty one leaves the label absent.
    if (!m_session.undoStack().empty())
        d.undoLabel = m_session.undoStack().back().label;
    if (!m_session.redoStack().empty())
        d.redoLabel = m_session.redoStack().back().label;
    return d;
}

// Works in two stages: the switch answers the property itself, then the snapshot shows what
// changed along with it. If deleting the selected item takes the count from 3 to 2, the pages
// property sends pagesChanged, and the comparison adds itemsChanged and the selection's changed.
void EditorModel::changed(EditorProperty property)
{
    using P = EditorProperty;
    switch (property) {
    case P::stored:
        fileMayHaveChanged();
        emit storedChanged();
        break;
    case P::name: emit nameChanged(); break;
    case P::pageCount: emit pageCountChanged(); break;
    case P::visiblePage: emit visiblePageChanged(); break;
    case P::scrollTarget: emit scrollTargetChanged(); break;
    case P::hasUnsavedChanges: emit hasUnsavedChangesChanged(); break;
    case P::pages:
        emit pagesChanged();
        m_itemRows.setRows(m_session.itemRows());
        break;
    case P::aspects: emit aspectsChanged(); break;
    // Sends no signal of its own: publishImages() finds the pages whose best picture is another
    // one and signals those alone.
    case P::renders:
    case P::quickRenders: publishImages(); break;
    case P::isWorking:
        // A save or a change of the whole document ended: the library file may be another.
        if (!m_session.isWorking())
            fileMayHaveChanged();
        emit isWorkingChanged();
        break;
    case P::errorMessage: emit errorMessageChanged(); break;
    case P::openFailure: emit openFailureChanged(); break;
    case P::statusMessage: emit statusMessageChanged(); break;
    case P::showsPageGrid: emit m_pageGrid.isShownChanged(); break;
    case P::openPanel: emit openPanelChanged(); break;
    case P::showsImagePicker: emit showsImagePickerChanged(); break;
    case P::draggingPage: emit draggingPageChanged(); break;
    case P::selection: emit m_selected.idChanged(); break;
    case P::selectedPage: emit m_selected.pageChanged(); break;
    case P::editingTextID: emit m_selected.editingIDChanged(); break;
    case P::isMarkingUp: emit m_markup.isActiveChanged(); break;
    case P::isEditingPageText: emit m_pageText.isEditingChanged(); break;
    case P::isFindingText: emit m_pageText.isFindingChanged(); break;
    case P::textLines: emit m_pageText.linesChanged(); break;
    case P::markupTool: emit m_markup.toolChanged(); break;
    case P::markupColor: emit m_markup.colorChanged(); break;
    case P::markupWidth: emit m_markup.widthChanged(); break;
    case P::isEditingWatermark: emit m_watermark.isEditingChanged(); break;
    case P::watermarkText: emit m_watermark.textChanged(); break;
    case P::watermarkTiled: emit m_watermark.tiledChanged(); break;
    case P::watermarkColor: emit m_watermark.colorChanged(); break;
    case P::watermarkSize: emit m_watermark.sizeChanged(); break;
    case P::watermarkOpacity: emit m_watermark.opacityChanged(); break;
    case P::isEditingNumbering: emit m_numbering.isEditingChanged(); break;
    case P::numberStyle: emit m_numbering.styleChanged(); break;
    case P::numberSpot: emit m_numbering.spotChanged(); break;
    case P::numberColor: emit m_numbering.colorChanged(); break;
    case P::numberSize: emit m_numbering.sizeChanged(); break;
    case P::history:
        m_historyModel.setLabels(m_session.history());
        emit m_undoHistory.labelsChanged();
        break;
    default: break;  // state no view reads directly: stacks, pictures in waiting, the edit
    }

    const Derived now = derived();
    if (now == m_derived)
        return;
    // The new snapshot is stored before the signals go out. A handler that changes the session
    // comes back into changed() and is compared with the new values, so the same difference is not
    // reported twice.
    const Derived before = std::exchange(m_derived, now);
    if (before.itemCount != now.itemCount)
        emit itemsChanged();
    if (before.hasWatermark != now.hasWatermark)
        emit m_watermark.isAppliedChanged();
    if (before.hasPageNumbers != now.hasPageNumbers)
        emit m_numbering.isAppliedChanged();
    if (before.selectedItem != now.selectedItem || before.editingText != now.editingText ||
        before.selectedFontPointSize != now.selectedFontPointSize)
        emit m_selected.changed();
    if (before.isPlacing != now.isPlacing || before.pendingHint != now.pendingHint ||
        before.pendingWidth != now.pendingWidth || before.pendingHeight != now.pendingHeight ||
        before.pendingRotation != now.pendingRotation)
        emit m_placing.changed();
    if (before.undoLabel != now.undoLabel || before.redoLabel != now.redoLabel)
        emit m_undoHistory.changed();
}

// Brings the board in line with the session's best picture for each page, and touches only the
// pages where that picture is a different one.
void EditorModel::publishImages()
{
    auto& board = PageImageBoard::shared();
    std::set<std::int64_t> pages;
    for (const auto& [page, image] : m_session.renders())
        pages.insert(page);
    for (const auto& [page, image] : m_session.quickRenders())
        pages.insert(page);
    // Pages published earlier are looked at too, so that a page whose renders were dropped gives
    // up its picture. Its best picture is then null, the entry is erased, and pageImageSource()
    // returns an empty text.
    for (const auto& [page, image] : m_published)
        pages.insert(page);
    for (const auto page : pages) {
        const auto best = m_session.pageImage(page);
        const auto found = m_published.find(page);
        // The stored pointer serves only to tell whether the picture is the same one; it is never
        // read through. A page with no picture before and none now compares null with null and is
        // skipped.
        const imaging::Image* was = found == m_published.end() ? nullptr : found->second;
        if (best.get() == was)
            continue;
        // Must come before the signal below, as a view may ask for the new address at once.
        board.post(m_imageKey, page, best);
        if (best)
            m_published[page] = best.get();
        else
            m_published.erase(page);
        // Starts at 1 and keeps rising when a picture is dropped: shown as 1, dropped at 2, shown
        // again as 3. Starting over would repeat an address that QML may still hold in its cache.
        ++m_imageVersions[page];
        emit pageImageChanged(static_cast<int>(page));
    }
}

// --- properties ---

QString EditorModel::name() const { return text(m_session.name()); }
QString EditorModel::relativePath() const { return text(m_session.stored().relativePath); }

void EditorModel::setVisiblePage(int page)
{
    // Stops a view that writes back the page it was just told of from starting the renders again.
    if (page == visiblePage())
        return;
    m_session.setVisiblePage(page);
    render(page);
}

int EditorModel::scrollTarget() const { return pageIndex(m_session.scrollTarget()); }
void EditorModel::setScrollTarget(int page) { m_session.setScrollTarget(optionalPageIndex(page)); }
QString EditorModel::errorMessage() const { return text(m_session.errorMessage()); }
QString EditorModel::openFailure() const { return text(m_session.openFailure()); }
void EditorModel::setErrorMessage(const QString& message) { m_session.setErrorMessage(optionalText(message)); }
QString EditorModel::statusMessage() const { return text(m_session.statusMessage()); }
void EditorModel::setStatusMessage(const QString& message) { m_session.setStatusMessage(optionalText(message)); }

int EditorModel::draggingPage() const { return pageIndex(m_session.draggingPage()); }
void EditorModel::setDraggingPage(int page) { m_session.setDraggingPage(optionalPageIndex(page)); }

// --- what the views call ---

void EditorModel::load() { spawn(m_session.load()); }
void EditorModel::render(int page) { spawn(m_session.render(page)); }

QString EditorModel::pageImageSource(int page) const
{
    const auto found = m_imageVersions.find(page);
    if (!m_published.contains(page) || found == m_imageVersions.end())
        return {};
    return QStringLiteral("image://quilloeditor/%1/%2/%3").arg(text(m_imageKey)).arg(page).arg(found->second);
}

double EditorModel::aspect(int page) const { return PageColumn::aspect(m_session.aspects(), page); }

// The list is a copy made on each call, so a view has to ask again after pagesChanged to see an
// edit.
QVariantList EditorModel::itemsOnPage(int page) const
{
    QVariantList list;
    for (const auto& item : m_session.items(page))
        list.append(itemMap(item));
    return list;
}

bool EditorModel::hidesItem(const QString& id, int page) const
{
    // A text that is not an id, or an item that is not on this page, counts as not hidden.
    const auto wanted = idFrom(id);
    for (const auto& item : m_session.items(page))
        if (wanted && item.id == *wanted)
            return m_session.hidesItem(item);
    return false;
}





void EditorModel::detectFields(int page) { spawn(m_session.detectFields(page)); }
void EditorModel::deleteItem(const QString& id)
{
    // A text that does not parse as an id makes the call do nothing; the lock, reveal and move
    // calls below treat it the same way.
    if (const auto value = idFrom(id))
        m_session.deleteItem(*value);
}

void EditorModel::toggleLock(const QString& id)
{
    if (const auto value = idFrom(id))
        m_session.toggleLock(*value);
}

void EditorModel::reveal(const QString& id)
{
    if (const auto value = idFrom(id))
        m_session.reveal(*value);
}

void EditorModel::moveItem(const QString& id, int fromPage, int toPage, double x, double y)
{
    if (const auto value = idFrom(id))
        m_session.moveItem(*value, fromPage, toPage, {x, y});
}

// Like the document calls below, this hands nothing back to the view; what changes in the session
// comes through changed().
void EditorModel::save() { spawn(m_session.document().save()); }
void EditorModel::rename(const QString& newName) { spawn(m_session.document().rename(newName.toStdString())); }
void EditorModel::compress() { spawn(m_session.document().compress()); }
void EditorModel::rotatePage(int page, int degrees) { spawn(m_session.document().rotatePage(page, degrees)); }
void EditorModel::rotateAllPages(int degrees) { spawn(m_session.document().rotateAllPages(degrees)); }
void EditorModel::makeSearchable() { spawn(m_session.document().makeSearchable()); }
void EditorModel::insertBlankPage() { spawn(m_session.document().insertBlankPage()); }

void EditorModel::changePaperSize(const QString& paper, const QString& fit)
{
    const auto size = pdf::paperSizeFromRawValue(paper.toStdString());
    const auto how = pdf::paperFitFromRawValue(fit.toStdString());
    // Both names must be known. If either is not, no task starts and the document stays as it is.
    if (size && how)
        spawn(m_session.document().changePaperSize(*size, *how));
}

}  // namespace quillo::editor
