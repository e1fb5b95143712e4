/*
 * Supplies the content of the introduction sheets and the numbers they are drawn with. The text
 * sits in one constant table, whose length also limits the first page; the rest are functions of
 * their arguments alone, so they can be called in any order.
 */
#include "quillo/design/Onboarding.h"

#include <algorithm>
#include <cmath>

namespace quillo::design::onboarding {

namespace {

// The order here is the page order. The views point at string literals, so they stay valid for the
// whole run.
const std::array<Sheet, 4> kSheets{{
    {Figure::scan,
     {"onboarding.sheet1.title", "Scan like it's paper."},
     {"onboarding.sheet1.line",
      "Point the camera. The page is found, straightened and cleaned before you lift your thumb."},
     {{{"onboarding.sheet1.point1", "Edges found, shadows gone"},
       {"onboarding.sheet1.point2", "Multi-page, in one go"},
       {"onboarding.sheet1.point3", "ID cards and photos too"}}},
     std::nullopt},
    {Figure::edit,
     {"onboarding.sheet2.title", "Edit it. Sign it."},
     {"onboarding.sheet2.line",
      "Text, markup and signatures are layers you can move \u2014 not pixels you have to redo."},
     {{{"onboarding.sheet2.point1", "Fill forms, add text"},
       {"onboarding.sheet2.point2", "Sign with a finger"},
       {"onboarding.sheet2.point3", "Merge, split, compress, protect"}}},
     std::nullopt},
    {Figure::convert,
     {"onboarding.sheet3.title", "Word, Excel, PowerPoint."},
     {"onboarding.sheet3.line", "Arabic and English in reading order, tables as tables, pictures in place."},
     {{{"onboarding.sheet3.point1", "Bilingual pages stay side by side"},
       {"onboarding.sheet3.point2", "Numbers and dates you can sum"},
       {"onboarding.sheet3.point3", "Processed, then deleted at once"}}},
     Text{"onboarding.sheet3.stamp", "NEW"}},
    {Figure::phone,
     {"onboarding.sheet4.title", "Yours, on your phone."},
     {"onboarding.sheet4.line",
      "No account. No ads. No watermark. Nothing leaves the phone unless you ask it to."},
     {{{"onboarding.sheet4.point1", "Protected folders behind your login password"},
       {"onboarding.sheet4.point2", "Share over Wi-Fi, no cloud"},
       {"onboarding.sheet4.point3", "Free to scan, forever"}}},
     std::nullopt},
}};

}  // namespace

std::span<const Sheet> sheets() { return kSheets; }

int initialPage(std::optional<long long> storedPage)
{
    // Clamping happens in long long, before the cast, so a huge stored number cannot wrap in int:
    // 5000000000 gives 3, and −2 gives 0.
    const long long last = static_cast<long long>(kSheets.size()) - 1;
    return static_cast<int>(std::min(std::max(storedPage.value_or(0), 0LL), last));
}

// The limits take hold at widths 289 and 476; between them 340 gives exactly 1.
double scale(double width) { return std::min(std::max(width / 340, 0.85), 1.4); }

double cardRotation(int index) { return index % 2 == 0 ? -0.6 : 0.5; }

std::array<double, 6> scanBarWidths()
{
    std::array<double, 6> widths{};
    widths[0] = 40;
    // The bars come out as 40, 56, 48, 64, 56, 48.
    for (int i = 1; i < 6; ++i)
        widths[i] = 64 - 8 * (i % 3);
    return widths;
}

Brackets cornerBrackets(Size covered, double c)
{
    const double pad = 6 * c;
    const double a = 14 * c;
    const Size box{covered.width + 2 * pad, covered.height + 2 * pad};
    ShapePath path;
    // Bracket k is the arm pair (0, a) → (0, 0) → (a, 0) turned k quarter
    // turns clockwise about its a × a box, which then sits in corner k.
    auto turned = [a](Point p, int k) {
        // With y pointing down, each step maps (x, y) to (a − y, x), one quarter turn clockwise
        // that keeps the point inside the a × a box.
        for (int i = 0; i < k; ++i)
            p = Point{a - p.y, p.x};
        return p;
    };
    const std::array<Point, 4> origins{Point{0, 0}, Point{box.width - a, 0}, Point{box.width - a, box.height - a},
                                       Point{0, box.height - a}};
    for (int k = 0; k < 4; ++k) {
        // The turn comes before the shift because it works about the box at the origin. For a 100
        // × 60 sheet at c = 1 the box is 112 × 72 and a is 14, so bracket 1 runs (98, 0), (112,
        // 0), (112, 14).
        auto at = [&](Point p) {
            Point q = turned(p, k);
            return Point{origins[k].x + q.x, origins[k].y + q.y};
        };
        path.moveTo(at({0, a}));
        path.lineTo(at({0, 0}));
        path.lineTo(at({a, 0}));
    }
    return {box, path};
}

Rgba tileLetterColor(std::string_view letter)
{
    if (letter == "W")
        return {43, 87, 154};
    if (letter == "X")
        return {33, 115, 70};
    return {210, 71, 38};
}

MarkMetrics markMetrics(Size offered)
{
    // The shorter side keeps the square inside the space: 200 × 120 gives side 120, radius 26.4
    // and font size 63.6.
    const double m = std::min(offered.width, offered.height);
    return {m, 0.22 * m, 0.53 * m};
}

}  // namespace quillo::design::onboarding
