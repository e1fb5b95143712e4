#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillo::design {

// The symbol names screens ask for, each drawn as one glyph of the Material
// Icons font ("Material Icons" family).
struct SymbolGlyph {
    std::string_view symbol;
    std::string_view iconName;  // the glyph's name in the icon font
    char32_t codepoint;
};

inline constexpr std::string_view kSymbolFontFamily = "Material Icons";

std::span<const SymbolGlyph> symbolGlyphs();

// The glyph of a symbol name; none when the table has no such name (a bug in
// the caller, which the view layer reports as a warning).
std::optional<char32_t> symbolCodepoint(std::string_view name);
// The name itself, or "square.grid.2x2" when the table has no such name (a
// tool's symbol, which comes from the catalogue's data).
std::string drawableSymbol(std::string_view name);

}  // namespace quillo::design
