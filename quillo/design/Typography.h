#pragma once

#include <string_view>

namespace quillo::design {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

// The brand face (Sora) of a weight, by PostScript name.
std::string_view soraFontName(FontWeight weight);

// The CSS-style numeric weight (100 to 900) of a weight, as font matchers take it.
int numericWeight(FontWeight weight);

// The text styles whose sizes follow the user's text-size setting.
enum class TextStyle {
    largeTitle, title1, title2, title3, headline, body, callout, subheadline, footnote, caption1, caption2
};

// The user's text-size setting, smallest to largest; `large` is the default.
enum class ContentSize {
    extraSmall, small, medium, large, extraLarge, extraExtraLarge, extraExtraExtraLarge,
    accessibilityMedium, accessibilityLarge, accessibilityExtraLarge, accessibilityExtraExtraLarge,
    accessibilityExtraExtraExtraLarge
};

// A base size scaled the way the style's own size scales from the default
// setting to `size`.
double scaledSize(double base, TextStyle style, ContentSize size);

// Parses the names above ("body", "caption1", "accessibilityLarge", ...).
bool textStyleFromName(std::string_view name, TextStyle& out);
bool contentSizeFromName(std::string_view name, ContentSize& out);

// The font of a letter-spaced caps label: monospaced at `size` with `tracking`
// in left-to-right layout; proportional, 1.5 points larger and unspaced in
// right-to-left layout, where spaced letters would break the joined script.
struct MonoCapsFont {
    double size;
    bool monospaced;
    double tracking;
};
MonoCapsFont monoCaps(double size, double tracking, bool rightToLeft);

// Letter spacing that drops to 0 in right-to-left layout.
double rtlSafeTracking(double amount, bool rightToLeft);

}  // namespace quillo::design
