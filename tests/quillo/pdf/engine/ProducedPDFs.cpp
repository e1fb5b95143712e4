/*
 * Makes PDFs with pdfLaTeX, Chromium, LibreOffice and cairo, so tests can work on files as those
 * programs really write them. The first three builders write a source file into the caller's
 * folder, run the program on it and hand back the path of the PDF beside it; the last draws in
 * process. A failed build is recorded as a test failure, but the path is still returned, so
 * callers can ask missingProducers first and skip.
 */
#include "tests/quillo/pdf/engine/ProducedPDFs.h"

#include "tests/support/Tools.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>

namespace quillo::pdf::test {

namespace {

// Uses EXPECT because an ASSERT needs a function returning void. The tool's output goes into the
// message to show why no file appeared.
std::filesystem::path madeOrFailed(const std::filesystem::path& pdf, const quillo::test::ToolResult& result)
{
    EXPECT_TRUE(std::filesystem::exists(pdf)) << result.output;
    return pdf;
}

}  // namespace

// Stops at the first absent program, so the text names one even when several are missing.
std::string missingProducers()
{
    for (const char* tool : {"pdflatex", "chromium", "soffice", "qpdf"})
        if (!quillo::test::haveTool(tool))
            return std::string(tool) + " is not installed";
    return {};
}

std::filesystem::path latexPDF(const std::filesystem::path& folder, const std::string& name,
                               const std::string& preamble, const std::string& body)
{
    const auto source = folder / (name + ".tex");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // source before pdflatex reads it. `preamble` and `body` go in as raw LaTeX.
    std::ofstream(source) << "\\documentclass{article}\\usepackage[utf8]{inputenc}\\usepackage{hyperref}" << preamble
                          << "\\begin{document}" << body << "\\end{document}\n";
    // Batch mode and halt-on-error keep an error from waiting for input. There is one run, so
    // references that LaTeX settles in a second pass stay unresolved.
    const auto result = quillo::test::runTool({"pdflatex", "-interaction=batchmode", "-halt-on-error",
                                               "-output-directory=" + folder.string(), source.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return madeOrFailed(folder / (name + ".pdf"), result);
}

std::filesystem::path browserPDF(const std::filesystem::path& folder, const std::string& name, const std::string& html)
{
    const auto page = folder / (name + ".html");
    const auto pdf = folder / (name + ".pdf");
    std::ofstream(page) << html;
    const auto result = quillo::test::printWithChromium(page, pdf);
    return madeOrFailed(pdf, result);
}

// Title, author and paragraphs are placed in the XML as given, so ampersands and angle brackets
// must arrive escaped.
std::filesystem::path writerPDF(const std::filesystem::path& folder, const std::string& name, const std::string& title,
                                const std::string& author, const std::vector<std::string>& paragraphs)
{
    const auto source = folder / (name + ".fodt");
    std::ofstream out(source);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
           " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
           " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
        << "<office:meta><dc:title>" << title << "</dc:title><dc:creator>" << author << "</dc:creator><meta:initial-creator>"
        << author << "</meta:initial-creator></office:meta><office:body><office:text>";
    for (const auto& paragraph : paragraphs)
        out << "<text:p>" << paragraph << "</text:p>";
    out << "</office:text></office:body></office:document>\n";
    // Closed by hand because `out` lives until the function returns, and soffice would otherwise
    // meet a partly written file.
    out.close();
    const auto profile = folder / (name + "-profile");
    const auto result = quillo::test::runTool(
        {"soffice", "-env:UserInstallation=file://" + profile.string(), "--headless", "--convert-to",
         "pdf:writer_pdf_Export:{\"SelectPdfVersion\":{\"type\":\"long\",\"value\":\"2\"}}", "--outdir",
         folder.string(), source.string()});
    std::filesystem::remove_all(profile);
    return madeOrFailed(folder / (name + ".pdf"), result);
}

std::filesystem::path cairoPDF(const std::filesystem::path& folder, const std::string& name,
                               const std::vector<CairoPage>& pages, const CairoMetadata& metadata)
{
    const auto pdf = folder / (name + ".pdf");
    cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 300, 300);
    // Pairs each key with a pointer to its field, so no strings are copied; an empty field leaves
    // its key unset.
    for (const auto& [key, value] : {std::pair{CAIRO_PDF_METADATA_TITLE, &metadata.title},
                                     std::pair{CAIRO_PDF_METADATA_AUTHOR, &metadata.author},
                                     std::pair{CAIRO_PDF_METADATA_CREATOR, &metadata.creator},
                                     std::pair{CAIRO_PDF_METADATA_CREATE_DATE, &metadata.createDate}})
        if (!value->empty())
            cairo_pdf_surface_set_metadata(surface, key, value->c_str());
    cairo_t* cr = cairo_create(surface);
    for (const auto& page : pages) {
        // The label applies to the current page, so it has to be set before cairo_show_page ends
        // that page.
        if (!page.label.empty())
            cairo_pdf_surface_set_page_label(surface, page.label.c_str());
        // Showing text moves the current point, so each page sets its start anew.
        cairo_move_to(cr, 20, 100);
        cairo_set_font_size(cr, 18);
        cairo_show_text(cr, page.text.c_str());
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the file, so the status is read afterwards to catch late
    // write errors, and before the surface is released.
    cairo_surface_finish(surface);
    EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    return pdf;
}

}  // namespace quillo::pdf::test
