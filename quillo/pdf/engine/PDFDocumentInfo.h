/*
 * Carries the values PDFEngine::info() reads from one opened document, even one still locked.
 */
#pragma once

#include "platform/graphics/Geometry.h"
#include "quillo/pdf/engine/DocumentPermissions.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quillo::pdf {

// What the document-properties screen shows of a file.
struct PDFDocumentInfo {
    // May be zero: info() does not go through openDocument(), which rejects that.
    int pageCount = 0;
    std::int64_t byteCount = 0;
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> subject;
    // A stored list is joined, "a" and "b" giving "a, b"; failing that, a plain string is taken.
    std::optional<std::string> keywords;
    std::optional<std::string> creator;
    std::optional<std::string> producer;
    std::optional<std::chrono::system_clock::time_point> creationDate;
    std::optional<std::chrono::system_clock::time_point> modificationDate;
    bool isEncrypted = false;
    DocumentPermissions permissions;
    // Absent when page 0 cannot be had.
    std::optional<graphics::Size> firstPageSize;  // displayed size of the first page
};

}  // namespace quillo::pdf
