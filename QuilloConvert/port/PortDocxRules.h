#pragma once

#include "QuilloConvert/port/PortLayout.h"

#include <cstdint>
#include <vector>

namespace quillo::convert {

// How one block is set as a paragraph: indents in points, snapped to a
// tenth of an inch on the side a paragraph of that alignment leaves ragged.
struct PortParagraphFormat {
    PortAlignment alignment = PortAlignment::left;
    double spaceBeforePt = 0;
    double spaceAfterPt = 0;
    double lineSpacing = 0;
    bool lineSpacingExact = false;
    double leftIndentPt = 0;
    double rightIndentPt = 0;
    double firstLineIndentPt = 0;
    std::vector<double> tabStopsPt;  // from the working box's left edge; left and unaligned blocks only

    PortParagraphFormat(const PortTextBlock& block, bool exact, const std::vector<double>& tabStops,
                        double lineSpacing);
    friend bool operator==(const PortParagraphFormat&, const PortParagraphFormat&) = default;
};

namespace PortDocxRules {

double snapToTenthInch(double v);  // down to a multiple of 7.2 points
double roundToTenth(double v);     // halves away from zero
bool isDark(std::int64_t color);   // luminance of 0xRRGGBB below 140

}  // namespace PortDocxRules

// The port writer's fixed numbers.
namespace PortConstants {

inline constexpr std::int64_t defaultPageWidth = 11900;
inline constexpr std::int64_t defaultPageHeight = 16840;
inline constexpr std::int64_t defaultMargin = 1440;
inline constexpr double sectionBottomMargin = 4;
inline constexpr double tableSpacerGap = 2;
inline constexpr double floatingTableHeight = 0.6;
inline constexpr double floatingTableWidth = 0.5;
inline constexpr std::int64_t frameIdBase = 7000;
inline constexpr std::int64_t frameIdsPerPage = 16;
inline constexpr double cellPadding = 5.75;

// Bounds on the work a crafted page can cause: the shapes that enter the
// classifier (its fill merge and the clustering are quadratic) and the
// depth of the recursive cut of an unruled region.
inline constexpr std::size_t maxShapesPerPage = 2000;
inline constexpr int maxCutDepth = 64;

}  // namespace PortConstants

}  // namespace quillo::convert
