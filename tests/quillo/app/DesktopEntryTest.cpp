/*
 * Holds the desktop entry and the app's table of shortcuts to each other, so that a change to one
 * without the other fails. The entry is checked by an outside tool, then read into groups and
 * compared with what appShortcuts() returns. The shortcuts' links are also parsed as deep links,
 * and running a shortcut is observed through the pending link it leaves.
 */
#include "quillo/app/AppShortcuts.h"
#include "quillo/navigation/DeepLink.h"

#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace quillo::app {
namespace {

// Needs QUILLO_SOURCE_DIR to be set: a std::string cannot be built from the null that getenv
// returns otherwise.
std::string desktopFile() { return std::string(std::getenv("QUILLO_SOURCE_DIR")) + "/quillo/app/quillo.desktop"; }

// The groups of a desktop entry, key to value.
std::map<std::string, std::map<std::string, std::string>> readEntry(const std::string& path)
{
    std::map<std::string, std::map<std::string, std::string>> groups;
    std::ifstream in(path);
    std::string line;
    std::string group;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[') {
            // Drops both brackets: "[Desktop Entry]" has 15 characters, and the 13 from index 1
            // give "Desktop Entry".
            group = line.substr(1, line.size() - 2);
            continue;
        }
        const auto equals = line.find('=');
        groups[group][line.substr(0, equals)] = line.substr(equals + 1);
    }
    return groups;
}

TEST(DesktopEntryTest, PassesDesktopFileValidate)
{
    const auto result = test::runTool({"desktop-file-validate", desktopFile()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.find("error"), std::string::npos) << result.output;
}

TEST(DesktopEntryTest, HandlesTheSchemeAndOffersEveryShortcutAsAnAction)
{
    auto entry = readEntry(desktopFile());
    // The scheme, and the PDFs and pictures the app opens (several at once, as
    // paths or URLs).
    EXPECT_EQ(entry["Desktop Entry"]["MimeType"], "x-scheme-handler/quillo;application/pdf;image/jpeg;image/png;");
    EXPECT_EQ(entry["Desktop Entry"]["Exec"], "quillo %U");
    // Built up in table order with a ";" after each intent, so the comparison at the end also
    // checks the order of the actions and that the file has no extra one.
    std::string actions;
    for (const AppShortcut& shortcut : appShortcuts()) {
        SCOPED_TRACE(std::string(shortcut.intent));
        actions += std::string(shortcut.intent) + ";";
        // A missing group comes back as an empty map, and at() then throws, which fails the test.
        const auto& action = entry["Desktop Action " + std::string(shortcut.intent)];
        EXPECT_EQ(action.at("Name"), shortcut.title);
        // Quoted: a link's "?" is reserved in an Exec line.
        EXPECT_EQ(action.at("Exec"), "quillo --shortcut \"" + std::string(shortcut.link) + "\"");
        EXPECT_TRUE(navigation::DeepLink::parse(shortcut.link)) << "every shortcut leaves a link the app follows";
    }
    EXPECT_EQ(entry["Desktop Entry"]["Actions"], actions);
}

TEST(DesktopEntryTest, ShortcutsAndTheirPhrases)
{
    const auto shortcuts = appShortcuts();
    ASSERT_EQ(shortcuts.size(), 4u);
    // The positions matter here: each index is tied to one particular link.
    EXPECT_EQ(navigation::DeepLink::parse(shortcuts[0].link), navigation::DeepLink::scan(capture::CaptureMode::scan));
    EXPECT_EQ(navigation::DeepLink::parse(shortcuts[1].link), navigation::DeepLink::importImages());
    EXPECT_EQ(navigation::DeepLink::parse(shortcuts[2].link), navigation::DeepLink::importFiles());
    EXPECT_EQ(navigation::DeepLink::parse(shortcuts[3].link), navigation::DeepLink::flow(navigation::ToolFlowKind::fillForm))
        << "fill a form opens the flow, not the editor";
    EXPECT_EQ(shortcuts[3].title, "Fill a form");
    EXPECT_EQ(shortcuts[3].shortTitle, "Fill a Form");
    for (const auto& shortcut : shortcuts)
        for (std::string_view phrase : shortcut.phrases)
            EXPECT_TRUE(phrase.ends_with(' ')) << phrase;

    runShortcut("quillo://scan");
    runShortcut("quillo://import");
    EXPECT_EQ(pendingShortcutURL(), std::optional<std::string>("quillo://import")) << "the later run wins";
    // The pending link outlives the test, so it is cleared for whatever runs next in this process.
    pendingShortcutURL().reset();
}

}  // namespace
}  // namespace quillo::app
