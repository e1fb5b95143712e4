/*
 * Translates between the editor's bars, which speak in strings and plain numbers, and the
 * EditorSession, which holds the real values. Getters read the session anew each time and setters
 * parse their input before passing it on, so next to nothing is stored here. The objects share one
 * session by reference, and it must outlive them. Apart from the page grid's revision, no change
 * signal is emitted here: a setter returns without one, and the bindings follow once the session's
 * change is reported.
 */
#include "quillo/editor/EditorBarStates.h"

#include "quillo/design/QtStrings.h"

#include "quillo/editor/EditorSession.h"
#include "quillo/editor/MarkupInkSurface.h"
#include "quillo/editor/ModelTexts.h"
#include "quillo/editor/PageColumn.h"
#include "quillo/pdf/forms/FormFieldStyle.h"

namespace quillo::editor {

namespace {

// The colour as the session takes it; none for a text that is no "#rrggbb".
std::optional<graphics::Color> colorFrom(const QString& color)
{
    // Keeps the parse result optional, so callers can tell a bad text from black, whose value is
    // 0.
    const auto hex = hexFrom(color);
    return hex ? std::optional(graphics::Color::rgb(*hex)) : std::nullopt;
}


}  // namespace

// --- watermark ---

WatermarkBarState::WatermarkBarState(EditorSession& session, QObject* parent) : QObject(parent), m_session(session) { }

bool WatermarkBarState::isEditing() const { return m_session.isEditingWatermark(); }
// Worked out from the items on the pages, not from a flag, so it also follows undo and does not
// depend on the bar being open.
bool WatermarkBarState::isApplied() const { return m_session.hasWatermark(); }
QString WatermarkBarState::text() const { return modelText(m_session.watermarkText()); }
// An empty text is passed on as it is; the placeholder comes in only when the session builds the
// item, so this property still reads empty.
void WatermarkBarState::setText(const QString& text) { m_session.setWatermarkText(text.toStdString()); }
bool WatermarkBarState::tiled() const { return m_session.watermarkTiled(); }
void WatermarkBarState::setTiled(bool tiled) { m_session.setWatermarkTiled(tiled); }
QString WatermarkBarState::color() const { return colorText(m_session.watermarkColor()); }

void WatermarkBarState::setColor(const QString& color)
{
    // A colour that does not parse leaves the last good one in place.
    if (const auto value = colorFrom(color))
        m_session.setWatermarkColor(*value);
}

double WatermarkBarState::size() const { return m_session.watermarkSize(); }
void WatermarkBarState::setSize(double size) { m_session.setWatermarkSize(size); }
double WatermarkBarState::opacity() const { return m_session.watermarkOpacity(); }
void WatermarkBarState::setOpacity(double opacity) { m_session.setWatermarkOpacity(opacity); }
// Also loads the bar's settings from a watermark already on the pages, so text, colour, size and
// opacity may change with this call.
void WatermarkBarState::begin() { m_session.beginWatermark(); }
void WatermarkBarState::close() { m_session.closeWatermark(); }
// Closes the bar as well, so no close() is needed after it; remove() does the same.
void WatermarkBarState::apply() { m_session.applyWatermark(); }
void WatermarkBarState::remove() { m_session.removeWatermark(); }

// --- page numbers ---

NumberingBarState::NumberingBarState(EditorSession& session, QObject* parent) : QObject(parent), m_session(session) { }

bool NumberingBarState::isEditing() const { return m_session.isEditingNumbering(); }
bool NumberingBarState::isApplied() const { return m_session.hasPageNumbers(); }

// Styles and spots cross to the bar as their raw names, not as numbers, so the order of the enum
// cases does not matter to it.
QString NumberingBarState::style() const { return design::toQString(rawValue(m_session.numberStyle())); }

void NumberingBarState::setStyle(const QString& style)
{
    // The parse gives none for an unknown name, and the session is then not called at all.
    if (const auto value = pageNumberStyle(style.toStdString()))
        m_session.setNumberStyle(*value);
}

QString NumberingBarState::spot() const { return design::toQString(rawValue(m_session.numberSpot())); }

void NumberingBarState::setSpot(const QString& spot)
{
    // Same rule as for the style: only a name that maps to a spot reaches the session.
    if (const auto value = pageNumberSpot(spot.toStdString()))
        m_session.setNumberSpot(*value);
}

QString NumberingBarState::color() const { return colorText(m_session.numberColor()); }

void NumberingBarState::setColor(const QString& color)
{
    if (const auto value = colorFrom(color))
        m_session.setNumberColor(*value);
}

double NumberingBarState::size() const { return m_session.numberSize(); }
void NumberingBarState::setSize(double size) { m_session.setNumberSize(size); }
// Unlike the watermark bar, this opens with the last settings used, not with those of the numbers
// on the pages.
void NumberingBarState::begin() { m_session.beginNumbering(); }
void NumberingBarState::close() { m_session.closeNumbering(); }
// Replaces numbers applied earlier and closes the bar.
void NumberingBarState::apply() { m_session.applyPageNumbers(); }
void NumberingBarState::remove() { m_session.removePageNumbers(); }

// --- markup ---

MarkupBarState::MarkupBarState(EditorSession& session, QObject* parent)
    : QObject(parent), m_session(session), m_surface(new MarkupInkSurface(session, this))
{
}

bool MarkupBarState::isActive() const { return m_session.isMarkingUp(); }
// toolValue and setToolValue cast between the two enums, so their numbers must agree; reordering
// one of them stops the build here.
static_assert(MarkupBarState::Pen == static_cast<int>(MarkupTool::pen));
static_assert(MarkupBarState::Highlighter == static_cast<int>(MarkupTool::highlighter));
static_assert(MarkupBarState::Eraser == static_cast<int>(MarkupTool::eraser));

MarkupTool MarkupBarState::tool() const { return m_session.markupTool(); }

void MarkupBarState::setTool(MarkupTool tool) { m_session.setMarkupTool(tool); }

void MarkupBarState::setToolValue(Tool tool)
{
    // Tool is backed by int, so a binding can deliver any number: 0 to 2 pass, 3 or -1 is dropped
    // before the cast. A tool added after Eraser needs this upper bound moved too.
    if (tool >= Pen && tool <= Eraser)
        setTool(static_cast<MarkupTool>(tool));
}

QString MarkupBarState::color() const { return colorText(m_session.markupColor()); }

void MarkupBarState::setColor(const QString& color)
{
    if (const auto value = colorFrom(color))
        m_session.setMarkupColor(*value);
}

// Created once in the constructor as a child of this object, so the pointer stays the same and Qt
// deletes it with the bar. The conversion to QObject* needs the full class, hence the include.
QObject* MarkupBarState::surface() const { return m_surface; }
double MarkupBarState::width() const { return m_session.markupWidth(); }
void MarkupBarState::setWidth(double width) { m_session.setMarkupWidth(width); }
void MarkupBarState::begin() { m_session.beginMarkup(); }
void MarkupBarState::undoLastStroke() { m_session.undoLastStroke(); }
void MarkupBarState::cancel() { m_session.cancelMarkup(); }
void MarkupBarState::finish() { m_session.finishMarkup(); }

// The frames are worked out from the width, the page count and the page aspects at this moment, so
// a change in one of them calls for another layout.
void MarkupBarState::layOut(double columnWidth)
{
    // Written as a negated test so that NaN is refused too; columnWidth <= 0 would let it through.
    if (!(columnWidth > 0) || m_session.pageCount() < 1)
        return;
    m_session.setMarkupPageFrames(PageColumn(columnWidth, m_session.pageCount(), m_session.aspects()).frameMap());
}

// --- the selected item ---

SelectedItemState::SelectedItemState(EditorSession& session, QObject* parent) : QObject(parent), m_session(session) { }

bool SelectedItemState::exists() const { return m_session.hasSelection(); }
// With no selection the session's optional id is empty, and the bar gets an empty string.
QString SelectedItemState::id() const { return idText(m_session.selection()); }
int SelectedItemState::page() const { return pageIndex(m_session.selectedPage()); }
QString SelectedItemState::editingID() const { return idText(m_session.editingTextID()); }
QString SelectedItemState::editingText() const { return modelText(m_session.editingText()); }
void SelectedItemState::setEditingText(const QString& text) { m_session.setEditingText(text.toStdString()); }
QString SelectedItemState::title() const { return modelText(m_session.selectedItemTitle()); }
bool SelectedItemState::isText() const { return m_session.selectionIsText(); }
bool SelectedItemState::isBlur() const { return m_session.selectionIsBlur(); }
bool SelectedItemState::isField() const { return m_session.selectionIsField(); }
bool SelectedItemState::hasColor() const { return m_session.selectionHasColor(); }

QVariantMap SelectedItemState::field() const
{
    // The style is there only while a form field is selected. Otherwise the map is empty, with no
    // "label", "name" or "required" key, so readers should check isField first.
    const auto style = m_session.selectedFieldStyle();
    if (!style)
        return {};
    return {{"label", modelText(style->label)}, {"name", modelText(style->name)}, {"required", style->required}};
}

QString SelectedItemState::color() const { return colorText(m_session.selectedItemColor()); }
double SelectedItemState::opacity() const { return m_session.selectedItemOpacity(); }
bool SelectedItemState::isBold() const { return m_session.selectedTextIsBold(); }
int SelectedItemState::fontPointSize() const { return m_session.selectedFontPointSize(); }
// Only the form of the id is checked here; the id and page then go to the session as given.
void SelectedItemState::select(const QString& id, int page)
{
    if (const auto value = idFrom(id))
        m_session.select(*value, page);
}

void SelectedItemState::deselect() { m_session.setSelection(std::nullopt); }

// The session wants the item itself, not its id, so the page's items are searched for it. An id
// that belongs to another page finds nothing.
void SelectedItemState::beginTextEditing(const QString& id, int page)
{
    const auto wanted = idFrom(id);
    if (!wanted)
        return;
    for (const auto& item : m_session.items(page))
        if (item.id == *wanted) {
            m_session.beginTextEditing(item, page);
            // Leaves at once, so the loop does not step on after the session has been changed.
            return;
        }
}

void SelectedItemState::endTextEditing() { m_session.endTextEditing(); }

void SelectedItemState::toggleBold() { m_session.toggleSelectedBold(); }
void SelectedItemState::setFontSize(int points) { m_session.setSelectedFontSize(points); }

void SelectedItemState::setColor(const QString& color)
{
    // Uses the bare hex value, because the session's setter for items takes that and not a Color
    // as the bars' colours do.
    if (const auto hex = hexFrom(color))
        m_session.setSelectedColor(*hex);
}

void SelectedItemState::setOpacity(double opacity) { m_session.setSelectedOpacity(opacity); }
void SelectedItemState::duplicate() { m_session.duplicateSelected(); }
void SelectedItemState::remove() { m_session.deleteSelected(); }

// --- undo and redo ---

UndoHistoryState::UndoHistoryState(EditorSession& session, HistoryModel& rows, QObject* parent)
    : QObject(parent), m_session(session), m_rows(rows)
{
}

// Both answers come straight from the session's stacks, so they cannot drift from what undo and
// redo will find.
bool UndoHistoryState::canUndo() const { return !m_session.undoStack().empty(); }
bool UndoHistoryState::canRedo() const { return !m_session.redoStack().empty(); }

QString UndoHistoryState::undoLabel() const
{
    // The last entry is the step undo takes next. The empty test must come first, as back() on an
    // empty stack is undefined.
    return m_session.undoStack().empty() ? QString() : modelText(m_session.undoStack().back().label);
}

QString UndoHistoryState::redoLabel() const
{
    // Same guard as undoLabel, on the redo stack.
    return m_session.redoStack().empty() ? QString() : modelText(m_session.redoStack().back().label);
}

void UndoHistoryState::undo() { m_session.undo(); }
void UndoHistoryState::redo() { m_session.redo(); }

// Builds a new list at each read, in the order the session's history gives.
QStringList UndoHistoryState::labels() const
{
    QStringList labels;
    for (const auto& label : m_session.history())
        labels.append(modelText(label));
    return labels;
}

// --- page text ---

PageTextState::PageTextState(EditorSession& session, Start find, QObject* parent)
    : QObject(parent), m_session(session), m_find(std::move(find))
{
}

bool PageTextState::isEditing() const { return m_session.isEditingPageText(); }
bool PageTextState::isFinding() const { return m_session.isFindingText(); }
// The property is an int for the bindings, so the unsigned size is narrowed here.
int PageTextState::lineCount() const { return static_cast<int>(m_session.textLines().size()); }

// The index is the line's place in the session's list and is what editLine expects back. Three
// lines are numbered 0, 1 and 2; after a new search, indexes read earlier may point to other
// lines.
QVariantList PageTextState::lines() const
{
    QVariantList out;
    int index = 0;
    for (const auto& line : m_session.textLines())
        out.append(QVariantMap{{"index", index++},
                               {"string", modelText(line.string)},
                               {"x", line.rect.x},
                               {"y", line.rect.y},
                               {"width", line.rect.width},
                               {"height", line.rect.height}});
    return out;
}

void PageTextState::editLine(int index)
{
    const auto& lines = m_session.textLines();
    // The sign is tested before the cast, since -1 as size_t would be a huge number. With three
    // lines, 2 passes and 3 does nothing. A copy of the line is handed over, so it stays whole
    // even if the session replaces its list while using it.
    if (index >= 0 && static_cast<std::size_t>(index) < lines.size())
        m_session.editTextLine(pdf::FoundTextLine(lines[static_cast<std::size_t>(index)]));
}

void PageTextState::end() { m_session.endPageTextEditing(); }

// --- the armed placement ---

PlacingState::PlacingState(EditorSession& session, QObject* parent) : QObject(parent), m_session(session) { }

bool PlacingState::isActive() const { return m_session.isPlacing(); }
QString PlacingState::hint() const { return modelText(m_session.pendingHint()); }
QSizeF PlacingState::size() const { return {m_session.pendingSize().width, m_session.pendingSize().height}; }
double PlacingState::rotation() const { return m_session.pendingRotation(); }
// The spot goes to the session unchanged: no range check or conversion to points happens here.
void PlacingState::place(int page, double x, double y) { m_session.placePending(page, {x, y}); }

void PlacingState::startField(const QString& shape)
{
    // An unknown shape name ends here, so a placement armed earlier is left alone.
    if (const auto value = pdf::formFieldShape(shape.toStdString()))
        m_session.startPlacingField(*value);
}

// --- the page grid ---

PageGridState::PageGridState(EditorSession& session, QString key, QObject* parent)
    : QObject(parent), m_session(session), m_key(std::move(key))
{
}

// Whether the grid shows is kept in the session; only the key and the revision live in this
// object.
bool PageGridState::isShown() const { return m_session.showsPageGrid(); }
void PageGridState::setShown(bool shown) { m_session.setShowsPageGrid(shown); }

// The revision is part of each thumbnail's address, so a new number makes a new address and the
// images are not taken from the cache. The first call moves it from 0 to 1.
void PageGridState::advance()
{
    // Raised before the signal, so a binding that reads it in answer sees the new number.
    ++m_revision;
    emit revisionChanged();
}

}  // namespace quillo::editor
