#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillo::camera {

// What finishing a capture session made: one PDF, image (or PDF) files, a
// text, a code, or nothing. Every file lies in the temporary workspace until
// a screen imports it.
struct CaptureOutcome {
    enum class Kind { document, images, text, code, none };
    Kind kind = Kind::none;
    std::vector<std::filesystem::path> files;  // one for `document`
    std::string text;                          // `text` and `code`

    static CaptureOutcome document(std::filesystem::path pdf) { return {Kind::document, {std::move(pdf)}, {}}; }
    static CaptureOutcome images(std::vector<std::filesystem::path> files) { return {Kind::images, std::move(files), {}}; }
    static CaptureOutcome ofText(std::string text) { return {Kind::text, {}, std::move(text)}; }
    static CaptureOutcome code(std::string payload) { return {Kind::code, {}, std::move(payload)}; }
    static CaptureOutcome none() { return {}; }

    bool isNone() const { return kind == Kind::none; }
    friend bool operator==(const CaptureOutcome&, const CaptureOutcome&) = default;
};

}  // namespace quillo::camera
