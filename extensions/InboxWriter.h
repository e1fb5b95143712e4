#pragma once

#include "quillo/storage/FileStore.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace quillo::extensions {

using Path = std::filesystem::path;

enum class InboxFailure {
    noContainer,  // the store has no app-group container
    folder,       // the Inbox cannot be made, or something else is in its place
    notPDF,       // the bytes do not begin with "%PDF-"
    write,        // the file cannot be written, synced or given its name
};

std::string_view inboxFailureText(InboxFailure failure);

// The failure, the item and the system's reason where there is one (a full
// disk says "No space left on device").
struct InboxError : std::runtime_error {
    InboxError(InboxFailure failure, Path file, std::error_code code = {});
    InboxFailure failure;
    Path file;
    std::error_code code;
};

// The other programs' half of the hand-over into the app: PDF files dropped
// into the app-group container's "Inbox", which the app drains into its
// library. A file appears there under its final name only once it is whole:
// it is written as a hidden file (which the drain skips), synced, and then
// linked under the first free name, never over an existing item, so two
// programs writing at once never share a name and a drain never reads half a
// file.
struct InboxWriter {
    static constexpr std::string_view fallbackName = "Shared Document";
    // Room kept for " NNNN.pdf" within the system's 255 bytes per name.
    static constexpr std::size_t maxNameBytes = 255 - std::string_view(" 9999.pdf").size();

    // The Inbox of `store`'s container, made (owner only) when missing.
    static Path inboxDirectory(const storage::FileStore& store);  // throws InboxError

    // A name safe to store: trimmed, one lower-case ".pdf" taken off, the
    // characters / \ : * ? " < > | and NUL turned into "-", leading full
    // stops dropped (the drain skips hidden files), "Shared Document" when
    // nothing is left, and cut to 120 user-perceived characters and to
    // maxNameBytes at a character boundary. Never empty.
    static std::string safeFileName(std::optional<std::string_view> suggested);
};

// One Inbox file being written: a hidden file of the Inbox, readable by its
// owner only, until commit() gives it its name. Dropped uncommitted, it is
// removed.
class PendingInboxFile {
public:
    explicit PendingInboxFile(const Path& inbox);  // throws InboxError
    ~PendingInboxFile();
    PendingInboxFile(const PendingInboxFile&) = delete;
    PendingInboxFile& operator=(const PendingInboxFile&) = delete;

    // Where the bytes go until the commit; a writer may also open it by path.
    const Path& path() const { return m_path; }
    void append(std::span<const char> bytes);  // throws InboxError

    // Checks that the file at path() is a PDF (a writer may have put a new
    // file there), syncs it and links it as "name.pdf", or
    // "name 2.pdf", "name 3.pdf", ... when taken. Returns the final location.
    Path commit(std::string_view safeName);  // throws InboxError

private:
    Path m_inbox;
    Path m_path;
    int m_fd = -1;
    bool m_committed = false;
};

}  // namespace quillo::extensions
