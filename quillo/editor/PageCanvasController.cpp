/*
 * Joins one page's canvas to its view: the session's items become rows of a list model, the live
 * gesture state becomes properties, and input events with textual ids go to PageCanvas. Signals of
 * the editor model, the selection and the tool bars lead back to refreshItems, which builds the
 * rows anew and then checks whether a blurred page picture is needed. Page index, page size and
 * snap threshold are kept here as well as in the canvas, so they can be set before or after the
 * model. Without a model there is no canvas: gestures are ignored and the gesture properties give
 * resting values.
 */
#include "quillo/editor/PageCanvasController.h"

#include "quillo/design/QtStrings.h"

#include "platform/imageproc/Compositing.h"
#include "quillo/editor/EditorModel.h"
#include "quillo/editor/ItemImageBoard.h"
#include "quillo/editor/ItemLook.h"
#include "quillo/editor/PageImageBoard.h"
#include "quillo/pdf/overlay/OverlayLayout.h"

#include <cstdio>

namespace quillo::editor {

using foundation::Uuid;
using graphics::Point;
using graphics::Size;

namespace {


// "#aarrggbb" of 0xRRGGBB at an opacity.
QString argb(std::uint32_t rgb, double opacity)
{
    // Rounded to the nearest step: an opacity of 0.5 gives 127.5, so 128 and "80" in front of the
    // colour.
    const int alpha = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    char buffer[10];
    // The mask holds the colour to six digits, so "#", eight digits and the terminator fit the ten
    // bytes exactly.
    std::snprintf(buffer, sizeof buffer, "#%02x%06x", static_cast<unsigned>(alpha), static_cast<unsigned>(rgb & 0xFFFFFF));
    return QString::fromLatin1(buffer);
}

QVariantMap point(Point p) { return {{"x", p.x}, {"y", p.y}}; }

std::string_view kindName(const OverlayItem& item)
{
    // Looked up by the variant's index, so the names must stand in the order of the kind's
    // alternatives, and a new kind needs its name at the same position.
    static constexpr std::array<std::string_view, 6> names{"text", "tiledText", "shape", "blur", "image", "field"};
    return names[item.kind.index()];
}

// Preview rows keep one key whatever id the session gives them each time.
const Uuid& previewID()
{
    static const Uuid id = *Uuid::parse("00000000-0000-0000-0000-0000000000A1");
    return id;
}

// Given in page points and scaled to pixels where it is used, so the blur looks equally strong at
// any picture resolution.
constexpr double blurRadiusPoints = 6;

}  // namespace

// --- the rows ---

int CanvasItemsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QHash<int, QByteArray> CanvasItemsModel::roleNames() const
{
    // View delegates bind to these names, so a renamed role has to be renamed there too.
    return {{KeyRole, "key"},
            {KindRole, "kind"},
            {XRole, "frameX"},
            {YRole, "frameY"},
            {WidthRole, "frameWidth"},
            {HeightRole, "frameHeight"},
            {RotationRole, "itemRotation"},
            {PassiveRole, "passive"},
            {SelectedRole, "selected"},
            {EditingRole, "editing"},
            {MovableRole, "movable"},
            {ChromeRole, "chrome"},
            {UsesSideHandlesRole, "usesSideHandles"},
            {AllowsRotationRole, "allowsRotation"},
            {ClipsRole, "clips"},
            {AccessibleNameRole, "accessibleName"},
            {LookRole, "look"}};
}

QVariant CanvasItemsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const CanvasItemRow& row = m_rows[static_cast<std::size_t>(index.row())];
    const OverlayItem& item = row.item;
    // Passive items keep their own point rectangle; interactive ones the widened frame.
    const auto frame = row.passive ? item.frame(m_pageSize).standardized() : PageCanvas::itemFrame(item, m_pageSize);
    switch (role) {
    case KeyRole: return design::toQString(row.key);
    case KindRole: return design::toQString(std::string(kindName(item)));
    case XRole: return frame.x;
    case YRole: return frame.y;
    // At least one point, so that a passive item without width or height still gets an area.
    case WidthRole: return std::max(frame.width, 1.0);
    case HeightRole: return std::max(frame.height, 1.0);
    case RotationRole: return item.rotation;
    case PassiveRole: return row.passive;
    case SelectedRole: return row.selected;
    case EditingRole: return row.editing;
    case MovableRole: return !row.passive && PageCanvas::isMovable(item);
    // Only a selected, interactive row gets chrome: handles when gestures may change it, a plain
    // border when it is locked or a tiled text.
    case ChromeRole:
        if (!row.selected || row.passive)
            return QStringLiteral("none");
        return PageCanvas::isMovable(item) ? QStringLiteral("handles") : QStringLiteral("border");
    case UsesSideHandlesRole: return std::holds_alternative<OverlayItem::Text>(item.kind);
    case AllowsRotationRole: return !item.isField();
    case ClipsRole: return item.isBlur() || std::holds_alternative<OverlayItem::Image>(item.kind);
    case AccessibleNameRole:
        // Passive rows and annotations share one generic name; the others are described by kind
        // and content.
        return row.passive || item.isAnnotation ? QStringLiteral("Markup") : design::toQString(PageCanvas::accessibilityLabel(item));
    case LookRole: return look(row);
    default: return {};
    }
}

// The keys depend on the kind, so a view has to read the kind role before it reads these.
QVariantMap CanvasItemsModel::look(const CanvasItemRow& row) const
{
    const OverlayItem& item = row.item;
    // Must choose the frame as data() does, because the shape, image and field measures below are
    // laid out inside the frame the view was given.
    const auto frame = row.passive ? item.frame(m_pageSize).standardized() : PageCanvas::itemFrame(item, m_pageSize);
    QVariantMap out;
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, OverlayItem::Text>) {
                // An empty text keeps a line's height.
                out["text"] = kind.style.string.empty() ? QStringLiteral(" ") : design::toQString(kind.style.string);
                out["editingText"] = design::toQString(kind.style.string);
                out["fontSize"] = pdf::OverlayLayout::fontSize(kind.style.relativeSize, m_pageSize);
                out["bold"] = kind.style.isBold;
                out["color"] = argb(kind.style.colorHex, kind.style.opacity);
                out["oneLine"] = item.annotationRole == OverlayItem::AnnotationRole::watermark;
            } else if constexpr (std::is_same_v<K, OverlayItem::TiledText>) {
                // The repeats are laid out for the whole page, so their number and places follow
                // the page size rather than the row's frame.
                const auto tiles = ItemLook::tiles(item, m_pageSize);
                out["text"] = design::toQString(kind.style.string);
                out["fontSize"] = tiles.fontSize;
                out["bold"] = kind.style.isBold;
                out["color"] = argb(kind.style.colorHex, kind.style.opacity);
                out["textWidth"] = tiles.textSize.width;
                out["textHeight"] = tiles.textSize.height;
                QVariantList origins;
                origins.reserve(static_cast<qsizetype>(tiles.origins.size()));
                for (const auto& p : tiles.origins)
                    origins.append(QPointF(p.x, p.y));
                out["tiles"] = origins;
            } else if constexpr (std::is_same_v<K, OverlayItem::Shape>) {
                // The points are computed for the frame's size, so a resize moves the arrow's
                // parts with it.
                const auto shape = ItemLook::shape(kind.style, frame.size(), m_pageSize);
                out["form"] = design::toQString(std::string(OverlayItem::ShapeStyle::rawValue(kind.style.form)));
                out["color"] = argb(kind.style.colorHex, shape.alpha);
                out["filled"] = kind.style.isFilled;
                out["lineWidth"] = shape.lineWidth;
                out["shaftEnd"] = point(shape.shaftEnd);
                out["tip"] = point(shape.tip);
                out["baseTop"] = point(shape.baseTop);
                out["baseBottom"] = point(shape.baseBottom);
            } else if constexpr (std::is_same_v<K, OverlayItem::Blur>) {
                out["darkness"] = ItemLook::blurDarkness(kind.intensity);
            } else if constexpr (std::is_same_v<K, OverlayItem::Image>) {
                // Unreadable image data leaves the source empty, and the layout gets a zero
                // picture size.
                const auto info = imaging::probe(kind.payload.data());
                out["source"] = info ? QStringLiteral("image://quilloitem/") + design::toQString(kind.payload.id.text()) : QString();
                // The rectangle starts at (0, 0), so the result is relative to the item and not to
                // the page.
                const auto fitted = pdf::OverlayLayout::imageRect(
                    info ? Size{double(info->uprightWidth()), double(info->uprightHeight())} : Size{},
                    {0, 0, frame.width, frame.height}, kind.payload.stretches);
                out["imageX"] = fitted.x;
                out["imageY"] = fitted.y;
                out["imageWidth"] = fitted.width;
                out["imageHeight"] = fitted.height;
            } else {
                const auto field = ItemLook::field(kind.style, frame.size());
                out["isToggle"] = field.isToggle;
                out["isCircle"] = field.isCircle;
                out["cornerRadius"] = field.cornerRadius;
                out["showsLabelRow"] = field.showsLabelRow;
                out["fontSize"] = field.fontSize;
                out["toggleSymbol"] = design::toQString(field.toggleSymbol);
                out["toggleSymbolSize"] = field.toggleSymbolSize;
                out["symbol"] = design::toQString(field.symbol);
                out["label"] = design::toQString(field.labelText);
                out["required"] = field.required;
                out["isRTL"] = field.isRTL;
            }
        },
        item.kind);
    return out;
}

void CanvasItemsModel::setRows(std::vector<CanvasItemRow> rows, Size pageSize)
{
    // The new size is stored before the signal, because views read data() again as soon as they
    // get it. The signal also has to come before the rows are replaced, while its index range
    // still fits them. It names no roles, which tells views that all of them changed.
    if (pageSize != m_pageSize) {
        // Every measure follows the page size: the rows are the same, their data not.
        m_pageSize = pageSize;
        if (!m_rows.empty())
            emit dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1));
    }
    // Rows are matched by key, so a key has to stay the same for an item from one refresh to the
    // next.
    followRows(m_rows, std::move(rows), [](const CanvasItemRow& row, std::size_t) { return row.key; });
}

// --- the controller ---

PageCanvasController::PageCanvasController(QObject* parent) : QObject(parent) { }

PageCanvasController::~PageCanvasController()
{
    // QObject would cut these connections itself, but only after this class's members are gone;
    // doing it here keeps a late signal from reaching them.
    for (const auto& c : m_connections)
        disconnect(c);
}

void PageCanvasController::setModel(EditorModel* model)
{
    if (model == m_model)
        return;
    // The old model's signals are cut first, or it would go on refreshing a page that now shows
    // another session.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_model = model;
    // The canvas refers to the old model's session, so it can't be kept for the new one.
    m_canvas.reset();
    if (model) {
        m_canvas = std::make_unique<PageCanvas>(model->session(), m_pageIndex);
        m_canvas->setPageSize({m_pageSize.width(), m_pageSize.height()});
        m_canvas->setSnapThreshold(m_snapThreshold);
        // Capturing this is sound because the controller owns the canvas, which therefore can't
        // outlive it.
        m_canvas->setObserver([this] { emit gestureChanged(); });
        const auto items = [this] { refreshItems(); };
        for (const auto signal : {&EditorModel::pagesChanged, &EditorModel::pageCountChanged})
            m_connections.push_back(connect(model, signal, this, items));
        for (const auto signal : {&SelectedItemState::idChanged, &SelectedItemState::pageChanged,
                                  &SelectedItemState::editingIDChanged, &SelectedItemState::changed})
            m_connections.push_back(connect(model->selected(), signal, this, items));
        // These bars change which items are shown, not only how: refreshItems asks the session
        // anew what to hide and what to preview.
        m_connections.push_back(connect(model->watermark(), &WatermarkBarState::isEditingChanged, this, items));
        m_connections.push_back(connect(model->numbering(), &NumberingBarState::isEditingChanged, this, items));
        m_connections.push_back(connect(model->markup(), &MarkupBarState::isActiveChanged, this, items));
        // The live preview of the watermark and the page numbers follows their bars.
        for (const auto signal : {&WatermarkBarState::textChanged, &WatermarkBarState::tiledChanged,
                                  &WatermarkBarState::colorChanged, &WatermarkBarState::sizeChanged,
                                  &WatermarkBarState::opacityChanged})
            m_connections.push_back(connect(model->watermark(), signal, this, items));
        for (const auto signal : {&NumberingBarState::styleChanged, &NumberingBarState::spotChanged,
                                  &NumberingBarState::colorChanged, &NumberingBarState::sizeChanged})
            m_connections.push_back(connect(model->numbering(), signal, this, items));
        // The signal comes for any page; only this page's picture concerns the view and the blur
        // made from it.
        m_connections.push_back(connect(model, &EditorModel::pageImageChanged, this, [this](int page) {
            if (page != m_pageIndex)
                return;
            emit pageImageChanged();
            refreshBlur();
        }));
        m_connections.push_back(connect(model, &EditorModel::draggingPageChanged, this, [this] { refreshFlags(); }));
        // A second connection to the same signal: marking up affects the rows above and also
        // whether the page takes taps.
        m_connections.push_back(
            connect(model->markup(), &MarkupBarState::isActiveChanged, this, [this] { refreshFlags(); }));
        // QObject emits this after the model's own destructor has run, so nothing called from here
        // may use the model.
        m_connections.push_back(connect(model, &EditorModel::destroyed, this, [this] { setModel(nullptr); }));
    }
    // Runs with and without a model; without one the rows become empty and the flags return to
    // their defaults.
    refreshItems();
    refreshFlags();
    emit modelChanged();
    emit pageImageChanged();
    emit gestureChanged();
}

void PageCanvasController::setPageIndex(int page)
{
    if (page == m_pageIndex)
        return;
    m_pageIndex = page;
    if (m_canvas)
        m_canvas->setPageIndex(page);
    // Forgets the old page's picture so that the new page gets its own blur. This must come before
    // refreshItems, which ends in refreshBlur.
    m_blurredFrom = nullptr;
    refreshItems();
    refreshFlags();
    emit pageIndexChanged();
    emit pageImageChanged();
}

void PageCanvasController::setPageSize(QSizeF size)
{
    if (size == m_pageSize)
        return;
    // Stored before the refresh, which reads it to measure the rows.
    m_pageSize = size;
    if (m_canvas)
        m_canvas->setPageSize({size.width(), size.height()});
    refreshItems();
    emit pageSizeChanged();
}

void PageCanvasController::setSnapThreshold(double threshold)
{
    if (threshold == m_snapThreshold)
        return;
    m_snapThreshold = threshold;
    if (m_canvas)
        m_canvas->setSnapThreshold(threshold);
    emit snapThresholdChanged();
}

// Builds the full list of rows: first the session's visible items in their order, then the
// previews, which so come last.
void PageCanvasController::refreshItems()
{
    std::vector<CanvasItemRow> rows;
    if (m_model) {
        const auto& session = m_model->session();
        const auto selection = session.selection();
        const bool onThisPage = session.selectedPage() == m_pageIndex;
        for (const auto& item : session.items(m_pageIndex)) {
            if (session.hidesItem(item))
                continue;
            // Posted before the row is set, because the row's source names this payload by id and
            // the view may ask for it at once.
            if (const auto* image = std::get_if<OverlayItem::Image>(&item.kind))
                ItemImageBoard::shared().post(image->payload);
            // The selected page has to match too, so an id alone never marks a row on another
            // page.
            const bool selected = onThisPage && selection == item.id;
            rows.push_back({item.id.text(), item, false, selected, session.editingTextID() == item.id});
        }
        for (auto item : session.livePreviewItems(m_pageIndex)) {
            // Works on a copy, so the session's preview keeps its own id. The key comes from the
            // role, which keeps a watermark's row apart from that of a page number although both
            // carry the same id.
            item.id = previewID();
            const auto role = item.annotationRole ? OverlayItem::rawValue(*item.annotationRole) : "preview";
            // Passive and never selected or edited: a preview shows what a bar would add and takes
            // no gestures.
            rows.push_back({"preview-" + std::string(role), std::move(item), true, false, false});
        }
    }
    m_items.setRows(std::move(rows), {m_pageSize.width(), m_pageSize.height()});
    // Has to follow setRows, since it looks for blurred regions in the rows just set.
    refreshBlur();
}

void PageCanvasController::refreshBlur()
{
    if (!m_model)
        return;
    const auto& rows = m_items.rows();
    // Blurring a whole page picture is costly, so it is done only when a blurred region is on the
    // page, the picture is there, and it isn't the one blurred last.
    const bool wanted = std::any_of(rows.begin(), rows.end(), [](const CanvasItemRow& r) { return r.item.isBlur(); });
    const auto picture = m_model->session().pageImage(m_pageIndex);
    if (!wanted || !picture || picture.get() == m_blurredFrom)
        return;
    // One blurred copy per page picture, behind every blurred region of the page.
    const double pixelsPerPoint = m_pageSize.width() > 0 ? picture->width / m_pageSize.width() : 1;
    // Converts the radius to pixels: a picture 1200 pixels wide on a page of 600 points has 2
    // pixels per point, so 6 points become 12. It is never below one pixel.
    auto blurred = std::make_shared<const imaging::Image>(
        imageproc::gaussianBlurred(*picture, std::max(1.0, blurRadiusPoints * pixelsPerPoint)));
    m_blurredFrom = picture.get();
    // Posted before the version and the signal change, so a view that reloads at once finds the
    // new picture.
    PageImageBoard::shared().post(m_model->imageKey() + "-blur", m_pageIndex, std::move(blurred));
    // The version is part of the image source. Qt Quick caches pictures by their source, so
    // without a new number the view would keep showing the old blur.
    ++m_blurVersion;
    emit blurImageChanged();
}

// Derives both flags from the session again and signals only a real change, so it may be called as
// often as needed.
void PageCanvasController::refreshFlags()
{
    // While an item is dragged from this page, the page stops clipping, so the item stays visible
    // beyond its edge.
    const bool unclipped = m_model && m_model->draggingPage() == m_pageIndex;
    // While marking up, the page leaves taps alone; without a model they count as enabled.
    const bool taps = !m_model || !m_model->session().isMarkingUp();
    if (unclipped != m_isUnclipped) {
        m_isUnclipped = unclipped;
        emit isUnclippedChanged();
    }
    if (taps != m_takesTaps) {
        m_takesTaps = taps;
        emit takesTapsChanged();
    }
}

QPointF PageCanvasController::dragOffset() const
{
    return m_canvas ? QPointF(m_canvas->state().dragOffset.x, m_canvas->state().dragOffset.y) : QPointF();
}

QSizeF PageCanvasController::liveScale() const
{
    // The resting scale is 1 × 1; the empty default of a size would not leave the item at its own
    // size.
    return m_canvas ? QSizeF(m_canvas->state().liveScale.width, m_canvas->state().liveScale.height) : QSizeF(1, 1);
}

double PageCanvasController::spinAngle() const { return m_canvas ? m_canvas->state().spinAngle : 0; }

QVariantList PageCanvasController::snapped() const
{
    QVariantList out;
    if (m_canvas)
        for (const auto& guide : m_canvas->state().snapped)
            out.append(QVariantMap{{"vertical", guide.axis == SnapGuide::Axis::vertical}, {"value", guide.value}});
    return out;
}

bool PageCanvasController::isDragging() const { return m_canvas && m_canvas->state().isDragging; }

QPointF PageCanvasController::resizeShift() const
{
    return m_canvas ? QPointF(m_canvas->state().resizeShift.x, m_canvas->state().resizeShift.y) : QPointF();
}

bool PageCanvasController::isRotating() const { return m_canvas && m_canvas->state().isRotating; }

QString PageCanvasController::angleText() const
{
    if (!m_model)
        return {};
    const auto selected = m_model->session().selectedItem();
    // The stored rotation stays unchanged during the gesture, so the live spin is added: 30 stored
    // and 12.5 of spin read "42.5°".
    return design::toQString(PageCanvas::angleText((selected ? selected->rotation : 0) + spinAngle()));
}

QString PageCanvasController::pageImageSource() const { return m_model ? m_model->pageImageSource(m_pageIndex) : QString(); }

QString PageCanvasController::blurImageSource() const
{
    // No source until a blur has been made for the current page, so the view never asks for a
    // picture that wasn't posted.
    if (!m_model || !m_blurredFrom)
        return {};
    // The key, the page and the "-blur" ending must match what refreshBlur posts under.
    return QStringLiteral("image://quilloeditor/%1-blur/%2/%3")
        .arg(design::toQString(m_model->imageKey()))
        .arg(m_pageIndex)
        .arg(m_blurVersion);
}

bool PageCanvasController::isSharp() const
{
    return m_model && m_model->session().sharpPages().contains(m_pageIndex);
}

bool PageCanvasController::isUnclipped() const { return m_isUnclipped; }
bool PageCanvasController::takesTaps() const { return m_takesTaps; }

QVariantList PageCanvasController::skeletonBlocks() const
{
    QVariantList out;
    // Needs only the page size, so the placeholder can be drawn before a model is set.
    const auto skeleton = ItemLook::skeleton({m_pageSize.width(), m_pageSize.height()});
    for (const auto& b : skeleton.blocks)
        out.append(QVariantMap{{"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height},
                               {"radius", skeleton.cornerRadius(b)}});
    return out;
}

std::optional<Uuid> PageCanvasController::idFrom(const QString& id) const
{
    // Gives none without a canvas, so callers that get an id may use m_canvas without checking it
    // again.
    if (!m_canvas)
        return std::nullopt;
    return Uuid::parse(id.toStdString());
}

void PageCanvasController::backgroundTap(double x, double y)
{
    // While taps are off the signal below isn't sent either, so the screen's own tap action stays
    // quiet too.
    if (!m_canvas || !m_takesTaps)
        return;
    // Passed on only when the canvas had no use for the tap: nothing armed, selected or being
    // edited.
    if (!m_canvas->backgroundTap({x, y}))
        emit backgroundTapped();
}

void PageCanvasController::itemTap(const QString& id, double x, double y)
{
    if (const auto value = idFrom(id))
        m_canvas->itemTap(*value, {x, y});
}

// The translation is the whole distance since the drag began, as the canvas adds it to the unmoved
// centre.
void PageCanvasController::dragChanged(const QString& id, double tx, double ty)
{
    if (const auto value = idFrom(id))
        m_canvas->dragChanged(*value, {tx, ty});
}

void PageCanvasController::dragEnded(const QString& id, double tx, double ty)
{
    if (const auto value = idFrom(id))
        m_canvas->dragEnded(*value, {tx, ty});
}

void PageCanvasController::dragCancelled()
{
    if (m_canvas)
        m_canvas->dragCancelled();
}

void PageCanvasController::resize(const QString& id, const QString& handle, double x, double y, bool ended)
{
    const auto value = idFrom(id);
    const auto which = resizeHandle(handle.toStdString());
    // Both the id and the handle's name have to be recognised, for example "topLeading"; otherwise
    // the event is dropped.
    if (value && which)
        m_canvas->resize(*value, *which, {x, y}, ended);
}

void PageCanvasController::rotate(const QString& id, double x, double y, bool ended)
{
    // The location is a point on the page, not a distance: the canvas takes the angle from the
    // item's centre to it.
    if (const auto value = idFrom(id))
        m_canvas->rotate(*value, {x, y}, ended);
}

void PageCanvasController::resetHandleGesture()
{
    if (m_canvas)
        m_canvas->resetHandleGesture();
}

void PageCanvasController::pinchChanged(const QString& id, double magnification)
{
    if (const auto value = idFrom(id))
        m_canvas->pinchChanged(*value, magnification);
}

void PageCanvasController::pinchEnded(const QString& id, double magnification)
{
    // The last magnification is passed once more, because the canvas writes the size from this
    // value and not from its live scale.
    if (const auto value = idFrom(id))
        m_canvas->pinchEnded(*value, magnification);
}

}  // namespace quillo::editor
