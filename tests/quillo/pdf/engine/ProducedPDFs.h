#pragma once

// PDFs made at test time by the programs people's files come from, for the
// engine tests that check what a rewrite keeps of them.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quillo::pdf::test {

// The programs among pdflatex, chromium, soffice and qpdf that are not
// installed, as "pdflatex is not installed"; empty when all are.
std::string missingProducers();

// pdfLaTeX's PDF (object streams) of a document with `preamble` and `body`,
// hyperref loaded, as `folder`/name.pdf.
std::filesystem::path latexPDF(const std::filesystem::path& folder, const std::string& name,
                               const std::string& preamble, const std::string& body);
// The browser's print of an HTML page, as `folder`/name.pdf.
std::filesystem::path browserPDF(const std::filesystem::path& folder, const std::string& name, const std::string& html);
// LibreOffice Writer's PDF/A-2 export (with XMP metadata) of a flat text
// document of `paragraphs` with a title and an author, as `folder`/name.pdf.
std::filesystem::path writerPDF(const std::filesystem::path& folder, const std::string& name, const std::string& title,
                                const std::string& author, const std::vector<std::string>& paragraphs);

// One page per text, drawn by cairo, each labelled (`label` not empty) and
// the file described by `metadata` (cairo's keys: title, author, creator,
// create date as "YYYY-MM-DDTHH:MM:SS").
struct CairoPage {
    std::string text;
    std::string label;
};
struct CairoMetadata {
    std::string title, author, creator, createDate;
};
std::filesystem::path cairoPDF(const std::filesystem::path& folder, const std::string& name,
                               const std::vector<CairoPage>& pages, const CairoMetadata& metadata = {});

}  // namespace quillo::pdf::test
