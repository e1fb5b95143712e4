// The session's state, opening and page pictures, item edits and undo.

#include "quillo/editor/EditorSession.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/Unicode.h"
#include "platform/graphics/Canvas.h"
#include "quillo/design/ErrorText.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/overlay/EditStore.h"
#include "quillo/pdf/overlay/OverlayItem.h"

#include <algorithm>
#include <cmath>

namespace quillo::editor {

using foundation::localized;
using foundation::localizedFormat;
using foundation::Uuid;

namespace {

// Gives items() something lasting to refer to for a page without an entry; a local vector would
// leave the caller with a dangling reference.
const std::vector<OverlayItem>& noItems()
{
    static const std::vector<OverlayItem> none;
    return none;
}

// Takes the path by value so the coroutine frame owns it across the switch of executor, even when
// the caller passes a temporary.
concurrency::Task<std::vector<graphics::Size>> readPageSizes(pdf::PDFEngine& engine, std::filesystem::path file)
{
    co_await concurrency::on(engine.executor());
    co_return pdf::PDFEngine::pageSizes(file, std::nullopt);
}

std::string lowercased(std::string_view text) { return foundation::unicode::fold(text, foundation::unicode::TextOptions::caseInsensitive); }

// The base for font sizes, which are stored relative to the page: a 612 × 792 page gives 612.
// Reading and setting a size both go through here, so the two conversions agree.
double shorterSide(const std::map<std::int64_t, graphics::Size>& sizes, std::optional<std::int64_t> page)
{
    if (page) {
        const auto found = sizes.find(*page);
        if (found != sizes.end())
            return std::min(found->second.width, found->second.height);
    }
    // The width of A4 in points, used when no page is given or its size is not known.
    return 595;
}

bool containsID(const std::vector<OverlayItem>& items, const Uuid& id)
{
    return std::any_of(items.begin(), items.end(), [&](const OverlayItem& item) { return item.id == id; });
}

std::string deleteLabel(const OverlayItem& item)
{
    return localizedFormat("editor.undo.deleteNamed", "Delete %@", lowercased(EditorSession::itemTitle(item)));
}

}  // namespace

std::string_view description(EditorError error)
{
    switch (error) {
    case EditorError::editsUnavailable:
        return "This document's edits could not be stored, so it cannot be saved. Close it and open it again.";
    }
    return {};
}

// The English description doubles as the fallback for the localized text, so the wording is kept
// in one place.
design::ErrorTexts errorTexts(EditorError error)
{
    return {foundation::localized("editor.error.editsUnavailable", description(error)), std::nullopt, std::nullopt};
}

// --- the markup canvas ---

void MarkupCanvas::setDrawing(ink::Drawing drawing)
{
    // The observer runs after the new drawing is in place, so it reads the new state; the same
    // order holds for strokes and tools.
    m_drawing = std::move(drawing);
    if (m_observer)
        m_observer();
}

void MarkupCanvas::addStroke(ink::Stroke stroke)
{
    m_drawing.append(std::move(stroke));
    if (m_observer)
        m_observer();
}

void MarkupCanvas::setTool(const ink::InkingTool& tool)
{
    m_tool = tool;
    if (m_observer)
        m_observer();
}

// --- state ---

EditorSession::EditorSession(storage::StoredDocument document, EditorServices services)
    : m_stored(std::move(document)), m_services(std::move(services)),
      m_pictures(m_services.engine, [this] { return documentURL(); },
                 [this](EditorProperty property) { notify(property); }),
      m_name(m_stored.name),
      m_watermarkText(localized("editor.watermark.defaultText", "CONFIDENTIAL"))
{
    // Gives the canvas the tool that the session's own markup settings describe, so the two agree
    // from the start. The callbacks passed to m_pictures above capture this, so the session must
    // stay at one address while they are in use.
    m_markupCanvas.setTool(currentMarkupTool());
}

EditorSession::~EditorSession() = default;

// Const, so that const methods can report too. The observer runs synchronously, in the middle of
// whichever method changed the state.
void EditorSession::notify(EditorProperty property) const
{
    if (m_observer)
        m_observer(property);
}

void EditorSession::setVisiblePage(std::int64_t page) { assign(m_visiblePage, page, EditorProperty::visiblePage); }
void EditorSession::setScrollTarget(std::optional<std::int64_t> page)
{
    assign(m_scrollTarget, page, EditorProperty::scrollTarget);
}
void EditorSession::setSelection(std::optional<Uuid> id) { assign(m_selection, id, EditorProperty::selection); }
void EditorSession::setSelectedPage(std::optional<std::int64_t> page)
{
    assign(m_selectedPage, page, EditorProperty::selectedPage);
}
void EditorSession::setPendingKind(std::optional<OverlayItem::Kind> kind)
{
    assign(m_pendingKind, std::move(kind), EditorProperty::pendingKind);
}
void EditorSession::setPendingSize(graphics::Size size)
{
    // Only a real change is announced; setting the same width and height again stays silent.
    if (m_pendingSize.width == size.width && m_pendingSize.height == size.height)
        return;
    m_pendingSize = size;
    notify(EditorProperty::pendingSize);
}
void EditorSession::setPendingRotation(double degrees)
{
    assign(m_pendingRotation, degrees, EditorProperty::pendingRotation);
}
void EditorSession::setPendingBeginsEditing(bool begins)
{
    assign(m_pendingBeginsEditing, begins, EditorProperty::pendingBeginsEditing);
}
void EditorSession::setPendingHint(std::optional<std::string> hint)
{
    assign(m_pendingHint, std::move(hint), EditorProperty::pendingHint);
}
void EditorSession::setEditingTextID(std::optional<Uuid> id)
{
    assign(m_editingTextID, id, EditorProperty::editingTextID);
}
void EditorSession::setErrorMessage(std::optional<std::string> message)
{
    assign(m_errorMessage, std::move(message), EditorProperty::errorMessage);
}
void EditorSession::setShowsPageGrid(bool shows) { assign(m_showsPageGrid, shows, EditorProperty::showsPageGrid); }
void EditorSession::setOpenPanel(std::optional<EditorPanel> panel)
{
    assign(m_openPanel, panel, EditorProperty::openPanel);
}
void EditorSession::setShowsImagePicker(bool shows)
{
    assign(m_showsImagePicker, shows, EditorProperty::showsImagePicker);
}
void EditorSession::setDraggingPage(std::optional<std::int64_t> page)
{
    assign(m_draggingPage, page, EditorProperty::draggingPage);
}
void EditorSession::setStatusMessage(std::optional<std::string> message)
{
    assign(m_statusMessage, std::move(message), EditorProperty::statusMessage);
}
void EditorSession::setWorking(bool working) { assign(m_isWorking, working, EditorProperty::isWorking); }

void EditorSession::setPages(EditorPages pages) { assign(m_pages, std::move(pages), EditorProperty::pages); }

void EditorSession::setPageItems(std::int64_t page, std::vector<OverlayItem> items)
{
    // Works on a copy and puts the whole map back through setPages(), the one way pages are
    // replaced here. A page whose last item goes keeps an entry with an empty list.
    auto pages = m_pages;
    pages[page] = ItemList(std::move(items));
    setPages(std::move(pages));
}

void EditorSession::clearRedoStack()
{
    m_editHistory.clearRedo();
    notify(EditorProperty::redoStack);
}

// The revision rises on every change, also when the flag is already set, so two edits made one
// after the other can still be told apart.
void EditorSession::markChanged()
{
    ++m_revision;
    assign(m_hasUnsavedChanges, true, EditorProperty::hasUnsavedChanges);
}

void EditorSession::fail(const std::exception_ptr& error)
{
    // Ends the working state before the message is set, so whoever hears of the error no longer
    // finds the session busy.
    setWorking(false);
    setErrorMessage(design::userMessage(error));
}

void EditorSession::play(EditorHaptic haptic) const
{
    // Without a function to ask, haptics count as enabled.
    if (m_services.hapticsEnabled && !m_services.hapticsEnabled())
        return;
    if (m_services.haptics)
        m_services.haptics(haptic);
}

// The reference points into m_pages and does not survive a change of pages, which is why the
// editing methods copy the list before they alter it.
const std::vector<OverlayItem>& EditorSession::items(std::int64_t page) const
{
    const auto found = m_pages.find(page);
    return found == m_pages.end() ? noItems() : found->second.items();
}

// --- opening ---

std::filesystem::path EditorSession::documentURL() const
{
    // Until load() has found the edit store's original, the path is that of the stored document.
    // Callers ask again each time, so they follow the switch.
    if (m_originalURL)
        return *m_originalURL;
    return m_services.files.documentsURL() / m_stored.relativePath;
}

concurrency::Task<void> EditorSession::load()
{
    if (m_loadStarted)
        co_return;
    // Set before the first suspension, so a second call made while the first is still waiting
    // returns at once. That second call does not wait for loading to finish.
    m_loadStarted = true;
    const storage::StoredDocument document = m_stored;
    std::optional<pdf::DocumentEdit> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await m_services.edits.load(document);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Failing to load the edits does not stop the opening: the message is set, documentURL()
        // keeps its earlier answer, and the pages are still counted and drawn.
        setErrorMessage(design::userMessage(failure));
    } else {
        m_edit = *loaded;
        notify(EditorProperty::edit);
        // Must come before the page count below, which asks documentURL() for the file to read.
        assign(m_originalURL, std::optional(m_services.edits.originalURL(loaded->originalName)),
               EditorProperty::originalURL);
        setPages(editorPages(loaded->pages));
    }

    std::int64_t count = 0;
    std::optional<std::string> why;
    try {
        count = co_await m_services.engine.pageCount(documentURL(), std::nullopt);
    } catch (const std::exception& error) {
        count = 0;  // unreadable, locked or without pages: nothing to show
        why = design::userMessage(error);
    }
    // A file that opens but holds no pages threw nothing, so the reason is made here; otherwise
    // the failure would have no text.
    if (count < 1 && !why)
        why = design::userMessage(pdf::PDFEngineFailure(pdf::PDFEngineError::documentHasNoPages, documentURL()));
    // The screen leaves its opening state for "can't open" with the reason.
    assign(m_openFailure, count < 1 ? why : std::nullopt, EditorProperty::openFailure);
    // Follows the failure, so an observer that hears of a count of zero already finds the reason.
    assign(m_pageCount, count, EditorProperty::pageCount);
    co_await loadPageSizes();
    co_await render(0);
}

concurrency::Task<void> EditorSession::loadPageSizes()
{
    std::vector<graphics::Size> sizes;
    try {
        sizes = co_await readPageSizes(m_services.engine, documentURL());
    } catch (const std::exception&) {
        // Sizes are not essential to opening: on failure the maps stay as they were, and font
        // sizes use the A4 width for pages without an entry.
        co_return;
    }
    auto aspects = m_aspects;
    auto points = m_pointSizes;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto [w, h] = sizes[i];
        // Written as a negated comparison so that a NaN is turned away along with zero and
        // negative sizes.
        if (!(w > 0) || !(h > 0))
            continue;  // a page without area keeps no entry: it is laid out as A4
        const auto page = static_cast<std::int64_t>(i);
        // Width over height: 612 × 792 gives about 0.77.
        aspects[page] = w / h;
        points[page] = sizes[i];
    }
    assign(m_aspects, std::move(aspects), EditorProperty::aspects);
    if (points != m_pointSizes) {
        m_pointSizes = std::move(points);
        notify(EditorProperty::pointSizes);
    }
}

concurrency::Task<void> EditorSession::render(std::int64_t page) { co_await m_pictures.render(page, m_pageCount); }
concurrency::Task<void> EditorSession::renderQuick(std::int64_t page) { co_await m_pictures.renderQuick(page); }

// --- committing and undo ---

void EditorSession::commit(std::vector<OverlayItem> newItems, std::int64_t page, std::optional<std::string> label)
{
    // The label compares the old items with the new ones, so it must be worked out before the page
    // is replaced.
    const std::string name = label ? *label : undoLabel(items(page), newItems);
    // The step stores the pages as they are now, so pushing it after setPageItems() would make
    // undo restore the new state.
    pushUndo(name);
    clearRedoStack();
    setPageItems(page, std::move(newItems));
    markChanged();
}

// Call this before changing the pages, since it records them whole. The empty markup field tells
// restore() to leave the markup alone.
void EditorSession::pushUndo(std::string label)
{
    m_editHistory.push({std::move(label), m_pages, std::nullopt});
    notify(EditorProperty::undoStack);
    notify(EditorProperty::history);
}

// Names a step by comparing the two lists: going from 2 to 3 items gives the title of the item
// whose id is new. Lists of equal length read "Move", so a caller that wants another word, as
// toggleLock() does, passes its own label.
std::string EditorSession::undoLabel(const std::vector<OverlayItem>& before, const std::vector<OverlayItem>& after)
{
    if (after.size() > before.size()) {
        for (const auto& item : after)
            if (!containsID(before, item.id))
                return itemTitle(item);
        return localized("editor.undo.add", "Add");
    }
    if (after.size() < before.size()) {
        for (const auto& item : before)
            if (!containsID(after, item.id))
                return deleteLabel(item);
        return localized("editor.undo.delete", "Delete");
    }
    return localized("editor.undo.move", "Move");
}

// What a step undone or redone leaves for the way back: the pages now, and
// the markup now when the step carried markup.
EditHistory::Counterpart EditorSession::currentState() const
{
    // Runs when the history calls it, which is before restore() replaces the pages, so it captures
    // the state being left. It refers to the session and must not outlive it.
    return [this](const UndoStep& taken) {
        return UndoStep{taken.label, m_pages, taken.markup ? std::optional(m_committedMarkup) : std::nullopt};
    };
}

void EditorSession::undo()
{
    const auto labels = m_editHistory.labels().size();
    auto step = m_editHistory.undo(currentState());
    // With nothing to undo, no observer is told and the document is not marked as changed.
    if (!step)
        return;
    notify(EditorProperty::undoStack);
    notify(EditorProperty::redoStack);
    // The number of labels was taken before the step, so observers of the history hear only of an
    // undo that changed it.
    if (m_editHistory.labels().size() != labels)
        notify(EditorProperty::history);
    restore(std::move(*step));
}

void EditorSession::redo()
{
    // Mirrors undo(): the state being left is stored for the way back before the step is applied.
    auto step = m_editHistory.redo(currentState());
    if (!step)
        return;
    notify(EditorProperty::redoStack);
    notify(EditorProperty::undoStack);
    notify(EditorProperty::history);
    restore(std::move(*step));
}

void EditorSession::restore(UndoStep step)
{
    // Sets the pages directly and not through commit(), which would record a new step and empty
    // the redo stack in the middle of an undo or redo.
    setPages(std::move(step.pages));
    if (step.markup) {
        // The committed markup and the canvas must change together, or the canvas would show
        // strokes that the session no longer holds.
        m_committedMarkup = *step.markup;
        setCanvasDrawing(*step.markup);
    }
    // The selected or edited item may not exist in the restored pages, so both are dropped.
    setSelection(std::nullopt);
    setEditingTextID(std::nullopt);
    // An undo is itself a change to save, even when it leads back to an earlier state.
    markChanged();
}

// --- selection and the selected item ---

std::int64_t EditorSession::itemCount() const
{
    std::int64_t count = 0;
    for (const auto& [page, list] : m_pages)
        count += static_cast<std::int64_t>(list.size());
    return count;
}

// Looks the item up afresh and returns a copy, so changing the result alters nothing in the
// session. A selection whose item has gone from its page reads as no selection.
std::optional<OverlayItem> EditorSession::selectedItem() const
{
    if (!m_selection || !m_selectedPage)
        return std::nullopt;
    for (const auto& item : items(*m_selectedPage))
        if (item.id == *m_selection)
            return item;
    return std::nullopt;
}

void EditorSession::select(Uuid id, std::int64_t page)
{
    // Editing must end first: endTextEditing() finds the text through the selected page, and it
    // may clear the selection that is set just below.
    if (m_editingTextID && *m_editingTextID != id)
        endTextEditing();
    setSelection(id);
    setSelectedPage(page);
}

// Ignores any item that is not text. The page is stored with the id because the editing methods
// search only the selected page.
void EditorSession::beginTextEditing(const OverlayItem& item, std::int64_t page)
{
    if (!std::holds_alternative<OverlayItem::Text>(item.kind))
        return;
    setSelection(item.id);
    setSelectedPage(page);
    setEditingTextID(item.id);
}

void EditorSession::endTextEditing()
{
    if (m_editingTextID && m_selectedPage) {
        auto list = items(*m_selectedPage);
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const OverlayItem& item) { return item.id == *m_editingTextID; });
        if (found != list.end()) {
            const auto* text = std::get_if<OverlayItem::Text>(&found->kind);
            // A text left with nothing but whitespace and line breaks is removed when editing
            // ends. This goes through setPageItems() and not commit(), so it adds no undo step.
            if (text && foundation::unicode::trimmingWhitespaceAndNewlines(text->style.string).empty()) {
                list.erase(found);
                setPageItems(*m_selectedPage, std::move(list));
                setSelection(std::nullopt);
            }
        }
    }
    // Reached on every path, so editing ends even if the item or its page can no longer be found.
    setEditingTextID(std::nullopt);
}

std::string EditorSession::editingText() const
{
    if (!m_editingTextID || !m_selectedPage)
        return {};
    for (const auto& item : items(*m_selectedPage))
        if (item.id == *m_editingTextID)
            if (const auto* text = std::get_if<OverlayItem::Text>(&item.kind))
                return text->style.string;
    return {};
}

// Stores what is typed straight into the page without pushing an undo step, so typing does not
// fill the history with one entry per change.
void EditorSession::setEditingText(const std::string& value)
{
    if (!m_editingTextID || !m_selectedPage)
        return;
    auto list = items(*m_selectedPage);
    for (auto& item : list) {
        if (item.id != *m_editingTextID)
            continue;
        auto* text = std::get_if<OverlayItem::Text>(&item.kind);
        if (!text)
            return;
        text->style.string = value;
        setPageItems(*m_selectedPage, std::move(list));
        markChanged();
        // The loop must stop here, because the list it walks has just been moved away.
        return;
    }
}

// More exact than itemTitle(): a shape goes by its form and tiled text is called a repeated
// watermark. The last branch is for form fields, and a new kind whose style has no shape would
// fail to compile there.
std::optional<std::string> EditorSession::selectedItemTitle() const
{
    const auto item = selectedItem();
    if (!item)
        return std::nullopt;
    return std::visit(
        [&](const auto& kind) -> std::string {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, OverlayItem::Text>)
                return localized("editor.item.text", "Text");
            else if constexpr (std::is_same_v<K, OverlayItem::TiledText>)
                return localized("editor.item.repeatedWatermark", "Repeated watermark");
            else if constexpr (std::is_same_v<K, OverlayItem::Shape>)
                return shapeTitle(kind.style.form);
            else if constexpr (std::is_same_v<K, OverlayItem::Blur>)
                return localized("editor.item.blur", "Blur");
            else if constexpr (std::is_same_v<K, OverlayItem::Image>)
                return localized("editor.item.image", "Image");
            else
                return std::string(pdf::title(kind.style.shape));
        },
        item->kind);
}

bool EditorSession::selectedTextIsBold() const
{
    const auto item = selectedItem();
    const auto* text = item ? std::get_if<OverlayItem::Text>(&item->kind) : nullptr;
    return text && text->style.isBold;
}

int EditorSession::selectedFontPointSize() const
{
    const auto item = selectedItem();
    const auto* text = item ? std::get_if<OverlayItem::Text>(&item->kind) : nullptr;
    if (!text)
        return 0;
    // A relative size of 0.05 on a page 612 points across its shorter side gives 30.6, shown as
    // 31. Zero above means that no text is selected.
    return static_cast<int>(std::round(text->style.relativeSize * shorterSide(m_pointSizes, m_selectedPage)));
}

graphics::Color EditorSession::selectedItemColor() const
{
    if (const auto item = selectedItem()) {
        if (const auto* text = std::get_if<OverlayItem::Text>(&item->kind))
            return graphics::Color::rgb(text->style.colorHex);
        if (const auto* tiled = std::get_if<OverlayItem::TiledText>(&item->kind))
            return graphics::Color::rgb(tiled->style.colorHex);
        if (const auto* shape = std::get_if<OverlayItem::Shape>(&item->kind))
            return graphics::Color::rgb(shape->style.colorHex);
    }
    // The answer for no selection and for kinds without a colour; selectionHasColor() tells this
    // case from a real one.
    return graphics::Color::rgb(0x0D9488);
}

bool EditorSession::selectionHasColor() const
{
    const auto item = selectedItem();
    return item && (std::holds_alternative<OverlayItem::Text>(item->kind) ||
                    std::holds_alternative<OverlayItem::TiledText>(item->kind) ||
                    std::holds_alternative<OverlayItem::Shape>(item->kind));
}

double EditorSession::selectedItemOpacity() const
{
    if (const auto item = selectedItem()) {
        if (const auto* text = std::get_if<OverlayItem::Text>(&item->kind))
            return text->style.opacity;
        if (const auto* tiled = std::get_if<OverlayItem::TiledText>(&item->kind))
            return tiled->style.opacity;
        if (const auto* shape = std::get_if<OverlayItem::Shape>(&item->kind))
            return shape->style.opacity;
    }
    // Blurs, images and fields carry no opacity that this reads, so they count as fully opaque, as
    // does no selection.
    return 1;
}

bool EditorSession::selectionIsText() const
{
    const auto item = selectedItem();
    return item && std::holds_alternative<OverlayItem::Text>(item->kind);
}

bool EditorSession::selectionIsBlur() const
{
    const auto item = selectedItem();
    return item && item->isBlur();
}

bool EditorSession::selectionIsField() const
{
    const auto item = selectedItem();
    return item && item->isField();
}

// Empty for anything but a form field, so the result serves as both the test and the value.
std::optional<pdf::FormFieldStyle> EditorSession::selectedFieldStyle() const
{
    const auto item = selectedItem();
    return item ? item->fieldStyle() : std::nullopt;
}

// --- restyling ---

void EditorSession::restyleSelected(const std::function<void(OverlayItem&)>& change)
{
    // The shared path of the restyling methods: it finds the selected item, applies the change to
    // a copied list and commits that as one undo step. If the item has gone, nothing is recorded.
    if (!m_selection || !m_selectedPage)
        return;
    auto list = items(*m_selectedPage);
    const auto found = std::find_if(list.begin(), list.end(), [&](const OverlayItem& i) { return i.id == *m_selection; });
    if (found == list.end())
        return;
    // Alters the copy only, so the session's pages still hold the old style when commit() records
    // them for undo.
    change(*found);
    commit(std::move(list), *m_selectedPage);
}

void EditorSession::setSelectedFontSize(int points)
{
    if (!m_selectedPage)
        return;
    // The reverse of selectedFontPointSize(): 12 points on a 612 point side become about 0.0196.
    // The floor keeps tiny, zero or negative sizes from vanishing: 2 points on 595 would be 0.0034
    // and are stored as 0.004.
    const double relative = std::max(points / shorterSide(m_pointSizes, m_selectedPage), 0.004);
    setSelectedTextSize(relative);
}

void EditorSession::toggleSelectedBold()
{
    // The lambda checks the kind itself, because restyleSelected() hands over whatever is
    // selected.
    restyleSelected([](OverlayItem& item) {
        if (auto* text = std::get_if<OverlayItem::Text>(&item.kind))
            text->style.isBold = !text->style.isBold;
    });
}

void EditorSession::setSelectedTextSize(double relativeSize)
{
    restyleSelected([&](OverlayItem& item) {
        if (auto* text = std::get_if<OverlayItem::Text>(&item.kind))
            text->style.relativeSize = relativeSize;
    });
}

void EditorSession::setSelectedColor(std::uint32_t colorHex)
{
    restyleSelected([&](OverlayItem& item) { item.kind = withColorHex(item.kind, colorHex); });
}

void EditorSession::setSelectedOpacity(double opacity)
{
    restyleSelected([&](OverlayItem& item) { item.kind = withOpacity(item.kind, opacity); });
}

// Returns a changed copy and leaves the argument as it is. Kinds without a colour come back
// unchanged.
OverlayItem::Kind EditorSession::withColorHex(const OverlayItem::Kind& kind, std::uint32_t colorHex)
{
    auto out = kind;
    if (auto* text = std::get_if<OverlayItem::Text>(&out))
        text->style.colorHex = colorHex;
    else if (auto* tiled = std::get_if<OverlayItem::TiledText>(&out))
        tiled->style.colorHex = colorHex;
    else if (auto* shape = std::get_if<OverlayItem::Shape>(&out))
        shape->style.colorHex = colorHex;
    return out;
}

// Covers the same three kinds as withColorHex(). The opacity is stored as given, so its range is
// up to the caller.
OverlayItem::Kind EditorSession::withOpacity(const OverlayItem::Kind& kind, double opacity)
{
    auto out = kind;
    if (auto* text = std::get_if<OverlayItem::Text>(&out))
        text->style.opacity = opacity;
    else if (auto* tiled = std::get_if<OverlayItem::TiledText>(&out))
        tiled->style.opacity = opacity;
    else if (auto* shape = std::get_if<OverlayItem::Shape>(&out))
        shape->style.opacity = opacity;
    return out;
}

// --- duplicating, deleting, locking, revealing ---

void EditorSession::duplicateSelected()
{
    const auto item = selectedItem();
    if (!item)
        return;
    OverlayItem copy = *item;
    // Lookups go by id, so a copy that kept the old one could not be selected or deleted apart
    // from its source.
    copy.id = Uuid::random();
    // Shifts the copy by a twentieth of the page so that it does not hide the source, and stops at
    // 0.95: a centre at (0.5, 0.93) goes to (0.55, 0.95).
    copy.center = {std::min(item->center.x + 0.05, 0.95), std::min(item->center.y + 0.05, 0.95)};
    // The copy starts as a plain unlocked item, whatever the source was locked to or stood for as
    // an annotation.
    copy.locked = false;
    copy.isAnnotation = false;
    copy.annotationRole = std::nullopt;
    // The page can be read without a test, since selectedItem() returns an item only when one is
    // set.
    auto list = items(*m_selectedPage);
    list.push_back(copy);
    commit(std::move(list), *m_selectedPage);
    setSelection(copy.id);
}

void EditorSession::deleteSelected()
{
    if (!m_selection || !m_selectedPage)
        return;
    auto list = items(*m_selectedPage);
    std::erase_if(list, [&](const OverlayItem& item) { return item.id == *m_selection; });
    commit(std::move(list), *m_selectedPage);
    // Cleared only after the erase, whose test reads m_selection for each item.
    setSelection(std::nullopt);
    setEditingTextID(std::nullopt);
}

// Searches all pages by id, for callers that know the item but not where it lies.
std::optional<std::int64_t> EditorSession::pageHolding(const Uuid& id) const
{
    for (const auto& [page, list] : m_pages)
        if (containsID(list.items(), id))
            return page;
    return std::nullopt;
}

// Unlike deleteSelected(), this works on any page and leaves the selection as it is; if the item
// was selected, selectedItem() then finds nothing.
void EditorSession::deleteItem(Uuid id)
{
    const auto page = pageHolding(id);
    if (!page)
        return;
    auto list = items(*page);
    std::erase_if(list, [&](const OverlayItem& item) { return item.id == id; });
    commit(std::move(list), *page);
}

void EditorSession::toggleLock(Uuid id)
{
    const auto page = pageHolding(id);
    if (!page)
        return;
    auto list = items(*page);
    bool locked = false;
    for (auto& item : list)
        if (item.id == id) {
            item.locked = !item.locked;
            locked = item.locked;
            break;
        }
    // The label names what was done, read from the state after the flip: an item that was open and
    // is now locked gives "Lock".
    commit(std::move(list), *page,
           locked ? localized("editor.undo.lock", "Lock") : localized("editor.undo.unlock", "Unlock"));
}

void EditorSession::reveal(Uuid id)
{
    const auto page = pageHolding(id);
    if (!page)
        return;
    setVisiblePage(*page);
    // Asks for a scroll to the page as well as naming it the visible one, so an item on a distant
    // page is brought into view before it is selected.
    setScrollTarget(*page);
    setSelection(id);
    setSelectedPage(*page);
}

// --- the items list ---

std::string EditorSession::itemTitle(const OverlayItem& item)
{
    // The general name of a kind, used for undo labels and list rows, so every shape is simply
    // "Shape" here. Form fields fall to the last branch and are named after their field type.
    return std::visit(
        [](const auto& kind) -> std::string {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, OverlayItem::Text>)
                return localized("editor.item.text", "Text");
            else if constexpr (std::is_same_v<K, OverlayItem::TiledText>)
                return localized("editor.item.watermark", "Watermark");
            else if constexpr (std::is_same_v<K, OverlayItem::Shape>)
                return localized("editor.item.shape", "Shape");
            else if constexpr (std::is_same_v<K, OverlayItem::Blur>)
                return localized("editor.item.blur", "Blur");
            else if constexpr (std::is_same_v<K, OverlayItem::Image>)
                return localized("editor.item.image", "Image");
            else
                return localizedFormat("editor.item.fieldNamed", "%@ field", pdf::title(kind.style.shape));
        },
        item.kind);
}

std::string EditorSession::fieldTitle(const pdf::FormFieldStyle& style)
{
    std::string detail;
    // The most telling text wins: the label, then the export value of a radio button, which sets
    // apart buttons of one group, and last the field's name.
    if (!style.label.empty())
        detail = style.label;
    else if (style.shape == pdf::FormFieldStyle::Shape::radio && !style.exportValue.empty())
        detail = style.exportValue;
    else {
        detail = style.name;
        // Makes an internal name readable: "first_name" is shown as "first name".
        std::replace(detail.begin(), detail.end(), '_', ' ');
    }
    return localizedFormat("editor.item.fieldTitle", "%@: %@", pdf::title(style.shape), detail);
}

std::int64_t EditorSession::instanceCount(const OverlayItem& item) const
{
    const auto* tiled = std::get_if<OverlayItem::TiledText>(&item.kind);
    // Only tiled text repeats. A spacing that is zero, negative, infinite or NaN cannot be divided
    // into a count, so such an item counts once.
    if (!tiled || !(tiled->spacing > 0) || !std::isfinite(tiled->spacing))
        return 1;
    // Spacing is a share of the page: 0.25 gives 4 tiles each way, 16 to a page and 48 over 3
    // pages. The lower bound of 1 covers spacings above 2, whose count would round to zero.
    const auto n = std::max<std::int64_t>(static_cast<std::int64_t>(std::round(1 / tiled->spacing)), 1);
    return n * n * std::max<std::int64_t>(1, m_pageCount);
}

std::vector<ItemRow> EditorSession::itemRows() const
{
    std::vector<ItemRow> rows;
    for (const auto& [page, list] : m_pages) {
        // Pages count from zero inside the session and from one in the texts; row.page keeps the
        // zero-based number.
        const std::int64_t n = page + 1;
        for (const auto& item : list) {
            ItemRow row;
            row.id = item.id;
            row.page = page;
            row.locked = item.locked;
            const auto style = item.fieldStyle();
            row.title = style ? fieldTitle(*style) : itemTitle(item);
            row.isDestructive = item.isBlur();
            // The order of these tests decides the scope text. A tiled watermark is stored on one
            // page but described as covering all of them.
            if (item.isBlur())
                row.scope = localizedFormat("editor.scope.pageFlattened", "PAGE %lld · FLATTENED ON EXPORT", n);
            else if (style)
                row.scope = localizedFormat("editor.scope.pageFillable", "PAGE %lld · FILLABLE", n);
            else if (std::holds_alternative<OverlayItem::TiledText>(item.kind))
                row.scope = localizedFormat("editor.scope.allPagesInstances", "ALL PAGES · %lld INSTANCES",
                                            instanceCount(item));
            else
                row.scope = localizedFormat("editor.scope.page", "PAGE %lld", n);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void EditorSession::moveItem(Uuid id, std::int64_t fromPage, std::int64_t toPage, graphics::Point center)
{
    // A move within one page is not handled here: with source and target the same, the second list
    // written below would overwrite the first.
    if (fromPage == toPage || !m_pages.contains(fromPage))
        return;
    auto source = items(fromPage);
    const auto found = std::find_if(source.begin(), source.end(), [&](const OverlayItem& i) { return i.id == id; });
    if (found == source.end())
        return;
    // Two pages change in one step, so this does the work of commit() itself, again recording the
    // old pages first. The label counts from one: a toPage of 2 reads "Move to page 3".
    pushUndo(localizedFormat("editor.undo.moveToPage", "Move to page %lld", toPage + 1));
    clearRedoStack();
    // Copied out before the erase, which invalidates the iterator.
    OverlayItem item = *found;
    source.erase(found);
    // Keeps the centre on the page, a little in from the edge, wherever the item was dropped: -0.1
    // becomes 0.02 and 1.3 becomes 0.98.
    const auto clamp = [](double v) { return v <= 0.02 ? 0.02 : (v > 0.98 ? 0.98 : v); };
    item.center = {clamp(center.x), clamp(center.y)};
    auto target = items(toPage);
    target.push_back(std::move(item));
    // Both pages go into one copy and are set together, so no observer sees the item missing or
    // present twice.
    auto pages = m_pages;
    pages[fromPage] = ItemList(std::move(source));
    pages[toPage] = ItemList(std::move(target));
    setPages(std::move(pages));
    markChanged();
    setSelection(id);
    // The selection follows the item; with the old page still set, selectedItem() would search
    // there and find nothing.
    setSelectedPage(toPage);
}

}  // namespace quillo::editor
