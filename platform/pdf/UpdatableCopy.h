#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillo::pdfdoc {

// Writes `input` again as a file that can be updated by appending: a classic
// cross-reference table, no object streams, the same objects. `password`
// opens the input and, when given, the `protectionOf` file. With
// `protectionOf` the copy is protected exactly as that file is (method, both
// passwords, permissions), or left open when that file is not protected;
// without it the copy is written in the clear. Written beside `output` first
// and moved into place. Throws the file system's error when the copy cannot
// be written (a full disk); false on any other failure. Neither leaves an
// `output`.
bool writeUpdatableCopy(const std::filesystem::path& input, const std::filesystem::path& output,
                        const std::optional<std::string>& password,
                        const std::optional<std::filesystem::path>& protectionOf);

}  // namespace quillo::pdfdoc
