/*
 * Holds the palette, the appearance setting and the typography against literal tables of expected
 * values. Roles, hues and paper colours are compared by position as well as by name, so an entry
 * added, removed or moved fails just as a changed colour does. The appearance tests cover how a
 * stored text and the desktop's own style lead to the light or dark style with which colours are
 * resolved. The typography tests cover font faces, scaled sizes and the right-to-left variants.
 */
#include "quillo/design/Appearance.h"
#include "quillo/design/Palette.h"
#include "quillo/design/PaperPalette.h"
#include "quillo/design/Typography.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quillo::design {
namespace {

// One expected role. The rows have to stand in the order of Palette::roles(), as the test pairs
// them by index. Opacity can differ between the styles too: textFaint goes from 0.25 in light to
// 0.45 in dark, where it equals textTertiary.
struct RoleCase {
    const char* name;
    Rgba light;
    Rgba dark;
};

// Every role with both resolved values, opacity included.
const RoleCase kRoles[] = {
    {"canvas", {243, 244, 246, 1}, {0, 0, 0, 1}},
    {"bar", {250, 251, 252, 1}, {14, 14, 16, 1}},
    {"surface", {255, 255, 255, 1}, {22, 23, 25, 1}},
    {"raised", {255, 255, 255, 1}, {29, 30, 33, 1}},
    {"panel", {255, 255, 255, 1}, {31, 32, 35, 1}},
    {"fill", {232, 234, 237, 1}, {33, 34, 37, 1}},
    {"lineStrong", {215, 218, 222, 1}, {52, 54, 58, 1}},
    {"pageBackdrop", {227, 229, 232, 1}, {0, 0, 0, 1}},
    {"placeholder", {231, 233, 236, 1}, {22, 23, 25, 1}},
    {"accent", {13, 148, 136, 1}, {20, 184, 166, 1}},
    {"success", {47, 142, 93, 1}, {79, 174, 124, 1}},
    {"danger", {214, 65, 47, 1}, {255, 107, 94, 1}},
    {"warning", {180, 83, 9, 1}, {245, 158, 11, 1}},
    {"onAccent", {255, 255, 255, 1}, {0, 0, 0, 1}},
    {"text", {24, 25, 28, 1}, {245, 246, 247, 1}},
    {"textSecondary", {24, 25, 28, 0.6}, {245, 246, 247, 0.6}},
    {"textTertiary", {24, 25, 28, 0.45}, {245, 246, 247, 0.45}},
    {"textFaint", {24, 25, 28, 0.25}, {245, 246, 247, 0.45}},
    {"hairline", {0, 0, 0, 0.08}, {255, 255, 255, 0.08}},
    {"rule", {0, 0, 0, 0.10}, {255, 255, 255, 0.10}},
    {"placeholderShade", {218, 221, 225, 1}, {33, 34, 37, 1}},
};

TEST(PaletteTest, RolesResolveToTheirTableValuesInEachStyle)
{
    // Stops the test on a different count, as the loop uses one index for both tables and could
    // run past the end of the shorter one.
    ASSERT_EQ(Palette::roles().size(), std::size(kRoles));
    for (std::size_t i = 0; i < std::size(kRoles); ++i) {
        const auto& c = kRoles[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Palette::roles()[i].name, c.name);  // table order
        auto color = Palette::colorNamed(c.name);
        // Ends the test before an empty result would be dereferenced.
        ASSERT_TRUE(color);
        EXPECT_EQ(color->resolved(InterfaceStyle::light), c.light);
        EXPECT_EQ(color->resolved(InterfaceStyle::dark), c.dark);
        // An unspecified style is the light one.
        EXPECT_EQ(color->resolved(InterfaceStyle::unspecified), c.light);
    }
}

TEST(PaletteTest, NearEqualValuesStayDistinct)
{
    // The greens differ by one, 174 against 175, so the success role and the forest hue must not
    // be merged. An Rgba written with three numbers is opaque: this one equals the table's {79,
    // 174, 124, 1}.
    EXPECT_EQ(Palette::success.dark, (Rgba{79, 174, 124}));
    EXPECT_EQ(Palette::color(Palette::Hue::forest).dark, (Rgba{79, 175, 124}));
    // Equal in dark but not in light, so neither role can replace the other.
    EXPECT_EQ(Palette::surface.dark, Palette::placeholder.dark);
    EXPECT_NE(Palette::surface.light, Palette::placeholder.light);
}

TEST(PaletteTest, EveryAliasNamesARoleAndNoAliasShadowsOne)
{
    // The role names are gathered first, so that each alias is compared with all of them.
    std::set<std::string> names;
    for (const auto& role : Palette::roles())
        names.insert(std::string(role.name));
    for (const auto& alias : Palette::aliases()) {
        SCOPED_TRACE(std::string(alias.name));
        EXPECT_FALSE(names.count(std::string(alias.name))) << "an alias may not hide a role";
        auto aliased = Palette::colorNamed(alias.name);
        ASSERT_TRUE(aliased);
        // An alias has to give the whole colour of its role, both styles included.
        EXPECT_EQ(*aliased, *Palette::colorNamed(alias.role));
    }
    EXPECT_EQ(*Palette::colorNamed("ink"), Palette::text);
    EXPECT_EQ(*Palette::colorNamed("card"), Palette::surface);
    EXPECT_EQ(*Palette::colorNamed("backdrop"), Palette::pageBackdrop);
    // The lookup is case-sensitive: "accent" is a role, "Accent" is nothing.
    EXPECT_FALSE(Palette::colorNamed("Accent"));
    EXPECT_FALSE(Palette::colorNamed(""));
}

// One expected hue: its enumerator, its raw name and its opaque light and dark values.
struct HueCase {
    Palette::Hue hue;
    const char* raw;
    Rgba light;
    Rgba dark;
};

TEST(PaletteTest, HuesIterateInOrderWithTheirValues)
{
    const HueCase cases[] = {
        {Palette::Hue::ink, "ink", {42, 44, 49}, {214, 216, 221}},
        {Palette::Hue::red, "red", {168, 42, 32}, {224, 104, 90}},
        {Palette::Hue::rust, "rust", {166, 82, 28}, {217, 135, 74}},
        {Palette::Hue::amber, "amber", {138, 90, 18}, {207, 156, 62}},
        {Palette::Hue::olive, "olive", {90, 106, 38}, {167, 184, 92}},
        {Palette::Hue::forest, "forest", {30, 107, 66}, {79, 175, 124}},
        {Palette::Hue::teal, "teal", {11, 124, 114}, {53, 198, 181}},
        {Palette::Hue::navy, "navy", {39, 68, 111}, {134, 166, 212}},
        {Palette::Hue::brown, "brown", {106, 71, 38}, {190, 148, 104}},
    };
    // The loop below indexes both lists, so they have to be equally long.
    ASSERT_EQ(Palette::allHues.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(Palette::allHues[i], c.hue);
        // The raw name has to lead back to the same hue, so a hue kept as text can be restored.
        EXPECT_EQ(Palette::rawValue(c.hue), c.raw);
        EXPECT_EQ(Palette::hueFromRawValue(c.raw), c.hue);
        EXPECT_EQ(Palette::color(c.hue).resolved(InterfaceStyle::light), c.light);
        EXPECT_EQ(Palette::color(c.hue).resolved(InterfaceStyle::dark), c.dark);
    }
    EXPECT_FALSE(Palette::hueFromRawValue("grey"));
    // A raw name has to match exactly; the capital letter is enough to find no hue.
    EXPECT_FALSE(Palette::hueFromRawValue("Teal"));
}

TEST(PaperPaletteTest, MembersHaveTheirFixedValues)
{
    struct Case {
        const char* name;
        Rgba color;
    };
    // Names recur across the palettes with other values: ink is {15, 23, 42} here, {42, 44, 49} as
    // a light hue, and an alias of the text role. mintGlow and foam are the two translucent
    // members.
    const Case cases[] = {
        {"mist", {232, 237, 242, 1}},    {"ink", {15, 23, 42, 1}},          {"teal", {20, 184, 166, 1}},
        {"deepTeal", {13, 148, 136, 1}}, {"cyan", {6, 182, 212, 1}},        {"slate", {51, 65, 85, 1}},
        {"slateMid", {71, 85, 105, 1}},  {"steel", {100, 116, 139, 1}},     {"pewter", {148, 163, 184, 1}},
        {"haze", {203, 213, 225, 1}},    {"mintGlow", {94, 234, 212, 0.55}}, {"foam", {240, 253, 250, 0.7}},
    };
    ASSERT_EQ(PaperPalette::members().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(PaperPalette::members()[i].name, cases[i].name);
        EXPECT_EQ(PaperPalette::members()[i].color, cases[i].color);
    }
}

TEST(AppearanceTest, StoredValuesReadAsTheirCaseAndAnythingElseAsSystem)
{
    struct Case {
        const char* name;
        std::optional<std::string_view> stored;
        Appearance want;
    };
    // A missing key and an empty string are different inputs with the same result. Matching is
    // exact, so "Dark" does not select the dark appearance.
    const Case cases[] = {
        {"missing key", std::nullopt, Appearance::system},
        {"system", "system", Appearance::system},
        {"light", "light", Appearance::light},
        {"dark", "dark", Appearance::dark},
        {"capitalised Dark is no case", "Dark", Appearance::system},
        {"empty string", "", Appearance::system},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storedAppearance(c.stored), c.want);
    }
    ASSERT_EQ(allAppearances.size(), 3u);
    // Three separate texts for one appearance: the title in English, the key for its translation
    // and the raw value, which is the form that storedAppearance reads.
    EXPECT_EQ(title(Appearance::system), "System");
    EXPECT_EQ(titleKey(Appearance::dark), "appearance.dark");
    EXPECT_EQ(rawValue(Appearance::light), "light");
}

TEST(AppearanceTest, SystemFollowsTheDesktopAndDefaultsToLight)
{
    // The second argument is the desktop's style, with nullopt when there is none to follow. It
    // counts for the system appearance; an explicit light or dark choice overrides it, as the last
    // two checks show.
    EXPECT_EQ(resolvedStyle(Appearance::system, std::nullopt), InterfaceStyle::light);
    EXPECT_EQ(resolvedStyle(Appearance::system, InterfaceStyle::dark), InterfaceStyle::dark);
    EXPECT_EQ(resolvedStyle(Appearance::system, InterfaceStyle::light), InterfaceStyle::light);
    EXPECT_EQ(resolvedStyle(Appearance::light, InterfaceStyle::dark), InterfaceStyle::light);
    EXPECT_EQ(resolvedStyle(Appearance::dark, InterfaceStyle::light), InterfaceStyle::dark);
}

TEST(TypographyTest, SoraFacesByWeight)
{
    struct Case {
        FontWeight weight;
        const char* face;
    };
    // Nine weights share five faces: those up to regular use Sora-Regular, and both heavy and
    // black use Sora-ExtraBold.
    const Case cases[] = {
        {FontWeight::ultraLight, "Sora-Regular"}, {FontWeight::thin, "Sora-Regular"},
        {FontWeight::light, "Sora-Regular"},      {FontWeight::regular, "Sora-Regular"},
        {FontWeight::medium, "Sora-Medium"},      {FontWeight::semibold, "Sora-SemiBold"},
        {FontWeight::bold, "Sora-Bold"},          {FontWeight::heavy, "Sora-ExtraBold"},
        {FontWeight::black, "Sora-ExtraBold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(soraFontName(c.weight), c.face);
    }
}

TEST(TypographyTest, ScaledSizesFollowTheTextSizeSetting)
{
    // Large is the setting at which a size stays as given. Larger settings raise it, 17 to 53 at
    // the top of the range, and smaller ones reduce it.
    EXPECT_DOUBLE_EQ(scaledSize(15, TextStyle::body, ContentSize::large), 15);
    EXPECT_DOUBLE_EQ(scaledSize(17, TextStyle::body, ContentSize::accessibilityExtraExtraExtraLarge), 53);
    EXPECT_GT(scaledSize(15, TextStyle::body, ContentSize::accessibilityExtraExtraExtraLarge), 15);
    EXPECT_LT(scaledSize(12, TextStyle::caption1, ContentSize::extraSmall), 12);
    TextStyle style{};
    // The style comes back through the second argument and the return value tells whether the name
    // was known. Names are case-sensitive, so "Caption1" is not found.
    ASSERT_TRUE(textStyleFromName("caption1", style));
    EXPECT_EQ(style, TextStyle::caption1);
    EXPECT_FALSE(textStyleFromName("Caption1", style));
    ContentSize size{};
    ASSERT_TRUE(contentSizeFromName("accessibilityLarge", size));
    EXPECT_EQ(size, ContentSize::accessibilityLarge);
}

TEST(TypographyTest, MonoCapsDropsSpacingRightToLeft)
{
    // The last argument selects right-to-left text. Arabic letters join, and spacing would pull
    // them apart, so tracking falls to 0; the font also stops being monospaced and the size goes
    // from 9.5 to 11.
    const MonoCapsFont english = monoCaps(9.5, 1.6, false);
    EXPECT_DOUBLE_EQ(english.size, 9.5);
    EXPECT_TRUE(english.monospaced);
    EXPECT_DOUBLE_EQ(english.tracking, 1.6);
    const MonoCapsFont arabic = monoCaps(9.5, 1.6, true);
    EXPECT_DOUBLE_EQ(arabic.size, 11);
    EXPECT_FALSE(arabic.monospaced);
    EXPECT_DOUBLE_EQ(arabic.tracking, 0);
    // Left-to-right tracking passes through unchanged, while right-to-left gives 0 whatever was
    // asked for, here 1.4.
    EXPECT_DOUBLE_EQ(rtlSafeTracking(0.3, false), 0.3);
    EXPECT_DOUBLE_EQ(rtlSafeTracking(1.4, true), 0);
}

}  // namespace
}  // namespace quillo::design
