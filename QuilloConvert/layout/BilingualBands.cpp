/*
 * Merges the lines of two columns, top to bottom, into horizontal bands that each hold a left cell
 * and a right cell or one line across both. bands() walks the two lists with an index each and
 * hands every line to an append function, which opens a band or extends the last one. Both lists
 * must already run from the top of the page down, and y grows upwards, so a larger midY is higher.
 * setGapsBelow() runs afterwards, since it needs the tops of neighbouring bands.
 */
#include "QuilloConvert/layout/BilingualPage.h"

#include "QuilloConvert/layout/Measures.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillo::convert::BilingualPage {

namespace {

// More right-to-left letters (U+0590–08FF, U+FB1D–FDFF, U+FE70–FEFF) than
// Latin ones (A–Z, a–z, U+00C0–024F); a tie is not right to left.
bool isRightToLeft(std::string_view text)
{
    std::size_t rtl = 0, latin = 0;
    for (const char32_t c : foundation::unicode::decodeUtf8(text)) {
        // Digits, spaces and punctuation fall in neither range, so a text without letters compares
        // 0 with 0 and is not right to left.
        if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
            ++rtl;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x00C0 && c <= 0x024F))
            ++latin;
    }
    return latin < rtl;
}

Cell oneLine(const ResolvedLine& line, bool rightToLeft)
{
    return {{line.text}, {cellHeight(line)}, {line.colourHex}, {line.align}, rightToLeft};
}

void appendPair(const ResolvedLine& left, const ResolvedLine& right, std::vector<Band>& bands)
{
    bands.push_back({oneLine(left, false), oneLine(right, true), std::max(left.box.maxY(), right.box.maxY()), false, false, 0});
}

}  // namespace

std::vector<Band> bands(std::span<const ResolvedLine> left, std::span<const ResolvedLine> right, double pageWidth)
{
    std::vector<Band> out;
    std::size_t i = 0, j = 0;
    // The higher of the two current lines goes first; a full-width line waits until no line of the
    // other column stands above it, so it cannot split a band too early.
    while (i < left.size()) {
        const ResolvedLine& L = left[i];
        if (L.isFullWidth && (j >= right.size() || L.box.midY() >= right[j].box.midY())) {
            appendFullWidthBand(L, out, pageWidth);
            ++i;
            continue;
        }
        if (j >= right.size()) {
            appendSideLine(L, out, true);
            ++i;
            continue;
        }
        const ResolvedLine& R = right[j];
        if (R.isFullWidth && R.box.midY() >= L.box.midY()) {
            appendFullWidthBand(R, out, pageWidth);
            ++j;
            continue;
        }
        // Heights of 10 and 12 give max(6, 7) = 7, so midpoints up to 7 apart pair up. Boxes that
        // overlap vertically pair even beyond that.
        const double tol = std::max(6.0, 0.7 * std::min(layout::height(L.box), layout::height(R.box)));
        const bool overlap = L.box.minY() < R.box.maxY() && R.box.minY() < L.box.maxY();
        if (std::abs(L.box.midY() - R.box.midY()) <= tol || overlap) {
            appendPair(L, R, out);
            ++i;
            ++j;
        } else if (L.box.midY() <= R.box.midY()) {
            appendSideLine(R, out, false);
            ++j;
        } else {
            appendSideLine(L, out, true);
            ++i;
        }
    }
    for (; j < right.size(); ++j) {
        if (right[j].isFullWidth)
            appendFullWidthBand(right[j], out, pageWidth);
        else
            appendSideLine(right[j], out, false);
    }
    return out;
}

void appendFullWidthBand(const ResolvedLine& line, std::vector<Band>& bands, double pageWidth)
{
    const double W = pageWidth;
    const Rect& box = line.box;
    // On a page 600 wide, centred means a midpoint less than 36 from 300, edges within 48 and 552
    // and a width under 420. A line that fails this and starts beyond 198 is set to the right.
    const bool centred = W > 0 && std::abs(box.midX() - 0.5 * W) < 0.06 * W && box.minX() > 0.08 * W
        && box.maxX() < 0.92 * W && layout::width(box) < 0.7 * W;
    std::optional<std::string> align;
    if (W > 0 && !centred && box.minX() > 0.33 * W)
        align = "right";
    bands.push_back({Cell{{line.text}, {cellHeight(line)}, {line.colourHex}, {align}, isRightToLeft(line.text)}, Cell{},
                     box.maxY(), true, centred, 0});
}

void appendSideLine(const ResolvedLine& line, std::vector<Band>& bands, bool left)
{
    if (!bands.empty() && !bands.back().spansColumns) {
        Band& last = bands.back();
        const double d = last.top - line.box.maxY();
        if (d >= 0 && d < 3.2 * layout::height(line.box)) {
            Cell& cell = left ? last.left : last.right;
            cell.lines.push_back(line.text);
            cell.heights.push_back(cellHeight(line));
            cell.colours.push_back(line.colourHex);
            cell.aligns.push_back(line.align);
            return;
        }
    }
    Band band{Cell{}, Cell{}, line.box.maxY(), false, false, 0};
    // The right cell stays marked right to left even when only the left one gets a line.
    band.right.isRTL = true;
    (left ? band.left : band.right) = oneLine(line, !left);
    bands.push_back(std::move(band));
}

void setGapsBelow(std::vector<Band>& bands)
{
    for (std::size_t i = 0; i + 1 < bands.size(); ++i) {
        Band& b = bands[i];
        const double sumL = std::accumulate(b.left.heights.begin(), b.left.heights.end(), 0.0);
        const double sumR = std::accumulate(b.right.heights.begin(), b.right.heights.end(), 0.0);
        const auto k = static_cast<double>(std::max(b.left.heights.size(), b.right.heights.size()));
        std::optional<double> maxH;
        for (const auto* heights : {&b.left.heights, &b.right.heights})
            for (const double h : *heights)
                maxH = maxH ? std::max(*maxH, h) : h;
        // Left heights {12} and right heights {10, 10} give s = 6.6, k = 2 and an extent of 20 +
        // 13.2 = 33.2. With tops at 700 and 650 the gap is 16.8; an extent larger than the
        // distance gives 0.
        const double s = maxH ? 0.55 * *maxH : 6.6;
        const double extent = std::max(sumL, sumR) + s * k;
        b.gapBelow = std::max(0.0, b.top - bands[i + 1].top - extent);
    }
    if (!bands.empty())
        bands.back().gapBelow = 0;
}

}  // namespace quillo::convert::BilingualPage
