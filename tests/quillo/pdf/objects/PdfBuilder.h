#pragma once

#include "quillo/pdf/objects/PDFResaver.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillo::pdf::test {

// Builds small PDF files by code, with a classic cross-reference table whose
// offsets are right, so that each test file shows one rule and nothing else.
class PdfBuilder {
public:
    // Object `number` `generation` with `body` standing between "obj" and
    // "endobj" (a stream object's body includes its stream).
    PdfBuilder& object(std::int64_t number, std::string body, std::int64_t generation = 0);
    // Bytes placed as they are at this point of the file.
    PdfBuilder& raw(std::string bytes);
    // The file, with the trailer dictionary's entries (a /Size is added when
    // `trailer` has none).
    std::string build(const std::string& trailer) const;

    // Catalogue 1, page tree 2 and one page 3: the smallest file that opens.
    static PdfBuilder basic();

private:
    struct Part {
        std::int64_t number;  // 0 for raw bytes
        std::int64_t generation;
        std::string text;
    };
    std::vector<Part> m_parts;
};

// Checks every object of the last cross-reference section: each offset that
// `qpdf --show-xref` reports starts with that object's "n g obj" header.
// Returns the problems found, empty when all is well.
std::string checkXrefOffsets(const std::filesystem::path& file, const std::string& password = {});

// A re-saver running the qpdf program, as the app's one runs the library.
class QpdfToolResaver : public PDFResaver {
public:
    bool resave(const ResaveRequest& request) override;
    std::vector<ResaveRequest> requests;
};

}  // namespace quillo::pdf::test
