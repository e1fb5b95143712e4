/*
 * Answers lookups about the signature sheet's modes, script faces and inks from constant tables.
 * Both info overloads index a table by enum value, and the small accessors read one field from the
 * row they return. Font availability is the one answer not held here: it is asked of the font
 * system at each call.
 */
#include "quillo/editor/signature/SignatureTypes.h"

#include "platform/foundation/Localized.h"
#include "platform/graphics/FontMatch.h"

#include <algorithm>
#include <cmath>

namespace quillo::signature {

namespace {

struct ModeInfo {
    SignatureMode mode;
    std::string_view raw;
    std::string_view titleKey;
    std::string_view englishTitle;
    std::string_view symbol;
};

// Row order must match SignatureMode, since info indexes by the enum's value: photo is 2 and so
// reads the third row.
constexpr std::array<ModeInfo, 3> kModes{{
    {SignatureMode::draw, "draw", "signature.mode.draw", "Draw", "hand.draw"},
    {SignatureMode::type, "type", "signature.mode.type", "Type", "textformat"},
    {SignatureMode::photo, "photo", "signature.mode.photo", "Photo", "camera"},
}};

struct FontInfo {
    ScriptFont font;
    std::string_view raw;
    ScriptFace face;
};

// Indexed by the ScriptFont value too, so a new face needs its row at the same position as its
// enum case.
constexpr std::array<FontInfo, 5> kFonts{{
    {ScriptFont::dancingScript, "dancingScript", {"Dancing Script", 700, false}},
    {ScriptFont::kristi, "kristi", {"Kristi", 400, false}},
    {ScriptFont::lobsterTwo, "lobsterTwo", {"Lobster Two", 700, true}},
    {ScriptFont::kaushanScript, "kaushanScript", {"Kaushan Script", 400, false}},
    {ScriptFont::rufscript, "rufscript", {"Rufscript", 400, false}},
}};

const ModeInfo& info(SignatureMode mode) { return kModes[static_cast<std::size_t>(mode)]; }
const FontInfo& info(ScriptFont font) { return kFonts[static_cast<std::size_t>(font)]; }

}  // namespace

std::string_view rawValue(SignatureMode mode) { return info(mode).raw; }

std::string title(SignatureMode mode) { return foundation::localized(info(mode).titleKey, info(mode).englishTitle); }

std::string_view symbol(SignatureMode mode) { return info(mode).symbol; }

std::string_view rawValue(ScriptFont font) { return info(font).raw; }

std::optional<ScriptFont> scriptFontNamed(std::string_view raw)
{
    // The match is exact, including case: "kristi" finds a face, "Kristi" finds none.
    for (const auto& f : kFonts)
        if (f.raw == raw)
            return f.font;
    return std::nullopt;
}

ScriptFace face(ScriptFont font) { return info(font).face; }

std::vector<ScriptFont> availableScriptFonts()
{
    std::vector<ScriptFont> found;
    for (const auto& f : kFonts)
        if (graphics::hasFontFamily(std::string(f.face.family)))
            found.push_back(f.font);
    return found;
}

graphics::Font renderFont(ScriptFont font, double size, bool arabic)
{
    graphics::Font result;
    result.size = size;
    // The fallback is set first; family, weight and italic are replaced together, so the fallback
    // never takes on a script face's weight or slant.
    result.weight = 500;
    const auto& f = info(font).face;
    if (!arabic && graphics::hasFontFamily(std::string(f.family))) {
        result.family = std::string(f.family);
        result.weight = f.weight;
        result.italic = f.italic;
    }
    return result;
}

const std::array<graphics::Color, 3>& inkChoices()
{
    static const std::array<graphics::Color, 3> inks{
        graphics::Color::black(),
        graphics::Color{27 / 255.0, 63 / 255.0, 175 / 255.0, 1},
        graphics::Color{179 / 255.0, 38 / 255.0, 30 / 255.0, 1},
    };
    return inks;
}

std::uint32_t rgbValue(const graphics::Color& color)
{
    // Rounding matters because a channel such as 27 / 255.0 may come back a hair under 27, which
    // truncation would lower to 26. The blue ink gives 0x1B3FAF; alpha is dropped.
    const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return (channel(color.red) << 16) | (channel(color.green) << 8) | channel(color.blue);
}

}  // namespace quillo::signature
