#pragma once

#include "platform/graphics/Geometry.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::pdf {

// The sheet sizes the engine's paper fitting and blank documents offer.
enum class PaperSize { a3, a4, a5, a6, letter, legal, tabloid, executive, fourBySix };

inline constexpr std::array<PaperSize, 9> kAllPaperSizes{
    PaperSize::a3,     PaperSize::a4,      PaperSize::a5,        PaperSize::a6,       PaperSize::letter,
    PaperSize::legal,  PaperSize::tabloid, PaperSize::executive, PaperSize::fourBySix};

inline constexpr double kPointsPerMillimetre = 72.0 / 25.4;

// The case name ("a4", "fourBySix"), and back with an exact, case-sensitive match.
std::string_view rawValue(PaperSize size);
std::optional<PaperSize> paperSizeFromRawValue(std::string_view raw);
// "A4", "4 × 6 in": fixed texts, not localised.
std::string_view title(PaperSize size);
// Width × height in millimetres, portrait.
graphics::Size millimetres(PaperSize size);
// "210 × 297 mm".
std::string dimensionLabel(PaperSize size);
// Width × height in whole PDF points, portrait: the ISO sizes are their
// millimetres rounded to the point, the others their exact inches.
graphics::Size pointSize(PaperSize size);
// What page-size pickers offer: every size but 4 × 6 in, in the list's order.
std::vector<PaperSize> pageSizes();

}  // namespace quillo::pdf
