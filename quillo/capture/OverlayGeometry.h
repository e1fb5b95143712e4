#pragma once

#include "quillo/capture/DetectedQuad.h"

#include <array>
#include <vector>

namespace quillo::capture {

struct ViewPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ViewPoint&, const ViewPoint&) = default;
};

struct ViewRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// How the upright video is laid into a view of w × h: filling it, centred,
// cropped where it overflows. One home for the mapping, so the overlay and
// tap-to-focus agree on where a frame point lies.
struct AspectFill {
    double contentWidth = 0;
    double contentHeight = 0;
    double offsetX = 0;  // negative when the content overflows
    double offsetY = 0;

    // `videoAspect` is width ÷ height of the video as shown; 0 or less maps
    // straight onto the view.
    static AspectFill of(double viewWidth, double viewHeight, double videoAspect);

    ViewPoint toView(const QuadPoint& p) const;
    QuadPoint toFrame(const ViewPoint& p) const;
};

// The quad's corners in the view, top left first, clockwise.
std::array<ViewPoint, 4> mapQuad(const DetectedQuad& quad, const AspectFill& fill);

// A view tap as the camera's point of interest: 0 to 1 in both axes in the
// sensor's own (landscape) orientation, whose frames are turned right to show.
QuadPoint devicePointOfInterest(const ViewPoint& tap, const AspectFill& fill);

// One L-shaped mark per corner: from along the next edge, to the corner, to
// along the previous edge. Each mark covers at most 45 % of an edge. Empty for
// two points or fewer.
std::vector<std::array<ViewPoint, 3>> cornerBrackets(const std::vector<ViewPoint>& points, double length);

ViewRect boundingRect(const std::vector<ViewPoint>& points);

// The closed outline from its first point, clockwise, cut after `fraction` of
// its length (at least 0.0001, at most the whole).
std::vector<ViewPoint> trimmedOutline(const std::vector<ViewPoint>& points, double fraction);

}  // namespace quillo::capture
