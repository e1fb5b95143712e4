// What the operations that rewrite a document in place keep of it: its
// information (title, author, creator, dates) and its XMP metadata.

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageEdits.h"
#include "quillo/pdf/engine/PaperFit.h"
#include "quillo/pdf/engine/PaperSize.h"

#include "platform/concurrency/Spawn.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/engine/ProducedPDFs.h"
#include "tests/support/Tools.h"

#include <functional>

namespace quillo::pdf::test {
namespace {

namespace fx = quillo::test::pdf;
using concurrency::syncWait;

// Runs four in-place rewrites over PDFs from four different producers and compares what pdfinfo
// reports before and after each one. The fixture adds nothing to EngineTest, which supplies the
// engine, the home directory for the sources and the workspace that is emptied between runs. Every
// operation starts from the untouched source, not from the previous result, so a lost entry points
// at one producer and one operation.
class DocumentInformationTest : public EngineTest {
};

TEST_F(DocumentInformationTest, aRewrittenDocumentKeepsItsInformationAndMetadata)
{
    // A machine without the outside programs skips the test, with the missing ones as the message,
    // before any source is made.
    if (const auto missing = missingProducers(); !missing.empty())
        GTEST_SKIP() << missing;
    // Two authors contain letters beyond ASCII, so the Author comparison also covers text
    // encoding.
    const std::vector<std::pair<std::string, std::filesystem::path>> sources{
        {"pdfLaTeX", latexPDF(home(), "survey", "\\hypersetup{pdftitle={Field survey},pdfauthor={R\u00fcya Demir},"
                                                "pdfcreator={LaTeX with hyperref}}",
                              "Survey one\\newpage Survey two")},
        {"the browser's print", browserPDF(home(), "harbour", "<html><head><title>Harbour plan</title></head>"
                                                              "<body><p>Quay one</p></body></html>")},
        {"LibreOffice Writer with XMP", writerPDF(home(), "minutes", "Board minutes", "Ola Nordmann", {"Item one"})},
        {"cairo", cairoPDF(home(), "atlas", {{"North", ""}, {"South", ""}},
                           {"Atlas", "Jo\u00e3o Silva", "Mapper 2", "2023-05-06T07:08:09"})},
    };
    using Operation = std::function<std::filesystem::path(const std::filesystem::path&)>;
    const std::pair<const char*, Operation> operations[] = {
        {"a page turned",
         [&](const auto& file) { return syncWait(engine.applyEditPlan(file, PageEditPlan{{{0, 90}}}, "Turned", std::nullopt)); }},
        {"the pages put on other paper",
         [&](const auto& file) {
             return syncWait(engine.fitToPaper(file, PaperSize::a5, PaperFit::fit, 0, "Resized", std::nullopt));
         }},
        {"a blank page inserted",
         [&](const auto& file) { return syncWait(engine.insertBlankPage(file, 1, std::nullopt, "Inserted")); }},
        {"a picture's page added",
         [&](const auto& file) {
             // Here the pictures come first and the document second, unlike in the other three
             // calls.
             return syncWait(engine.appendImages({fx::makePNG(40, 30)}, file, std::nullopt, "Added"));
         }},
    };
    for (const auto& [producer, source] : sources) {
        SCOPED_TRACE(producer);
        const auto before = quillo::test::runTool({"pdfinfo", "-isodates", source.string()});
        ASSERT_EQ(before.exitCode, 0) << before.output;
        ASSERT_FALSE(toolInfoEntry(before.output, "Title").empty()) << before.output;
        // For a source without XMP this output is empty, and the later comparison then requires
        // that the rewrite adds none.
        const auto metadataBefore = quillo::test::runTool({"pdfinfo", "-meta", source.string()}).output;
        for (const auto& [name, operation] : operations) {
            SCOPED_TRACE(name);
            const auto written = operation(source);
            expectQpdfCheck(written);
            const auto after = quillo::test::runTool({"pdfinfo", "-isodates", written.string()});
            // ModDate and Producer are not compared, so a rewrite may change them. The title was
            // checked to be non-empty above, so two missing titles cannot pass as equal.
            for (const char* key : {"Title", "Author", "Creator", "CreationDate"})
                EXPECT_EQ(toolInfoEntry(after.output, key), toolInfoEntry(before.output, key)) << key << "\n" << after.output;
            EXPECT_EQ(quillo::test::runTool({"pdfinfo", "-meta", written.string()}).output, metadataBefore);
            // Output names repeat for each source, so the workspace is emptied after every run.
            // The sources must lie outside it, because the next operation reads the same one
            // again.
            std::filesystem::remove_all(workspace());
        }
    }
}

}  // namespace
}  // namespace quillo::pdf::test
