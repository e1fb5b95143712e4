/*
 * Holds the fixed tables and small pure functions behind the type scale. Sizes come from one
 * table, read by text style for the row and by text-size setting for the column, and names are
 * parsed by their position in two parallel lists. Both rely on the enumerators counting up from 0
 * in the order of the header, so a reordered enum needs its table reordered with it.
 */
#include "quillo/design/Typography.h"

#include <array>

namespace quillo::design {

namespace {

// Point sizes of each text style at each text-size setting, smallest setting
// first; the default setting is the fourth column.
constexpr std::array<std::array<double, 12>, 11> kStyleSizes{{
    {31, 32, 33, 34, 36, 38, 40, 44, 48, 52, 56, 60},  // largeTitle
    {25, 26, 27, 28, 30, 32, 34, 38, 43, 48, 53, 58},  // title1
    {19, 20, 21, 22, 24, 26, 28, 34, 39, 44, 50, 56},  // title2
    {17, 18, 19, 20, 22, 24, 26, 31, 37, 43, 49, 55},  // title3
    {14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53},  // headline
    {14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53},  // body
    {13, 14, 15, 16, 18, 20, 22, 26, 32, 38, 44, 51},  // callout
    {12, 13, 14, 15, 17, 19, 21, 25, 30, 36, 42, 48},  // subheadline
    {12, 12, 12, 13, 15, 17, 19, 23, 27, 33, 38, 44},  // footnote
    {11, 11, 11, 12, 14, 16, 18, 22, 26, 32, 37, 43},  // caption1
    {11, 11, 11, 11, 13, 15, 17, 20, 24, 29, 34, 41},  // caption2
}};

constexpr std::array<std::string_view, 11> kStyleNames{"largeTitle", "title1", "title2", "title3",
                                                       "headline", "body", "callout", "subheadline",
                                                       "footnote", "caption1", "caption2"};

constexpr std::array<std::string_view, 12> kSizeNames{
    "extraSmall", "small", "medium", "large", "extraLarge", "extraExtraLarge", "extraExtraExtraLarge",
    "accessibilityMedium", "accessibilityLarge", "accessibilityExtraLarge", "accessibilityExtraExtraLarge",
    "accessibilityExtraExtraExtraLarge"};

// The index of the match becomes the enumerator, so "body" at index 5 gives TextStyle::body. The
// match is exact, case included, and `out` keeps its old value when nothing matches.
template <class E, std::size_t N>
bool fromName(const std::array<std::string_view, N>& names, std::string_view name, E& out)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) {
            out = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string_view soraFontName(FontWeight weight)
{
    switch (weight) {
    case FontWeight::ultraLight:
    case FontWeight::thin:
    case FontWeight::light:
    case FontWeight::regular:
        return "Sora-Regular";
    case FontWeight::medium:
        return "Sora-Medium";
    case FontWeight::semibold:
        return "Sora-SemiBold";
    case FontWeight::bold:
        return "Sora-Bold";
    case FontWeight::heavy:
    case FontWeight::black:
        return "Sora-ExtraBold";
    }
    return "Sora-Regular";
}

// Relies on the enum's order: regular is 3 and gives 400, black is 8 and gives 900.
int numericWeight(FontWeight weight) { return 100 * (static_cast<int>(weight) + 1); }

// Multiplies by the ratio of two columns in the style's row. A base of 34 in body at extraLarge
// gives 34 * 19 / 17 = 38; at `large` the ratio is 1 and the base comes back.
double scaledSize(double base, TextStyle style, ContentSize size)
{
    const auto& row = kStyleSizes[static_cast<std::size_t>(style)];
    return base * row[static_cast<std::size_t>(size)] / row[static_cast<std::size_t>(ContentSize::large)];
}

bool textStyleFromName(std::string_view name, TextStyle& out) { return fromName(kStyleNames, name, out); }

bool contentSizeFromName(std::string_view name, ContentSize& out) { return fromName(kSizeNames, name, out); }

MonoCapsFont monoCaps(double size, double tracking, bool rightToLeft)
{
    if (rightToLeft)
        return MonoCapsFont{size + 1.5, false, 0};
    return MonoCapsFont{size, true, tracking};
}

double rtlSafeTracking(double amount, bool rightToLeft) { return rightToLeft ? 0 : amount; }

}  // namespace quillo::design
