/*
 * Turns the measured spacing of a text block into paragraph settings in points, with the rounding
 * and colour rules that go with them.
 */
#include "QuilloConvert/port/PortDocxRules.h"

#include <cmath>

namespace quillo::convert {

namespace PortDocxRules {

// Rounds down to a multiple of 7.2 points: 40 is 5.55 tenths of an inch, cut to 5, so 36. Negative
// values move away from zero.
double snapToTenthInch(double v) { return std::floor(v / 72 * 10) / 10 * 72; }

double roundToTenth(double v) { return std::round(v * 10) / 10; }

bool isDark(std::int64_t color)
{
    const double r = static_cast<double>((color >> 16) & 255), g = static_cast<double>((color >> 8) & 255),
                 b = static_cast<double>(color & 255);
    // Weighted brightness of 0xRRGGBB: pure red gives 76.2 and is dark, pure green 149.7 and is
    // not.
    return 0.299 * r + 0.587 * g + 0.114 * b < 140;
}

}  // namespace PortDocxRules

PortParagraphFormat::PortParagraphFormat(const PortTextBlock& block, bool exact, const std::vector<double>& tabStops,
                                         double lineSpacing)
    : alignment(block.alignment)
    , lineSpacing(lineSpacing)
    , lineSpacingExact(exact)
    , firstLineIndentPt(block.firstLineSpace)
{
    using PortDocxRules::roundToTenth;
    using PortDocxRules::snapToTenthInch;
    // A hanging first line widens the left indent.
    double left = block.firstLineSpace < 0 ? block.leftSpace - block.firstLineSpace : block.leftSpace;
    // Left-aligned text snaps its right indent, right-aligned its left, centred both and justified
    // neither.
    double right = block.rightSpace;
    switch (block.alignment) {
    case PortAlignment::right: left = snapToTenthInch(left); break;
    case PortAlignment::center:
        left = snapToTenthInch(left);
        right = snapToTenthInch(right);
        break;
    case PortAlignment::justify: break;
    case PortAlignment::left:
    case PortAlignment::none:
        right = snapToTenthInch(right);
        // Tab stops count from the block's own left space, not from the indent widened for a
        // hanging line.
        for (double stop : tabStops)
            tabStopsPt.push_back(block.leftSpace + stop);
        break;
    }
    spaceBeforePt = std::max(0.0, roundToTenth(block.beforeSpace));
    spaceAfterPt = std::max(0.0, roundToTenth(block.afterSpace));
    leftIndentPt = left;
    rightIndentPt = right;
}

}  // namespace quillo::convert
