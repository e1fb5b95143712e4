#pragma once

#include "platform/graphics/Canvas.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The words of the signature sheet: its three routes, the script faces of a
// typed name and the three inks.
namespace quillo::signature {

// How the signature is made, in the order of the mode chips.
enum class SignatureMode { draw, type, photo };

inline constexpr std::array<SignatureMode, 3> kAllModes{SignatureMode::draw, SignatureMode::type, SignatureMode::photo};

// "draw", "type" or "photo".
std::string_view rawValue(SignatureMode mode);
// The chip's title in the current language, and its symbol name.
std::string title(SignatureMode mode);
std::string_view symbol(SignatureMode mode);

// The script faces a typed name is set in, one Debian font package each, in
// the order of the font chips.
enum class ScriptFont { dancingScript, kristi, lobsterTwo, kaushanScript, rufscript };

inline constexpr std::array<ScriptFont, 5> kAllScriptFonts{ScriptFont::dancingScript, ScriptFont::kristi,
                                                          ScriptFont::lobsterTwo, ScriptFont::kaushanScript,
                                                          ScriptFont::rufscript};

// The face as fontconfig names it.
struct ScriptFace {
    std::string_view family;
    int weight = 400;
    bool italic = false;
};

// The case's name ("dancingScript", ...), as QML and the settings spell it.
std::string_view rawValue(ScriptFont font);
std::optional<ScriptFont> scriptFontNamed(std::string_view raw);
ScriptFace face(ScriptFont font);

// The fonts whose family is installed, in declaration order; asked of
// fontconfig again at every call, so the list follows fonts being added or
// hidden.
std::vector<ScriptFont> availableScriptFonts();

// The face a name is rendered in at `size` points: the script face when it is
// installed, else the system face at medium weight. A name with Arabic
// letters is always set in the system face, at medium weight.
graphics::Font renderFont(ScriptFont font, double size, bool arabic);

// The inks of all three routes, in the order of the ink dots: black, a blue
// and a red, opaque sRGB.
const std::array<graphics::Color, 3>& inkChoices();

// 0xRRGGBB of a colour, rounded per channel.
std::uint32_t rgbValue(const graphics::Color& color);

}  // namespace quillo::signature
