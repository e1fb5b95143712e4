#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::app {

// An App Shortcut: it opens the app on one of its own links. On this desktop
// each is an action of the app's .desktop file, which starts
// `quillo --shortcut <link>`; running it leaves the link in
// `pendingShortcutURL()` for the root view to follow.
struct AppShortcut {
    std::string_view intent;  // "ScanShortcut", ...
    std::string_view titleKey;
    std::string_view title;
    std::string_view link;
    std::string_view shortTitleKey;
    std::string_view shortTitle;
    std::string_view systemImage;
    std::vector<std::string_view> phrases;  // each followed by the app's name
};

// Scan, import images, import files and fill a form, in that order.
std::span<const AppShortcut> appShortcuts();

// The one process-wide link an App Shortcut leaves for the root view; the
// latest run wins. Main thread only.
std::optional<std::string>& pendingShortcutURL();

// Runs a shortcut: stores its link, replacing a link not taken yet.
void runShortcut(std::string_view link);

}  // namespace quillo::app
