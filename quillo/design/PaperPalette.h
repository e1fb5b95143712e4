#pragma once

#include "quillo/design/Color.h"

#include <span>
#include <string_view>

namespace quillo::design {

// The fixed colours of the paper-styled drawings: the same in the light and
// the dark appearance, unlike the palette.
namespace PaperPalette {

inline constexpr Rgba mist{232, 237, 242};
inline constexpr Rgba ink{15, 23, 42};
inline constexpr Rgba teal{20, 184, 166};
inline constexpr Rgba deepTeal{13, 148, 136};
inline constexpr Rgba cyan{6, 182, 212};
inline constexpr Rgba slate{51, 65, 85};
inline constexpr Rgba slateMid{71, 85, 105};
inline constexpr Rgba steel{100, 116, 139};
inline constexpr Rgba pewter{148, 163, 184};
inline constexpr Rgba haze{203, 213, 225};
inline constexpr Rgba mintGlow{94, 234, 212, 0.55};
inline constexpr Rgba foam{240, 253, 250, 0.7};

struct Member {
    std::string_view name;
    Rgba color;
};

// The twelve members in table order.
std::span<const Member> members();

}  // namespace PaperPalette

}  // namespace quillo::design
