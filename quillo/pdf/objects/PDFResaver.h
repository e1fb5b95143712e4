#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillo::pdf {

// One re-save: the input file written out again by a full PDF library.
struct ResaveRequest {
    std::filesystem::path input;
    std::filesystem::path output;
    // Opens the input, and the `protectionOf` file, when they are encrypted.
    std::optional<std::string> password;
    // When set, the output is protected exactly as this file is (method,
    // passwords, permissions), or left unprotected when it is not. When not
    // set, the output is written in the clear.
    std::optional<std::filesystem::path> protectionOf;
};

// Rewrites PDF files this layer cannot update itself (cross-reference streams,
// hybrids, damaged tables, encryption) into a form it can: a classic
// cross-reference table, no object streams, the same pages and fields. The
// app's implementation sits on the platform PDF library; tests use fakes.
class PDFResaver {
public:
    virtual ~PDFResaver() = default;
    // True when the output was written completely, false when the input
    // could not be re-saved; throws only the file system's error when the
    // output could not be written (a full disk). The password must never be
    // logged.
    virtual bool resave(const ResaveRequest& request) = 0;
};

}  // namespace quillo::pdf
