/*
 * Turns taps, drags, handle pulls, rotations and pinches on one page into changes of the session's
 * overlay items. Static functions do the geometry, while the gesture methods look the item up by
 * id, run it through that geometry, and either update the gesture state, which tells the observer,
 * or write the item back. The stored item keeps its centre, size and rotation while a gesture
 * runs, so each step is computed from those and the whole movement so far, not from the previous
 * step. A finishing step resets the live state first and then writes. Selection and the dragging
 * page are the parts that reach the session during a gesture.
 */
#include "quillo/editor/PageCanvas.h"

#include "platform/foundation/Localized.h"
#include "platform/imaging/Image.h"
#include "quillo/editor/EditorSession.h"
#include "quillo/editor/PageColumn.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace quillo::editor {

using foundation::localized;
using foundation::localizedFormat;
using foundation::Uuid;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

namespace {

// Indexed by the enum's value, so the order must match ResizeHandle's declaration.
constexpr std::array<std::string_view, 8> kHandleNames{"leading",    "trailing",    "top",           "bottom",
                                                       "topLeading", "topTrailing", "bottomLeading", "bottomTrailing"};

double radians(double degrees) { return degrees * std::numbers::pi / 180; }
double degrees(double radians) { return radians * 180 / std::numbers::pi; }

// Turned clockwise on screen (y grows downward) by `angle` degrees.
Point turned(Point v, double angle)
{
    if (angle == 0)
        return v;
    const double s = std::sin(radians(angle)), c = std::cos(radians(angle));
    // With y pointing down this is a clockwise turn: (1, 0) by 90 degrees becomes (0, 1), straight
    // down the screen.
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Keeps a centre, given as a fraction of the page, off the very edge: 1.3 becomes 0.98, so part of
// the item stays on the page to be grabbed again.
double clampCentre(double v) { return std::clamp(v, 0.02, 0.98); }

// The nearest candidate strictly within the threshold, the earliest on a tie.
std::optional<double> nearest(const std::vector<double>& candidates, double proposed, double threshold)
{
    std::optional<double> best;
    double bestDistance = 0;
    for (const double c : candidates) {
        const double d = std::abs(c - proposed);
        if (!best || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    if (best && bestDistance < threshold)
        return best;
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(ResizeHandle handle) { return kHandleNames[static_cast<std::size_t>(handle)]; }

// The inverse of rawValue by exact, case-sensitive comparison; an unknown name gives none.
std::optional<ResizeHandle> resizeHandle(std::string_view raw)
{
    for (const auto handle : kAllResizeHandles)
        if (rawValue(handle) == raw)
            return handle;
    return std::nullopt;
}

// Holds the session by reference, so the session must outlive the canvas. The page size starts at
// zero, and until it is set drags and placements change no item.
PageCanvas::PageCanvas(EditorSession& session, std::int64_t pageIndex) : m_session(session), m_pageIndex(pageIndex) { }

// --- geometry ---

Rect PageCanvas::itemFrame(const OverlayItem& item, Size pageSize)
{
    const Rect r = item.frame(pageSize).standardized();
    const double w = std::max(r.width, minimumFrameWidth), h = std::max(r.height, minimumFrameHeight);
    // Growth is shared by both sides: a frame 10 wide from x 50 to 60 becomes 28 wide from 41 to
    // 69, with its centre still at 55.
    return {r.midX() - w / 2, r.midY() - h / 2, w, h};
}

Rect PageCanvas::hitArea(const Rect& frame)
{
    // The sums must follow the offsets: 40 is 20 left plus 20 right, and 72 is 52 above plus 20
    // below.
    return {frame.minX() - 20, frame.minY() - 52, frame.width + 40, frame.height + 72};
}

std::string PageCanvas::angleText(double value)
{
    // fmod leaves the angle strictly between -360 and 360, so one added or subtracted turn is
    // enough: 270 becomes -90, and -180 becomes 180.
    double a = std::fmod(value, 360.0);
    if (a > 180)
        a -= 360;
    if (a <= -180)
        a += 360;
    // The digits come from the absolute value, so the sign is added by hand, and only when one
    // decimal still shows something: -0.04 reads "0.0°" without a minus.
    std::string out = (a < 0 && std::abs(a) >= 0.05) ? "\u2212" : "";
    char buffer[32];
    // to_chars ignores the locale, so the decimal separator is a point everywhere.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::abs(a), std::chars_format::fixed, 1);
    if (error == std::errc())
        out.append(buffer, end);
    return out + "\u00B0";
}

std::string PageCanvas::accessibilityLabel(const OverlayItem& item)
{
    return std::visit(
        [](const auto& kind) -> std::string {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, OverlayItem::Text>)
                return localizedFormat("editor.canvas.itemLabel.text", "Text: %@", kind.style.string);
            else if constexpr (std::is_same_v<K, OverlayItem::TiledText>)
                return localizedFormat("editor.canvas.itemLabel.repeatedWatermark", "Repeated watermark: %@",
                                       kind.style.string);
            else if constexpr (std::is_same_v<K, OverlayItem::Shape>)
                return localizedFormat("editor.canvas.itemLabel.shape", "%@ shape", shapeTitle(kind.style.form));
            else if constexpr (std::is_same_v<K, OverlayItem::Blur>)
                return localized("editor.canvas.itemLabel.blurredArea", "Blurred area");
            else if constexpr (std::is_same_v<K, OverlayItem::Image>)
                return localized("editor.canvas.itemLabel.placedImage", "Placed image");
            else {
                // A field is named by its label, then for a radio button by its export value, and
                // last by its field name with underscores read as spaces, as in "first_name" to
                // "first name".
                const auto& s = kind.style;
                std::string name = s.label;
                if (name.empty() && s.shape == pdf::FormFieldStyle::Shape::radio)
                    name = s.exportValue;
                if (name.empty()) {
                    name = s.name;
                    std::replace(name.begin(), name.end(), '_', ' ');
                }
                return localizedFormat("editor.canvas.itemLabel.field", "%@ field: %@", pdf::title(s.shape), name);
            }
        },
        item.kind);
}

PageCanvas::Snap PageCanvas::snap(const OverlayItem& item, Point proposed, std::span<const OverlayItem> items,
                                  double threshold)
{
    const double w = item.size.width, h = item.size.height;
    // The outer two are the centres at which an edge touches the margin: an item 0.3 wide gets 0.2
    // and 0.8. The page centre stands first, so it wins a tie.
    std::vector<double> xs{0.5, w / 2 + snapMargin, 1 - snapMargin - w / 2};
    std::vector<double> ys{0.5, h / 2 + snapMargin, 1 - snapMargin - h / 2};
    // The item's own centre is left out; otherwise it would pull the item back to where the drag
    // began.
    for (const auto& other : items)
        if (other.id != item.id) {
            xs.push_back(other.center.x);
            ys.push_back(other.center.y);
        }
    // Starts from the proposed point, so an axis without a near candidate moves freely. The
    // threshold is a fraction of the page, so in points it differs by axis: 0.018 is 10.8 points
    // across a width of 600 and 14.4 down a height of 800.
    Snap out{{}, proposed};
    if (const auto x = nearest(xs, proposed.x, threshold)) {
        out.center.x = *x;
        out.guides.insert({SnapGuide::Axis::vertical, *x});
    }
    if (const auto y = nearest(ys, proposed.y, threshold)) {
        out.center.y = *y;
        out.guides.insert({SnapGuide::Axis::horizontal, *y});
    }
    return out;
}

Point PageCanvas::direction(ResizeHandle handle)
{
    // Leading is left and trailing is right here, whatever the writing direction.
    switch (handle) {
    case ResizeHandle::leading: return {-1, 0};
    case ResizeHandle::trailing: return {1, 0};
    case ResizeHandle::top: return {0, -1};
    case ResizeHandle::bottom: return {0, 1};
    case ResizeHandle::topLeading: return {-1, -1};
    case ResizeHandle::topTrailing: return {1, -1};
    case ResizeHandle::bottomLeading: return {-1, 1};
    case ResizeHandle::bottomTrailing: return {1, 1};
    }
    return {};
}

// Worked example without rotation: a 100 × 50 frame at the origin, trailing handle, dragged from
// (100, 25) to (150, 25). The anchor is (0, 25), d.x is 150 and g.x is 100, so sx is 1.5. The new
// centre is (75, 25), and the left side stays at 0.
PageCanvas::Resize PageCanvas::resizeStep(const Rect& frame, double rotation, ResizeHandle handle, Point start,
                                          Point location)
{
    const Point h = direction(handle);
    const Point c{frame.midX(), frame.midY()};
    // The vector from the centre to the side or corner opposite the handle, in the item's own
    // unrotated axes.
    const Point a{-h.x * frame.width / 2, -h.y * frame.height / 2};
    const Point a2 = turned(a, rotation);
    const Point anchor{c.x + a2.x, c.y + a2.y};
    // Turning both finger positions back by the rotation measures them along the item's own axes,
    // so width and height can be scaled apart even on a tilted item.
    const Point d = turned({location.x - anchor.x, location.y - anchor.y}, -rotation);
    const Point g = turned({start.x - anchor.x, start.y - anchor.y}, -rotation);
    Resize out;
    const bool horizontal = handle != ResizeHandle::top && handle != ResizeHandle::bottom;
    const bool vertical = handle != ResizeHandle::leading && handle != ResizeHandle::trailing;
    // Dividing by the starting distance means a finger that lands beside the handle causes no
    // jump. A start almost level with the anchor would divide by nearly zero, so the factor then
    // stays 1. Pulling past the anchor gives a negative ratio, which the clamp turns into 0.1
    // instead of a mirrored item.
    if (horizontal && std::abs(g.x) > 0.5)
        out.sx = std::clamp(d.x / g.x, 0.1, 8.0);
    if (vertical && std::abs(g.y) > 0.5)
        out.sy = std::clamp(d.y / g.y, 0.1, 8.0);
    // From the fixed anchor, the new centre lies half the scaled size away, turned back into page
    // space.
    const Point grown = turned({-a.x * out.sx, -a.y * out.sy}, rotation);
    out.center = {anchor.x + grown.x, anchor.y + grown.y};
    return out;
}

// All sizes are fractions of the page and are clamped per kind. Without a centre, as after a
// pinch, the item stays where it is.
OverlayItem PageCanvas::applyResize(OverlayItem item, std::optional<Point> center, Size pageSize, double uniform,
                                    double sx, double sy, double pageAspect)
{
    if (center && pageSize.width > 0 && pageSize.height > 0)
        item.center = {clampCentre(center->x / pageSize.width), clampCentre(center->y / pageSize.height)};
    const double w = item.size.width, h = item.size.height;
    std::visit(
        [&](auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, OverlayItem::Text>) {
                // Text uses only the uniform factor, for its font and its box alike, so letters
                // are never squeezed along one axis.
                kind.style.relativeSize = std::clamp(kind.style.relativeSize * uniform, 0.008, 0.5);
                item.size = {std::clamp(w * uniform, 0.05, 1.6), std::clamp(h * uniform, 0.03, 1.6)};
            } else if constexpr (std::is_same_v<K, OverlayItem::Image>) {
                const double nw = std::clamp(w * sx, 0.03, 1.6), nh = std::clamp(h * sy, 0.02, 1.6);
                // Unequal factors switch the image to stretching, and nothing here switches it
                // back: later resizes then scale both sides freely, even with equal factors.
                if (sx != sy || kind.payload.stretches) {
                    kind.payload.stretches = true;
                    item.size = {nw, nh};
                } else {
                    const auto info = imaging::probe(kind.payload.data());
                    double r = info ? static_cast<double>(info->uprightWidth()) / std::max(info->uprightHeight(), 1)
                                    : w / std::max(h, 0.001);
                    r = std::max(r, 0.05);
                    // Width and height are fractions of different page sides, hence the page
                    // aspect. On a 600 × 800 page (0.75) an image of ratio 1.5 and width 0.5 gets
                    // height 0.25: 300 by 200 points.
                    item.size = {nw, nw * pageAspect / r};
                }
            } else if constexpr (std::is_same_v<K, OverlayItem::TiledText>) {
                // never resized: its gestures are off on the canvas
            } else {
                // Shapes, blurs and fields take each axis's factor on its own.
                item.size = {std::clamp(w * sx, 0.03, 2.0), std::clamp(h * sy, 0.02, 2.0)};
            }
        },
        item.kind);
    return item;
}

double PageCanvas::rotationAngle(double rotation, Point c, Point start, Point location)
{
    // Adds the angle swept about the centre to the stored rotation. atan2 jumps where the
    // direction points left: going from 175 to -175 degrees counts as -350 rather than 10. That is
    // the same orientation, and snapping agrees because 360 is a multiple of 15.
    const double a = rotation + degrees(std::atan2(location.y - c.y, location.x - c.x) -
                                        std::atan2(start.y - c.y, start.x - c.x));
    const double s = rotationStep * std::round(a / rotationStep);
    // 42 is 3 away from 45 and snaps to it; 40 is 5 away and stays.
    return std::abs(s - a) < rotationSnap ? s : a;
}

bool PageCanvas::isMovable(const OverlayItem& item)
{
    return !item.locked && !std::holds_alternative<OverlayItem::TiledText>(item.kind);
}

// --- taps ---

bool PageCanvas::backgroundTap(Point at)
{
    // An armed item comes before deselecting. The tap counts as used even when the page has no
    // size and nothing can be placed, so the screen's own tap action doesn't run instead.
    if (m_session.pendingKind()) {
        if (m_pageSize.width > 0 && m_pageSize.height > 0)
            m_session.placePending(m_pageIndex, {at.x / m_pageSize.width, at.y / m_pageSize.height});
        return true;
    }
    if (m_session.selection() || m_session.editingTextID()) {
        m_session.endTextEditing();
        m_session.setSelection(std::nullopt);
        return true;
    }
    return false;
}

void PageCanvas::itemTap(const Uuid& id, Point at)
{
    const auto found = item(id);
    if (!found)
        return;
    const bool underEverything = std::holds_alternative<OverlayItem::TiledText>(found->kind);
    if (underEverything && (m_session.pendingKind() || m_session.selection() || m_session.editingTextID())) {
        backgroundTap(at);
        return;
    }
    // The first tap on a text selects it and the second opens it for editing; other kinds are
    // simply selected again.
    if (m_session.selection() == id && std::holds_alternative<OverlayItem::Text>(found->kind))
        m_session.beginTextEditing(*found, m_pageIndex);
    else
        m_session.select(id, m_pageIndex);
}

// --- gestures ---

std::optional<OverlayItem> PageCanvas::item(const Uuid& id) const
{
    // Returns a copy, which stays valid while the caller selects or commits. Only this page's
    // items are searched.
    for (const auto& i : m_session.items(m_pageIndex))
        if (i.id == id)
            return i;
    return std::nullopt;
}

void PageCanvas::selectIfNeeded(const Uuid& id)
{
    // Runs on every step of a gesture, so the session is asked to select only when the selection
    // really differs.
    if (m_session.selection() != id)
        m_session.select(id, m_pageIndex);
}

void PageCanvas::writeBack(const OverlayItem& changed)
{
    // Works on a copy of the whole list and replaces the item in place, which keeps its position
    // among the others. An item that has gone meanwhile commits nothing.
    auto list = m_session.items(m_pageIndex);
    const auto found = std::find_if(list.begin(), list.end(), [&](const OverlayItem& i) { return i.id == changed.id; });
    if (found == list.end())
        return;
    *found = changed;
    m_session.commit(std::move(list), m_pageIndex);
}

void PageCanvas::setState(CanvasGestureState state)
{
    if (state == m_state)
        return;
    // Stored before the observer runs, because the observer reads it back through state(). Callers
    // therefore alter a copy and pass it in.
    m_state = std::move(state);
    if (m_observer)
        m_observer();
}

double PageCanvas::pageAspect() const { return PageColumn::aspect(m_session.aspects(), m_pageIndex); }

void PageCanvas::dragChanged(const Uuid& id, Point t)
{
    const auto found = item(id);
    // Written as !(x > 0) so that a NaN size is refused along with zero and negative ones before
    // the divisions below.
    if (!found || !isMovable(*found) || !(m_pageSize.width > 0) || !(m_pageSize.height > 0))
        return;
    selectIfNeeded(id);
    m_session.setDraggingPage(m_pageIndex);
    const Point proposed{found->center.x + t.x / m_pageSize.width, found->center.y + t.y / m_pageSize.height};
    const auto snapped = snap(*found, proposed, m_session.items(m_pageIndex), m_snapThreshold);
    auto state = m_state;
    state.isDragging = true;
    state.snapped = snapped.guides;
    // The offset follows the snapped centre, not the finger: on a page 600 wide, a centre of 0.45
    // moved by 24 points proposes 0.49, snaps to 0.5 and shows an offset of 30.
    state.dragOffset = {m_pageSize.width * (snapped.center.x - found->center.x),
                        m_pageSize.height * (snapped.center.y - found->center.y)};
    setState(std::move(state));
}

void PageCanvas::dragEnded(const Uuid& id, Point t)
{
    // The drag is cleared before the item is looked up, so one that vanished or was locked
    // meanwhile can't leave the page stuck in its dragging look.
    m_session.setDraggingPage(std::nullopt);
    auto state = m_state;
    state.isDragging = false;
    state.snapped.clear();
    state.dragOffset = {};
    setState(std::move(state));

    const auto found = item(id);
    if (!found || !isMovable(*found) || !(m_pageSize.width > 0) || !(m_pageSize.height > 0))
        return;
    const auto drop = PageColumn::drop(m_pageIndex, found->center, m_pageSize, t.x, t.y, m_session.pageCount());
    // Snapping is worked out again from the final translation, since the live state has just been
    // cleared. A drop on another page skips it and takes the centre that PageColumn gives.
    if (drop.page == m_pageIndex) {
        const Point proposed{found->center.x + t.x / m_pageSize.width, found->center.y + t.y / m_pageSize.height};
        const auto snapped = snap(*found, proposed, m_session.items(m_pageIndex), m_snapThreshold);
        OverlayItem moved = *found;
        moved.center = {clampCentre(snapped.center.x), clampCentre(snapped.center.y)};
        writeBack(moved);
    } else {
        m_session.moveItem(id, m_pageIndex, drop.page, drop.center);
    }
}

void PageCanvas::dragCancelled()
{
    m_session.setDraggingPage(std::nullopt);
    auto state = m_state;
    state.isDragging = false;
    state.snapped.clear();
    state.dragOffset = {};
    setState(std::move(state));
}

void PageCanvas::resize(const Uuid& id, ResizeHandle handle, Point location, bool ended)
{
    const auto found = item(id);
    if (!found || !isMovable(*found)) {
        if (ended)
            resetHandleGesture();
        return;
    }
    selectIfNeeded(id);
    const Rect frame = itemFrame(*found, m_pageSize);
    auto state = m_state;
    // The first location of a gesture becomes its start. It must be cleared at the end, or the
    // next gesture would measure from the old point. A gesture that ends at once compares the
    // point with itself and gives factors of 1.
    if (!state.gestureStart)
        state.gestureStart = location;
    const auto step = resizeStep(frame, found->rotation, handle, *state.gestureStart, location);
    if (!ended) {
        state.liveScale = {step.sx, step.sy};
        state.resizeShift = {step.center.x - frame.midX(), step.center.y - frame.midY()};
        setState(std::move(state));
        return;
    }
    // A side handle leaves the other factor at exactly 1, so the one that moved is used; a corner
    // takes the mean, as 1.2 and 1.4 give 1.3.
    const double uniform = step.sx == 1 ? step.sy : (step.sy == 1 ? step.sx : (step.sx + step.sy) / 2);
    state.liveScale = {1, 1};
    state.resizeShift = {};
    state.gestureStart.reset();
    setState(std::move(state));
    writeBack(applyResize(*found, step.center, m_pageSize, uniform, step.sx, step.sy, pageAspect()));
}

void PageCanvas::rotate(const Uuid& id, Point location, bool ended)
{
    const auto found = item(id);
    if (!found || !isMovable(*found)) {
        if (ended)
            resetHandleGesture();
        return;
    }
    selectIfNeeded(id);
    auto state = m_state;
    state.isRotating = !ended;
    if (!state.gestureStart)
        state.gestureStart = location;
    const Point c{m_pageSize.width * found->center.x, m_pageSize.height * found->center.y};
    const double angle = rotationAngle(found->rotation, c, *state.gestureStart, location);
    if (!ended) {
        // Only the difference is live state, because the item is still drawn with its stored
        // rotation.
        state.spinAngle = angle - found->rotation;
        setState(std::move(state));
        return;
    }
    state.spinAngle = 0;
    state.gestureStart.reset();
    setState(std::move(state));
    OverlayItem turnedItem = *found;
    turnedItem.rotation = angle;
    writeBack(turnedItem);
}

void PageCanvas::resetHandleGesture()
{
    // Leaves the drag fields alone; only what handles, rotation and pinch use falls back.
    auto state = m_state;
    state.liveScale = {1, 1};
    state.resizeShift = {};
    state.spinAngle = 0;
    state.gestureStart.reset();
    state.isRotating = false;
    setState(std::move(state));
}

void PageCanvas::pinchChanged(const Uuid& id, double m)
{
    const auto found = item(id);
    if (!found || !isMovable(*found))
        return;
    selectIfNeeded(id);
    auto state = m_state;
    // The magnification counts from the start of the pinch, so it replaces the last value instead
    // of multiplying it.
    state.liveScale = {m, m};
    setState(std::move(state));
}

void PageCanvas::pinchEnded(const Uuid& id, double m)
{
    auto state = m_state;
    state.liveScale = {1, 1};
    setState(std::move(state));
    const auto found = item(id);
    if (!found || !isMovable(*found))
        return;
    // Equal factors on both axes let an image that isn't stretched keep its proportions.
    writeBack(applyResize(*found, std::nullopt, m_pageSize, m, m, m, pageAspect()));
}

}  // namespace quillo::editor
