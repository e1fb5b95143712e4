#pragma once

#include "platform/foundation/Files.h"

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace quillo::foundation::files {

// writeFileAtomically() for a file written piece by piece, so that its whole
// content is never held at once: the pieces go to a new file in the same
// folder, and commit() flushes it to disk, closes it, lets a check read it and
// renames it over `path`, then syncs the folder. Every write, the sync and the
// close are checked, so a full disk is an error and never a shorter file.
// Dropped without a commit, or after a failure, the new file is removed and
// `path` is left as it was. Every failure throws FileError(write) naming
// `path`; a check's own exception passes through unchanged.
//
// This is the one place where a file is written completely elsewhere,
// checked and moved into place; writers of other formats hand it their bytes
// through write() (see the PDF layer's output pipeline).
//
// A writer of many files at once may defer the syncs (Durability::deferred):
// commit() then checks and renames without flushing to disk, and the caller
// makes every such file durable with synchronizeFile() and their folder with
// one synchronizeFolder() before it tells anyone that the files are saved
// (`Durability` is declared with the file manager's calls).
class ReplacingWriter {
public:
    explicit ReplacingWriter(const Path& path, FileProtection protection = FileProtection::complete,
                             Durability durability = Durability::synced);
    ~ReplacingWriter();
    ReplacingWriter(const ReplacingWriter&) = delete;
    ReplacingWriter& operator=(const ReplacingWriter&) = delete;

    // Buffered: what fits in the buffer is written later, at the latest by commit().
    void write(std::string_view bytes);
    // Called with the complete, closed new file before it replaces anything;
    // it throws to refuse the file.
    using Check = std::function<void(const Path& written)>;

    // Puts the file in place; once only, and no write after it.
    void commit(const Check& check = {});

private:
    void flush();
    [[noreturn]] void failWith(const std::error_code& code);
    void discard() noexcept;

    Path m_path;
    Path m_scratch;
    Durability m_durability;
    int m_fd = -1;
    std::string m_buffer;
};

}  // namespace quillo::foundation::files
