#pragma once

#include "quillo/pdf/objects/PDFFileUpdate.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Stamps PDFs the app has just written with its name and version as /Producer
// (and a /Creator when asked), by a small incremental update.
namespace quillo::pdf::PDFMetadataWriter {

// A dictionary's text with `key` given the value `token` (a PDF token) when
// it is absent or has no value; with `replace`, an existing value is
// overwritten too.
std::string withEntry(std::string body, std::string_view key, const std::string& token, bool replace);

// "Quillo <version>", the version being the build's.
std::string producer();

// Sets /Producer to `producer()` and adds /Creator when `creator` is given and
// the file has none. Best effort: never throws and reports nothing; a file it
// cannot read or change stays exactly as it was. A file already carrying the
// same stamp gets nothing appended.
void stamp(const std::filesystem::path& file, const std::optional<std::string>& creator = std::nullopt,
    const UpdateOptions& options = {});

}  // namespace quillo::pdf::PDFMetadataWriter
