/*
 * Tests how Theme turns a stored appearance, the desktop preference and a preview override into
 * one light or dark style, and which signals each change sends. The fixture gives each test a
 * UserDefaults file in its own home, and the theme is built over that store, so a write through
 * either one is seen by the other. Most tests set the desktop preference explicitly, because the
 * result of "system" depends on it. Text scaling, font weights and symbol lookup are checked at
 * the end.
 */
#include "QmlHarness.h"

#include "quillo/design/Theme.h"

#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QSignalSpy>

namespace quillo::design::test {
namespace {

class ThemeTest : public quillo::test::HomeTest {
protected:
    void SetUp() override { ensureApplication(); }

    // The initialiser calls home(), which works because the HomeTest base is constructed before
    // this member; it also runs before SetUp().
    foundation::UserDefaults defaults{home() / "defaults.json"};
};

TEST_F(ThemeTest, StoredAppearanceIsReadAndUnknownValuesReadAsSystem)
{
    struct Case {
        const char* name;
        const char* stored;
        const char* want;
        bool dark;
    };
    const Case cases[] = {
        {"dark", "dark", "dark", true},
        {"light", "light", "light", false},
        {"capital D", "Dark", "system", false},
        {"empty", "", "system", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.set("appearance", c.stored);
        Theme theme(defaults);
        // With a light desktop, dark() can be true only through the stored value. "Dark" with a
        // capital reads as system and so comes out light.
        theme.setDesktopPreference(InterfaceStyle::light);
        EXPECT_EQ(theme.appearance().toStdString(), c.want);
        EXPECT_EQ(theme.dark(), c.dark);
    }
}

TEST_F(ThemeTest, ChangingTheAppearanceRecolorsAndStoresTheChoice)
{
    defaults.set("appearance", "dark");
    Theme theme(defaults);
    theme.setDesktopPreference(InterfaceStyle::light);
    EXPECT_EQ(theme.accent(), QColor(20, 184, 166));
    EXPECT_EQ(theme.color(QStringLiteral("ink")), theme.text()) << "aliases resolve like their role";

    // The spies are attached after the setup calls, so their counts cover the changes below and
    // nothing earlier.
    QSignalSpy style(&theme, &Theme::styleChanged);
    QSignalSpy appearance(&theme, &Theme::appearanceChanged);
    theme.setAppearance(QStringLiteral("system"));  // the desktop is light
    EXPECT_EQ(appearance.count(), 1);
    EXPECT_EQ(style.count(), 1);
    EXPECT_EQ(theme.accent(), QColor(13, 148, 136));
    EXPECT_EQ(defaults.getString("appearance", ""), "system");

    theme.setAppearance(QStringLiteral("system"));
    EXPECT_EQ(appearance.count(), 1) << "no signal without a change";
    EXPECT_EQ(style.count(), 1);

    // System already resolved to light on this desktop, so the choice changes while the colours do
    // not: one more appearanceChanged, no styleChanged.
    theme.setAppearance(QStringLiteral("light"));  // same style, new choice
    EXPECT_EQ(appearance.count(), 2);
    EXPECT_EQ(style.count(), 1);
}

TEST_F(ThemeTest, AChoiceWrittenElsewhereTakesEffectAtOnce)
{
    Theme theme(defaults);
    theme.setDesktopPreference(InterfaceStyle::light);
    QSignalSpy style(&theme, &Theme::styleChanged);
    // No method of the theme is called here; the write to the shared store alone has to change its
    // appearance and send the signal.
    defaults.set("appearance", "dark");  // as the settings screen does
    EXPECT_EQ(theme.appearance(), QStringLiteral("dark"));
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(style.count(), 1);
    defaults.remove("appearance");
    EXPECT_EQ(theme.appearance(), QStringLiteral("system"));
    defaults.set("appearance", 3);  // another type reads as missing
    EXPECT_EQ(theme.appearance(), QStringLiteral("system"));
}

TEST_F(ThemeTest, APreviewStyleStoresNothing)
{
    defaults.set("appearance", "light");
    Theme theme(defaults);
    theme.setPreviewStyle(InterfaceStyle::dark);
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(defaults.getString("appearance", ""), "light");
    // Clearing the preview falls back to the stored light value, which the preview left in place.
    theme.setPreviewStyle(std::nullopt);
    EXPECT_FALSE(theme.dark());
}

TEST_F(ThemeTest, SystemFollowsTheDesktopPreference)
{
    // Nothing is stored in this test, so the appearance is system and the desktop preference alone
    // decides the style.
    Theme theme(defaults);
    theme.setDesktopPreference(InterfaceStyle::dark);
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(theme.canvas(), QColor(0, 0, 0));
    theme.setDesktopPreference(InterfaceStyle::light);
    EXPECT_FALSE(theme.dark());
    EXPECT_EQ(theme.canvas(), QColor(243, 244, 246));
}

TEST_F(ThemeTest, OpacityAndHuesComeThrough)
{
    Theme theme(defaults);
    theme.setAppearance(QStringLiteral("light"));
    // The tolerance of 0.002 is just over half a step of 8-bit alpha, 1 / 255 or about 0.0039, so
    // an opacity rounded to eight bits still passes.
    EXPECT_NEAR(theme.textSecondary().alphaF(), 0.6, 0.002);
    EXPECT_NEAR(theme.hairline().alphaF(), 0.08, 0.002);
    EXPECT_EQ(theme.hue(QStringLiteral("forest")), QColor(30, 107, 66));
    theme.setAppearance(QStringLiteral("dark"));
    EXPECT_EQ(theme.hue(QStringLiteral("forest")), QColor(79, 175, 124));
}

TEST_F(ThemeTest, TextScaleAndBrandWeights)
{
    Theme theme(defaults);
    QSignalSpy changed(&theme, &Theme::contentSizeChanged);
    EXPECT_DOUBLE_EQ(theme.textScale().value("body").toDouble(), 1.0);
    theme.setContentSize(QStringLiteral("accessibilityExtraExtraExtraLarge"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GT(theme.scaled(15, QStringLiteral("body")), 15);
    // At this size body text grows from 17 to 53 points, a factor of about 3.12.
    EXPECT_DOUBLE_EQ(theme.textScale().value("body").toDouble(), 53.0 / 17);
    // Setting the same size again must not signal, so the count stays at 1.
    theme.setContentSize(QStringLiteral("accessibilityExtraExtraExtraLarge"));
    EXPECT_EQ(changed.count(), 1);

    // Weights are held between 400 and 800: Light is raised to 400 and Black lowered to 800, while
    // Medium and Bold pass through.
    EXPECT_EQ(theme.brandWeight(QFont::Light), 400);
    EXPECT_EQ(theme.brandWeight(QFont::Medium), 500);
    EXPECT_EQ(theme.brandWeight(QFont::Bold), 700);
    EXPECT_EQ(theme.brandWeight(QFont::Black), 800);
    EXPECT_EQ(theme.symbol(QStringLiteral("magnifyingglass")), QString(QChar(0xe8b6)));
    EXPECT_EQ(theme.appearanceTitle(QStringLiteral("dark")), QStringLiteral("Dark"));
}

}  // namespace
}  // namespace quillo::design::test
