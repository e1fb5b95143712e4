/*
 * Keeps a fixed table of shortcuts and one slot for the link of the shortcut run last. A run only
 * fills the slot; following the link is left to whoever reads it through the reference.
 */
#include "quillo/app/AppShortcuts.h"

namespace quillo::app {

std::span<const AppShortcut> appShortcuts()
{
    // Built on the first call and kept until exit, so the returned span stays valid.
    static const std::vector<AppShortcut> shortcuts{
        {"ScanShortcut", "Scan a document", "Scan a document", "quillo://scan", "tool.item.scan.title", "Scan",
         "doc.viewfinder", {"Scan with ", "Scan a document with ", "New scan in "}},
        {"ImportImagesShortcut", "tool.item.importImages.title", "Import Images", "quillo://import?kind=images",
         "tool.item.importImages.title", "Import Images", "photo",
         {"Import images into ", "Make a PDF from photos with "}},
        {"ImportFilesShortcut", "tool.item.importFiles.title", "Import Files", "quillo://import",
         "tool.item.importFiles.title", "Import Files", "doc", {"Import files into ", "Open a PDF in "}},
        {"FillFormShortcut", "Fill a form", "Fill a form", "quillo://flow?name=fillForm", "Fill a Form", "Fill a Form",
         "list.bullet.rectangle.portrait", {"Fill a form with ", "Fill out a PDF with "}},
    };
    return shortcuts;
}

std::optional<std::string>& pendingShortcutURL()
{
    static std::optional<std::string> link;
    return link;
}

// Copies the link, so the caller's text may go once this returns.
void runShortcut(std::string_view link) { pendingShortcutURL() = std::string(link); }

}  // namespace quillo::app
