#pragma once

#include "QuilloConvert/extraction/MuRaw.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Ordering of text that mixes right-to-left script with left-to-right script
// and digits. A simplified scheme of its own, not the Unicode bidirectional
// algorithm: no embedding levels, no direction marks, digits count as
// left to right.
namespace quillo::convert::BidiOrder {

enum class Kind { rtl, ltr, neutral };

Kind kind(std::string_view character);
// The kind of most strong characters of the text; ties go to ltr.
Kind dominantKind(std::string_view text);
bool isRightToLeft(std::span<const Kind> kinds);  // more rtl than ltr
// More right-to-left letters (Hebrew to Arabic Extended, U+0590–08FF, and the
// presentation forms, U+FB1D–FDFF and U+FE70–FEFF) than Latin letters (A–Z,
// a–z, U+00C0–024F); a tie, or a text without either, is not right to left.
bool isRightToLeftText(std::string_view text);
// The item indices in the order they are laid out from left to right; the
// base direction comes from the kinds when it is not given.
std::vector<std::size_t> visualOrder(std::span<const Kind> kinds, std::optional<bool> rightToLeft = std::nullopt);
// A bracket's partner: "(" for ")", "«" for "»" and so on; other characters as they are.
std::string mirrored(std::string_view character);
// Whether some scalar of the character is not a nonspacing mark.
bool hasBaseScalar(std::string_view character);
// The characters of one line in reading order, the brackets of its
// right-to-left part mirrored when they come out reversed.
std::vector<MuRaw::Char> readingOrder(std::span<const MuRaw::Char> chars);

}  // namespace quillo::convert::BidiOrder
