#pragma once

#include "extensions/InboxWriter.h"

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::extensions {

// One of the app's tools that other programs hand files to, as a desktop
// action: its word in the app's inbox link and the entry that offers it.
struct HandOffTool {
    std::string_view word;       // "sign"
    std::string_view desktopId;  // "quillo_sign": sorts after quillo.desktop, the default of the types both declare
    std::string_view title;      // "Sign with Quillo"
};

// The eight tools, in the order the desktop entries are listed.
std::span<const HandOffTool> handOffTools();
const HandOffTool* handOffTool(std::string_view word);

// "quillo://inbox?action=" and the word (lower-case letters need no escape).
std::string inboxLink(const HandOffTool& tool);

// Opens a link in the program that handles its scheme.
using URLOpener = std::function<void(const std::string& url)>;

// Why a link could not be opened.
enum class OpenError {
    none,
    noOpener,   // xdg-open could not be started
    noHandler,  // xdg-open ended in failure: no program handles the link, or the app did not start
};
const char* openErrorText(OpenError error);

// Spawns `xdg-open URL` without a shell and waits at most `settle` for it:
// the desktop runs the app itself in the foreground when it is not running
// yet, so xdg-open still running then means the app started; its exit with
// success means the running app got the link.
OpenError openWithDesktop(const std::string& url, std::chrono::milliseconds settle = std::chrono::seconds(3));

struct HandOffFailure {
    Path file;           // the file handed over
    std::string reason;  // why it could not be written into the Inbox
};

struct HandOffResult {
    std::vector<Path> written;  // Inbox files, in the order they were written
    std::vector<Path> ignored;  // neither a PDF nor an image, or unreadable
    std::vector<HandOffFailure> failed;  // readable, but not written (a full disk, say)
};

// Hands `files` to the app: every file that begins with "%PDF-" is copied
// into the Inbox as it is, under the safe form of its name; every JPEG or
// PNG becomes one page, in order, of one more PDF, "Shared Document", written
// last, each page the picture's upright size in pixels as points with JPEG
// data embedded unchanged; anything else is skipped. Files are read a block
// (or one picture) at a time. Then the app is opened on the tool's inbox
// link, unless nothing was written because writing failed. Never throws: a
// file that cannot be handed over is logged and left out, and one that could
// not be written is reported in `failed`.
HandOffResult handOff(const HandOffTool& tool, std::span<const Path> files, const storage::FileStore& store,
                      const URLOpener& open);

}  // namespace quillo::extensions
