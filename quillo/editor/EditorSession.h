#pragma once

#include "platform/concurrency/Task.h"
#include "platform/foundation/Uuid.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Geometry.h"
#include "platform/imaging/Image.h"
#include "platform/ink/InkDrawing.h"
#include "quillo/design/LocalizedException.h"
#include "quillo/editor/EditHistory.h"
#include "quillo/editor/EditorDocument.h"
#include "quillo/editor/EditorTypes.h"
#include "quillo/editor/PagePictures.h"
#include "quillo/pdf/engine/FormFilling.h"
#include "quillo/pdf/engine/KeptDocument.h"
#include "quillo/pdf/overlay/DocumentEdit.h"
#include "quillo/pdf/text/FoundTextLine.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/StoredDocument.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillo::storage {
class DocumentStore;
}

namespace quillo::pdf {
class EditStore;
class FormFieldDetector;
class PDFEngine;
class PageTextLines;
}

namespace quillo::editor {

// Why the session refused an operation.
enum class EditorError {
    editsUnavailable,  // the edit store could not prepare the document, so nothing can be saved
};
std::string_view description(EditorError error);
design::ErrorTexts errorTexts(EditorError error);

// What a session works with. Every reference must outlive the session.
struct EditorServices {
    storage::FileStore files;
    storage::DocumentStore& documents;
    pdf::EditStore& edits;
    pdf::PDFEngine& engine;
    pdf::PageTextLines& textLines;
    pdf::FormFieldDetector& fieldDetector;
    // A finished save's usage events; called on the main thread, must not block.
    std::function<void(const record::RecordEvent&)> usage;
    // Whether feedback is wanted at all ("haptics.enabled"); none means yes.
    std::function<bool()> hapticsEnabled;
    // Plays the feedback the session decided on; none plays nothing.
    std::function<void(EditorHaptic)> haptics;
};

// The drawing surface of markup: the strokes drawn since the session began
// and the tool the next stroke takes. Whoever shows it draws into it with
// addStroke() and is told of every change through its observer.
class MarkupCanvas {
public:
    const ink::Drawing& drawing() const { return m_drawing; }
    void setDrawing(ink::Drawing drawing);
    void addStroke(ink::Stroke stroke);
    const ink::InkingTool& tool() const { return m_tool; }
    void setTool(const ink::InkingTool& tool);

    // One observer, told after the drawing or the tool was set.
    void setObserver(std::function<void()> observer) { m_observer = std::move(observer); }

private:
    ink::Drawing m_drawing;
    ink::InkingTool m_tool;
    std::function<void()> m_observer;
};

// The editing session of one library document: its items on every page with
// undo and redo (its EditHistory), the page pictures kept ready around the
// visible page (its PagePictures), the armed placement, markup, watermark and
// page numbers, and the operations on the whole document that end in a save
// (its EditorDocument). Free of Qt; confined to the main thread, where its
// asynchronous operations also resume. It tells its one
// observer which property changed, and only on a real change — except
// `edit`, `undoStack` and `redoStack`, which are told on every assignment.
//
// The library file is never edited in place: the edit store keeps an
// untouched copy beside the sidecar, the session shows and transforms that
// copy, and a save burns the items into a new copy that replaces the
// library file.
class EditorSession {
public:
    using Image = PagePictures::Image;
    using Observer = std::function<void(EditorProperty)>;

    static constexpr double sharpDPI = PagePictures::sharpDPI;
    static constexpr double quickDPI = PagePictures::quickDPI;
    static constexpr double fallbackAspect = 595.0 / 842.0;

    EditorSession(storage::StoredDocument document, EditorServices services);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    void setObserver(Observer observer) { m_observer = std::move(observer); }

    // --- opening and page pictures ---

    // Gets the edit and the untouched copy, counts, sizes and renders the
    // pages around page 0. Runs once per session; later calls do nothing, so
    // unsaved items are never replaced by the stored ones.
    concurrency::Task<void> load();
    std::filesystem::path documentURL() const;
    concurrency::Task<void> loadPageSizes();
    // Keeps the pictures around `page` (PagePictures::render): sharp ones
    // within 2 of it (dropping those more than 3 away) and quick ones within
    // 8 (dropping beyond 12); the quick ones first, forwards from the page,
    // then backwards.
    concurrency::Task<void> render(std::int64_t page);
    concurrency::Task<void> renderQuick(std::int64_t page);
    // The sharp picture, else the quick one, else none.
    Image pageImage(std::int64_t page) const { return m_pictures.pageImage(page); }

    const EditorServices& services() const { return m_services; }
    // The document the session's pictures are drawn from, kept open on the
    // engine's executor; only work on that executor may use it.
    const std::shared_ptr<pdf::KeptDocument>& pageSource() const { return m_pictures.source(); }

    // --- state ---

    const storage::StoredDocument& stored() const { return m_stored; }
    const std::string& name() const { return m_name; }
    std::int64_t pageCount() const { return m_pageCount; }
    std::int64_t visiblePage() const { return m_visiblePage; }
    void setVisiblePage(std::int64_t page);
    std::optional<std::int64_t> scrollTarget() const { return m_scrollTarget; }
    void setScrollTarget(std::optional<std::int64_t> page);
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    const EditorPages& pages() const { return m_pages; }
    // The page's items (an empty list for a page without any).
    const std::vector<OverlayItem>& items(std::int64_t page) const;
    const std::map<std::int64_t, double>& aspects() const { return m_aspects; }
    const std::map<std::int64_t, graphics::Size>& pointSizes() const { return m_pointSizes; }
    const PagePictures& pictures() const { return m_pictures; }
    const std::map<std::int64_t, Image>& renders() const { return m_pictures.renders(); }
    const std::map<std::int64_t, Image>& quickRenders() const { return m_pictures.quickRenders(); }
    const std::set<std::int64_t>& sharpPages() const { return m_pictures.sharpPages(); }
    const std::set<std::int64_t>& pendingPages() const { return m_pictures.pendingPages(); }
    const std::optional<pdf::DocumentEdit>& edit() const { return m_edit; }
    const std::optional<std::filesystem::path>& originalURL() const { return m_originalURL; }
    const std::optional<foundation::Uuid>& selection() const { return m_selection; }
    void setSelection(std::optional<foundation::Uuid> id);
    std::optional<std::int64_t> selectedPage() const { return m_selectedPage; }
    void setSelectedPage(std::optional<std::int64_t> page);
    const std::optional<OverlayItem::Kind>& pendingKind() const { return m_pendingKind; }
    void setPendingKind(std::optional<OverlayItem::Kind> kind);
    graphics::Size pendingSize() const { return m_pendingSize; }
    void setPendingSize(graphics::Size size);
    double pendingRotation() const { return m_pendingRotation; }
    void setPendingRotation(double degrees);
    bool pendingBeginsEditing() const { return m_pendingBeginsEditing; }
    void setPendingBeginsEditing(bool begins);
    const std::optional<std::string>& pendingHint() const { return m_pendingHint; }
    void setPendingHint(std::optional<std::string> hint);
    const std::optional<foundation::Uuid>& editingTextID() const { return m_editingTextID; }
    void setEditingTextID(std::optional<foundation::Uuid> id);
    bool isWorking() const { return m_isWorking; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    // Why the document did not open (locked, damaged, without pages), once
    // load() has found it so; nothing while it opens or once it has.
    const std::optional<std::string>& openFailure() const { return m_openFailure; }
    void setErrorMessage(std::optional<std::string> message);
    bool showsPageGrid() const { return m_showsPageGrid; }
    void setShowsPageGrid(bool shows);
    std::optional<EditorPanel> openPanel() const { return m_openPanel; }
    void setOpenPanel(std::optional<EditorPanel> panel);
    bool showsImagePicker() const { return m_showsImagePicker; }
    void setShowsImagePicker(bool shows);
    const std::vector<pdf::FoundTextLine>& textLines() const { return m_textLines; }
    bool isEditingPageText() const { return m_isEditingPageText; }
    bool isFindingText() const { return m_isFindingText; }
    bool isMarkingUp() const { return m_isMarkingUp; }
    std::optional<std::int64_t> draggingPage() const { return m_draggingPage; }
    void setDraggingPage(std::optional<std::int64_t> page);
    const std::vector<UndoStep>& undoStack() const { return m_editHistory.undoStack(); }
    const std::vector<UndoStep>& redoStack() const { return m_editHistory.redoStack(); }
    const std::vector<std::string>& history() const { return m_editHistory.labels(); }
    const std::optional<std::string>& statusMessage() const { return m_statusMessage; }
    void setStatusMessage(std::optional<std::string> message);

    // --- item edits, selection, undo and redo ---

    // Replaces one page's items as one undo step, labelled `label` or after
    // the change (undoLabel).
    void commit(std::vector<OverlayItem> items, std::int64_t page, std::optional<std::string> label = std::nullopt);
    // Records a step of the current pages; the caller empties the redo stack.
    void pushUndo(std::string label);
    static std::string undoLabel(const std::vector<OverlayItem>& before, const std::vector<OverlayItem>& after);
    void undo();
    void redo();

    std::int64_t itemCount() const;
    std::optional<OverlayItem> selectedItem() const;
    bool hasSelection() const { return selectedItem().has_value(); }
    void select(foundation::Uuid id, std::int64_t page);
    void beginTextEditing(const OverlayItem& item, std::int64_t page);
    void endTextEditing();
    std::string editingText() const;
    void setEditingText(const std::string& text);

    std::optional<std::string> selectedItemTitle() const;
    bool selectedTextIsBold() const;
    int selectedFontPointSize() const;
    graphics::Color selectedItemColor() const;
    bool selectionHasColor() const;
    double selectedItemOpacity() const;
    bool selectionIsText() const;
    bool selectionIsBlur() const;
    bool selectionIsField() const;
    std::optional<pdf::FormFieldStyle> selectedFieldStyle() const;

    void setSelectedFontSize(int points);
    void toggleSelectedBold();
    void setSelectedTextSize(double relativeSize);
    void setSelectedColor(std::uint32_t colorHex);
    void setSelectedOpacity(double opacity);
    void duplicateSelected();
    void deleteSelected();
    void deleteItem(foundation::Uuid id);
    void toggleLock(foundation::Uuid id);
    void reveal(foundation::Uuid id);
    std::vector<ItemRow> itemRows() const;
    void moveItem(foundation::Uuid id, std::int64_t fromPage, std::int64_t toPage, graphics::Point center);

    static OverlayItem::Kind withColorHex(const OverlayItem::Kind& kind, std::uint32_t colorHex);
    static OverlayItem::Kind withOpacity(const OverlayItem::Kind& kind, double opacity);
    static std::string itemTitle(const OverlayItem& item);
    static std::string fieldTitle(const pdf::FormFieldStyle& style);
    std::int64_t instanceCount(const OverlayItem& item) const;

    // --- placing items, form fields and page text ---

    bool isPlacing() const { return m_pendingKind.has_value(); }
    void startPlacingField(pdf::FormFieldStyle::Shape shape);
    void placePending(std::int64_t page, graphics::Point at);
    std::vector<pdf::PlacedFormField> allFields() const;
    static std::vector<pdf::PlacedFormField> fields(const EditorPages& pages);
    // The number a new field's default name takes: one above both the
    // highest number a field's default name carries and the count of fields
    // (leaving out `excluding`), so a new field never takes the name of one
    // already placed.
    std::int64_t nextFieldNumber(std::optional<foundation::Uuid> excluding = std::nullopt) const;
    // The number of a new radio group, "choice_<n>": one above both the count
    // of groups and the highest number a field named "choice_<n>" carries.
    std::int64_t nextGroupNumber() const;
    concurrency::Task<void> detectFields(std::int64_t page);
    // The selected field's new settings; a radio renamed from `previousName`
    // takes its whole group along.
    void updateSelectedField(pdf::FormFieldStyle style, std::optional<std::string> previousName = std::nullopt);
    std::vector<RadioGroup> radioGroupNames() const;
    concurrency::Task<void> findTextLines();
    void editTextLine(const pdf::FoundTextLine& line);
    void replaceTextLine(const pdf::FoundTextLine& line, const std::string& text);
    void endPageTextEditing();

    // --- markup ---

    MarkupCanvas& markupCanvas() { return m_markupCanvas; }
    const MarkupCanvas& markupCanvas() const { return m_markupCanvas; }
    // Each page's rectangle in the canvas's space; written by the view that
    // lays the canvas over the pages (PageColumn::frameMap()).
    const std::map<std::int64_t, graphics::Rect>& markupPageFrames() const { return m_markupPageFrames; }
    void setMarkupPageFrames(std::map<std::int64_t, graphics::Rect> frames) { m_markupPageFrames = std::move(frames); }
    const ink::Drawing& markupSnapshot() const { return m_markupSnapshot; }
    MarkupTool markupTool() const { return m_markupTool; }
    void setMarkupTool(MarkupTool tool);
    const graphics::Color& markupColor() const { return m_markupColor; }
    void setMarkupColor(const graphics::Color& color);
    double markupWidth() const { return m_markupWidth; }
    void setMarkupWidth(double width);
    ink::InkingTool currentMarkupTool() const;
    void beginMarkup();
    void undoLastStroke();
    void cancelMarkup();
    void finishMarkup();

    // --- watermark and page numbers ---

    bool isEditingWatermark() const { return m_isEditingWatermark; }
    const std::string& watermarkText() const { return m_watermarkText; }
    void setWatermarkText(const std::string& text);
    bool watermarkTiled() const { return m_watermarkTiled; }
    void setWatermarkTiled(bool tiled);
    const graphics::Color& watermarkColor() const { return m_watermarkColor; }
    void setWatermarkColor(const graphics::Color& color);
    double watermarkSize() const { return m_watermarkSize; }
    void setWatermarkSize(double size);
    double watermarkOpacity() const { return m_watermarkOpacity; }
    void setWatermarkOpacity(double opacity);
    bool isEditingNumbering() const { return m_isEditingNumbering; }
    PageNumberStyle numberStyle() const { return m_numberStyle; }
    void setNumberStyle(PageNumberStyle style);
    PageNumberSpot numberSpot() const { return m_numberSpot; }
    void setNumberSpot(PageNumberSpot spot);
    const graphics::Color& numberColor() const { return m_numberColor; }
    void setNumberColor(const graphics::Color& color);
    double numberSize() const { return m_numberSize; }
    void setNumberSize(double size);

    void beginWatermark();
    void closeWatermark();
    void syncWatermarkSettings();
    OverlayItem watermarkItem() const;
    void applyWatermark();
    void removeWatermark();
    bool hasWatermark() const;
    void beginNumbering();
    void closeNumbering();
    static std::string pageNumberText(std::int64_t page, std::int64_t count, PageNumberStyle style);
    OverlayItem pageNumberItem(std::int64_t page) const;
    void applyPageNumbers();
    void removePageNumbers();
    bool hasPageNumbers() const;
    void removeItems(OverlayItem::AnnotationRole role);
    std::vector<OverlayItem> livePreviewItems(std::int64_t page) const;
    bool hidesItem(const OverlayItem& item) const;

    // --- the whole document and saving ---

    // Saving, renaming and the changes of the pages themselves.
    EditorDocument& document() { return m_document; }

private:
    // The document's operations change the session's state as its own do.
    friend class EditorDocument;

    template <class T>
    bool assign(T& field, T value, EditorProperty property);
    void notify(EditorProperty property) const;
    void setPages(EditorPages pages);
    void setPageItems(std::int64_t page, std::vector<OverlayItem> items);
    void clearRedoStack();
    void restore(UndoStep step);
    EditHistory::Counterpart currentState() const;
    void markChanged();
    void setWorking(bool working);
    void fail(const std::exception_ptr& error);
    void play(EditorHaptic haptic) const;
    std::optional<std::int64_t> pageHolding(const foundation::Uuid& id) const;
    void restyleSelected(const std::function<void(OverlayItem&)>& change);
    void setCanvasDrawing(ink::Drawing drawing);
    void applyMarkupTool();

    storage::StoredDocument m_stored;
    EditorServices m_services;
    Observer m_observer;
    PagePictures m_pictures;
    bool m_loadStarted = false;
    // Counts every change of the items or the untouched copy, so a save can
    // tell whether the document changed while it ran.
    std::uint64_t m_revision = 0;

    std::string m_name;
    std::int64_t m_pageCount = 0;
    std::int64_t m_visiblePage = 0;
    std::optional<std::int64_t> m_scrollTarget;
    bool m_hasUnsavedChanges = false;
    EditorPages m_pages;
    std::map<std::int64_t, double> m_aspects;
    std::map<std::int64_t, graphics::Size> m_pointSizes;
    std::optional<pdf::DocumentEdit> m_edit;
    std::optional<std::filesystem::path> m_originalURL;
    std::optional<foundation::Uuid> m_selection;
    std::optional<std::int64_t> m_selectedPage;
    std::optional<OverlayItem::Kind> m_pendingKind;
    graphics::Size m_pendingSize{0.45, 0.14};
    double m_pendingRotation = 0;
    bool m_pendingBeginsEditing = false;
    std::optional<std::string> m_pendingHint;
    std::optional<foundation::Uuid> m_editingTextID;
    bool m_isWorking = false;
    std::optional<std::string> m_errorMessage;
    std::optional<std::string> m_openFailure;
    bool m_showsPageGrid = false;
    std::optional<EditorPanel> m_openPanel;
    bool m_showsImagePicker = false;
    std::vector<pdf::FoundTextLine> m_textLines;
    bool m_isEditingPageText = false;
    bool m_isFindingText = false;
    bool m_isMarkingUp = false;
    MarkupCanvas m_markupCanvas;
    std::map<std::int64_t, graphics::Rect> m_markupPageFrames;
    ink::Drawing m_markupSnapshot;
    // The canvas drawing as the last markup pass left it on the pages, and
    // the pictures this canvas has ever made: a pass replaces those alone.
    ink::Drawing m_committedMarkup;
    std::set<foundation::Uuid> m_canvasPictures;
    std::optional<std::int64_t> m_draggingPage;
    MarkupTool m_markupTool = MarkupTool::highlighter;
    graphics::Color m_markupColor{245 / 255.0, 197 / 255.0, 24 / 255.0, 1};
    double m_markupWidth = 6;
    EditHistory m_editHistory;
    bool m_isEditingWatermark = false;
    std::string m_watermarkText;
    bool m_watermarkTiled = false;
    graphics::Color m_watermarkColor{13 / 255.0, 148 / 255.0, 136 / 255.0, 1};
    double m_watermarkSize = 0.09;
    double m_watermarkOpacity = 0.3;
    bool m_isEditingNumbering = false;
    PageNumberStyle m_numberStyle = PageNumberStyle::pageN;
    PageNumberSpot m_numberSpot = PageNumberSpot::bottomCenter;
    graphics::Color m_numberColor{17 / 255.0, 17 / 255.0, 17 / 255.0, 1};
    double m_numberSize = 0.035;
    std::optional<std::string> m_statusMessage;
    EditorDocument m_document{*this};
};

template <class T>
bool EditorSession::assign(T& field, T value, EditorProperty property)
{
    if (field == value)
        return false;
    field = std::move(value);
    notify(property);
    return true;
}

}  // namespace quillo::editor
