#include "tests/roads/Road.h"

#include "tests/support/Tools.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <map>

namespace quillo::roads {
namespace {

using StartRoad = Road;

struct Tab {
    const char* key;     // the tab button is "tab-<key>"
    const char* screen;  // the objectName of the screen it shows
};
constexpr Tab kTabs[] = {
    {"home", "homeScreen"},
    {"files", "libraryScreen"},
    {"tools", "toolsScreen"},
    {"me", "meTab"},
};

// The first start of a fresh install: the introduction is skipped, each of
// the four tabs is opened and drawn, the Me tab turns the app dark, and each
// tab is drawn again dark. What it leaves: the defaults remember both.
TEST_F(StartRoad, OnboardingSkippedFourTabsLightAndDark)
{
    std::map<std::string, double> lightLuminance;
    const auto walkTabs = [&](const std::string& appearance) {
        for (const Tab& tab : kTabs) {
            step("open the " + std::string(tab.key) + " tab (" + appearance + ")");
            tap(QString::fromLatin1("tab-") + QLatin1String(tab.key));
            QQuickItem& screen = item(QLatin1String(tab.screen));
            waitUntil([&] { return screen.isVisible() && screen.height() > 300; }, "the tab's screen fills the window");
            settle(400ms);  // the tab's first images and transitions
            step("the " + std::string(tab.key) + " tab is drawn (" + appearance + ")");
            const QImage picture = screenshot(std::string(tab.key) + "-" + appearance);
            if (picture.isNull())
                fail("the window could not be grabbed");
            // A drawn screen: text, icons and surfaces, not one flat fill.
            const QImage content = picture.copy(0, 0, picture.width(), picture.height() * 8 / 10);
            if (colourCount(content) < 12)
                fail("the tab shows almost nothing: " + std::to_string(colourCount(content)) + " colours");
            const double luminance = meanLuminance(content);
            if (appearance == "light") {
                lightLuminance[tab.key] = luminance;
                if (luminance < 150)
                    fail("a light screen is dark: mean luminance " + std::to_string(luminance));
            } else if (luminance > 110 || luminance > lightLuminance[tab.key] - 60) {
                fail("a dark screen is not dark: mean luminance " + std::to_string(luminance) + ", light was " +
                     std::to_string(lightLuminance[tab.key]));
            }
        }
    };

    drive([&] {
        step("skip the introduction");
        skipOnboarding();
        item(QStringLiteral("tabBar"));
        walkTabs("light");

        step("choose the dark appearance in the Me tab");
        tap(QStringLiteral("tab-me"));
        QQuickItem& dark = item(QStringLiteral("appearance-dark"));
        scrollIntoView(dark);
        tap(dark);
        waitUntil([&] { return dark.property("current").toBool(); }, "Dark is the current appearance");
        walkTabs("dark");
    });

    // The choices outlive the run.
    const auto defaults = home() / "Preferences" / "defaults.json";
    const auto seen = test::runTool({"jq", "-r", ".\"onboarding.seen\"", defaults.string()});
    EXPECT_EQ(seen.output, "true\n") << defaults;
    const auto appearance = test::runTool({"jq", "-r", ".appearance", defaults.string()});
    EXPECT_EQ(appearance.output, "dark\n") << defaults;
}

}  // namespace
}  // namespace quillo::roads
