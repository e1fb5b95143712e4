#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <span>

namespace quillo::app {

// Files the person asks the app to open (given to `quillo FILE…`, opened from
// the file manager, dropped on the window) arrive as another program's
// hand-off with no tool does: PDFs and pictures are written into the shared
// Inbox, and the returned link (quillo://inbox?action=edit) adds them to the
// library and opens the last one in the viewer. Files that are neither are
// left out and said so on standard error; nothing comes back when no file
// could be handed over.
std::optional<QString> handOffFiles(std::span<const std::filesystem::path> files);

}  // namespace quillo::app
