#pragma once

#include <string_view>

// Helpers over a raw POSIX descriptor, for code that streams into a file it
// opened itself (an archive, an upload, a log line).
namespace quillo::foundation::files {

// Writes every byte to the descriptor, writing again where a signal or a
// short write stopped one part-way. False, with errno set, on the first write
// that fails (or that writes nothing: EIO).
bool writeAll(int fd, std::string_view bytes) noexcept;

}  // namespace quillo::foundation::files
