/*
 * Passes files to the shared hand-off under its "edit" tool and returns the link that hand-off
 * produces.
 */
#include "quillo/app/OpenFiles.h"

#include "extensions/HandOff.h"
#include "quillo/storage/FileStore.h"

#include <cstdio>
#include <string>

namespace quillo::app {

std::optional<QString> handOffFiles(std::span<const std::filesystem::path> files)
{
    const extensions::HandOffTool* open = extensions::handOffTool("edit");
    if (!open || files.empty())
        return std::nullopt;
    // Stays empty unless the hand-off calls back with a link.
    std::string link;
    const extensions::HandOffResult result =
        extensions::handOff(*open, files, storage::FileStore::shared(), [&link](const std::string& url) { link = url; });
    for (const extensions::HandOffFailure& failure : result.failed)
        std::fprintf(stderr, "quillo: %s was not added: %s\n", failure.file.c_str(), failure.reason.c_str());
    // One written file is enough: with two written and one failed, the link is still returned.
    if (result.written.empty() || link.empty())
        return std::nullopt;
    return QString::fromStdString(link);
}

}  // namespace quillo::app
