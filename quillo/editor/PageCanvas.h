#pragma once

#include "platform/foundation/Uuid.h"
#include "platform/graphics/Geometry.h"
#include "quillo/editor/EditorTypes.h"

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>

namespace quillo::editor {

class EditorSession;

// A guide line a dragged item snapped to, at a fraction of the page: a
// vertical line at a fraction of the width or a horizontal one at a fraction
// of the height.
struct SnapGuide {
    enum class Axis { vertical, horizontal };
    Axis axis = Axis::vertical;
    double value = 0;

    friend bool operator==(const SnapGuide&, const SnapGuide&) = default;
    friend auto operator<=>(const SnapGuide&, const SnapGuide&) = default;
};

// The eight resize handles of the selection chrome: four sides, then four corners.
enum class ResizeHandle { leading, trailing, top, bottom, topLeading, topTrailing, bottomLeading, bottomTrailing };
inline constexpr std::array kAllResizeHandles{ResizeHandle::leading,     ResizeHandle::trailing,
                                              ResizeHandle::top,         ResizeHandle::bottom,
                                              ResizeHandle::topLeading,  ResizeHandle::topTrailing,
                                              ResizeHandle::bottomLeading, ResizeHandle::bottomTrailing};
std::string_view rawValue(ResizeHandle handle);
std::optional<ResizeHandle> resizeHandle(std::string_view raw);

// What one page's canvas shows while a finger moves: nothing of it reaches
// the session until the gesture ends.
struct CanvasGestureState {
    graphics::Point dragOffset;            // points
    graphics::Size liveScale{1, 1};
    double spinAngle = 0;                  // degrees added to the selected item's rotation
    std::set<SnapGuide> snapped;
    bool isDragging = false;
    graphics::Point resizeShift;           // points
    bool isRotating = false;
    std::optional<graphics::Point> gestureStart;  // page space

    friend bool operator==(const CanvasGestureState&, const CanvasGestureState&) = default;
};

// The interactive surface of one page: taps, the item drag with snapping and
// the move onto another page, handle resizes, the pinch and the rotation.
// Live feedback stays in its gesture state; a finished gesture writes the
// page's items once, as one undo step of the session, or moves the item to
// another page with the session's own step. Everything is in the page's
// points (origin top-left, y down) on a page of `pageSize`.
class PageCanvas {
public:
    static constexpr double defaultSnapThreshold = 0.018;
    static constexpr double minimumFrameWidth = 28;
    static constexpr double minimumFrameHeight = 22;
    static constexpr double snapMargin = 0.05;
    static constexpr double rotationStep = 15;
    static constexpr double rotationSnap = 4;

    PageCanvas(EditorSession& session, std::int64_t pageIndex);

    std::int64_t pageIndex() const { return m_pageIndex; }
    void setPageIndex(std::int64_t page) { m_pageIndex = page; }
    graphics::Size pageSize() const { return m_pageSize; }
    void setPageSize(graphics::Size size) { m_pageSize = size; }
    double snapThreshold() const { return m_snapThreshold; }
    void setSnapThreshold(double threshold) { m_snapThreshold = threshold; }
    const CanvasGestureState& state() const { return m_state; }
    // Told after the gesture state changed (and only then).
    void setObserver(std::function<void()> observer) { m_observer = std::move(observer); }

    // --- geometry ---

    // The item's point rectangle widened about its centre to at least 28 × 22 points.
    static graphics::Rect itemFrame(const OverlayItem& item, graphics::Size pageSize);
    // The touch shape of a selected item: its frame grown 20 points left,
    // right and below and 52 above, for the handles and the rotation knob.
    static graphics::Rect hitArea(const graphics::Rect& frame);
    // "30.0°", "−0.1°" (U+2212): the angle in (−180, 180], never a signed zero.
    static std::string angleText(double degrees);
    static std::string accessibilityLabel(const OverlayItem& item);

    struct Snap {
        std::set<SnapGuide> guides;
        graphics::Point center;
    };
    // The centre line, the 5 % margins and the other items' centres, each
    // axis on its own; the nearest candidate strictly within `threshold`
    // wins, the earliest on a tie.
    static Snap snap(const OverlayItem& item, graphics::Point proposed, std::span<const OverlayItem> items,
                     double threshold);

    // The handle's direction from the centre in half-sizes (x right, y down).
    static graphics::Point direction(ResizeHandle handle);
    struct Resize {
        double sx = 1, sy = 1;
        graphics::Point center;  // the new centre in points
    };
    // The factors and the centre that keep the side or corner opposite the
    // handle in place, for a drag from `start` to `location` (page space).
    static Resize resizeStep(const graphics::Rect& frame, double rotation, ResizeHandle handle, graphics::Point start,
                             graphics::Point location);
    // A finished resize written into the item, within the bounds of its kind;
    // `pageAspect` is the page's width ÷ height (an image keeping its proportions needs it).
    static OverlayItem applyResize(OverlayItem item, std::optional<graphics::Point> center, graphics::Size pageSize,
                                   double uniform, double sx, double sy, double pageAspect);
    // The angle a rotation drag from `start` to `location` about `center`
    // gives, snapped to multiples of 15 within 4 degrees; never wrapped.
    static double rotationAngle(double rotation, graphics::Point center, graphics::Point start,
                                graphics::Point location);

    // --- taps ---

    // Places the armed item, or ends editing and clears the selection;
    // false when neither applies and the screen's own tap action should run.
    bool backgroundTap(graphics::Point at);
    // A tap on an item at `at` (page points): selects it, or starts editing
    // a selected text. A repeated watermark lies over the whole page, so
    // while an item is armed, selected or edited a tap on it is a tap on
    // the page (else nothing could be placed or deselected there).
    void itemTap(const foundation::Uuid& id, graphics::Point at);

    // --- gestures (translations and locations in points) ---

    void dragChanged(const foundation::Uuid& id, graphics::Point translation);
    void dragEnded(const foundation::Uuid& id, graphics::Point translation);
    // The system took the drag back: the state falls back, nothing is written.
    void dragCancelled();
    void resize(const foundation::Uuid& id, ResizeHandle handle, graphics::Point location, bool ended);
    void rotate(const foundation::Uuid& id, graphics::Point location, bool ended);
    void resetHandleGesture();
    void pinchChanged(const foundation::Uuid& id, double magnification);
    void pinchEnded(const foundation::Uuid& id, double magnification);

    // Whether the session lets a gesture change this item (not locked, not a tiled text).
    static bool isMovable(const OverlayItem& item);

private:
    std::optional<OverlayItem> item(const foundation::Uuid& id) const;
    void selectIfNeeded(const foundation::Uuid& id);
    void writeBack(const OverlayItem& changed);
    void setState(CanvasGestureState state);
    double pageAspect() const;

    EditorSession& m_session;
    std::int64_t m_pageIndex;
    graphics::Size m_pageSize{};
    double m_snapThreshold = defaultSnapThreshold;
    CanvasGestureState m_state;
    std::function<void()> m_observer;
};

}  // namespace quillo::editor
