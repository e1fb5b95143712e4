/*
 * Pairs the fixed colour constants with their names in one compile-time table, so callers can loop
 * over the palette.
 */
#include "quillo/design/PaperPalette.h"

#include <array>

namespace quillo::design::PaperPalette {

namespace {

constexpr std::array kMembers{
    Member{"mist", mist},   Member{"ink", ink},         Member{"teal", teal},     Member{"deepTeal", deepTeal},
    Member{"cyan", cyan},   Member{"slate", slate},     Member{"slateMid", slateMid}, Member{"steel", steel},
    Member{"pewter", pewter}, Member{"haze", haze},     Member{"mintGlow", mintGlow}, Member{"foam", foam},
};

}  // namespace

// The span looks at static storage, so it stays valid for the whole run.
std::span<const Member> members() { return kMembers; }

}  // namespace quillo::design::PaperPalette
