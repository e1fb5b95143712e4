#pragma once

#include "quillo/design/Color.h"
#include "quillo/design/ShapePath.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace quillo::design::onboarding {

inline constexpr std::string_view kSeenKey = "onboarding.seen";
inline constexpr std::string_view kPageKey = "onboarding.page";

enum class Figure { scan, edit, convert, phone };

// A text of the sheets: its key and English default.
struct Text {
    std::string_view key;
    std::string_view english;
};

struct Sheet {
    Figure figure;
    Text title;
    Text line;
    std::array<Text, 3> points;
    std::optional<Text> stamp;
};

// The four sheets, in order.
std::span<const Sheet> sheets();

// The sheet shown first: the stored page (0 when absent) clamped to the table.
int initialPage(std::optional<long long> storedPage);

// The scale of every length of the screen: width / 340 within 0.85 … 1.4.
double scale(double width);

// The lean of card k in degrees: −0.6 for even k, +0.5 for odd k.
double cardRotation(int index);

// Widths of the six text bars on the scanned sheet, unscaled.
std::array<double, 6> scanBarWidths();

// The four corner brackets laid over a sheet of `covered` size at scale c, in
// the coordinates of the enlarged box (covered + 6c on every side); the box's
// size is returned beside the path.
struct Brackets {
    Size box;
    ShapePath path;
};
Brackets cornerBrackets(Size covered, double c);

// The colour of an office tile's letter: W, X, and any other letter.
Rgba tileLetterColor(std::string_view letter);

// The product mark in a space of the given size: the side of its square, its
// corner radius and the font size of its letters.
struct MarkMetrics {
    double side;
    double cornerRadius;
    double fontSize;
};
MarkMetrics markMetrics(Size offered);

}  // namespace quillo::design::onboarding
