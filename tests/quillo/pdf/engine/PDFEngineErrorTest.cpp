/*
 * Checks the wording and the equality of the engine's failure value, without opening a document. A
 * table pairs failures, some built from an error code and a path and some from named factories,
 * with the description, reason and suggestion a user should read. A second test compares failures
 * that differ in one part at a time.
 */
#include "quillo/pdf/engine/PDFEngineError.h"

#include <gtest/gtest.h>

namespace quillo::pdf {
namespace {

TEST(PDFEngineErrorTest, everyCaseHasItsTexts)
{
    struct Case {
        const char* name;
        PDFEngineFailure failure;
        const char* description;
        std::optional<std::string> reason;
        std::optional<std::string> suggestion;
    };
    const std::filesystem::path f = "/docs/a.pdf";
    // pageIndexOutOfRange takes a zero-based index and the page count, while its text counts pages
    // from one: (4, 3) reads "Page 5" of "3 pages". The rows (1, 1) and (0, 0) pin the singular "1
    // page" and the plural "0 pages".
    const Case cases[] = {
        {"cannot open", {PDFEngineError::cannotOpenDocument, f}, "This PDF could not be opened.",
         "The file may be damaged, incomplete, or not actually a PDF.", "Try a different file."},
        {"locked", {PDFEngineError::documentIsLocked, f}, "This PDF is password protected.",
         "Enter the password to continue.", "Unlock the document, then retry."},
        {"no pages", {PDFEngineError::documentHasNoPages, f}, "This PDF has no pages.",
         "There is nothing in this document to work with.", std::nullopt},
        {"page out of range", PDFEngineFailure::pageIndexOutOfRange(4, 3), "That page does not exist in this document.",
         "Page 5 was requested but the document has 3 pages.", std::nullopt},
        {"one page", PDFEngineFailure::pageIndexOutOfRange(1, 1), "That page does not exist in this document.",
         "Page 2 was requested but the document has 1 page.", std::nullopt},
        {"no pages at all", PDFEngineFailure::pageIndexOutOfRange(0, 0), "That page does not exist in this document.",
         "Page 1 was requested but the document has 0 pages.", std::nullopt},
        {"write", {PDFEngineError::writeFailed, f}, "The file could not be saved.",
         "There may not be enough free space on this device.", "Free up some space and try again."},
        {"image", {PDFEngineError::unreadableImage, f}, "This image could not be read.",
         "The format may be unsupported or the file may be damaged.", "Try a different file."},
        {"no input", PDFEngineFailure::noInputProvided(), "No files were selected.", std::nullopt, std::nullopt},
        {"no selection", PDFEngineFailure::emptyPageSelection(), "No pages were selected.", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failure.description(), c.description);
        // what() is compared by its characters, because comparing two C strings with EXPECT_EQ
        // would compare their addresses.
        EXPECT_STREQ(c.failure.what(), c.description);
        EXPECT_EQ(c.failure.failureReason(), c.reason);
        // Comparing presence first also covers the rows without a suggestion, which must return
        // none rather than a blank text.
        EXPECT_EQ(c.failure.recoverySuggestion().has_value(), c.suggestion.has_value());
        if (c.suggestion) {
            EXPECT_EQ(*c.failure.recoverySuggestion(), *c.suggestion);
        }
        // The location is context, never text.
        EXPECT_EQ(c.failure.failureReason().value_or("").find("a.pdf"), std::string::npos);
    }
}

TEST(PDFEngineErrorTest, equalityComparesCaseAndContext)
{
    const PDFEngineFailure a(PDFEngineError::cannotOpenDocument, "/x.pdf");
    EXPECT_EQ(a, PDFEngineFailure(PDFEngineError::cannotOpenDocument, "/x.pdf"));
    EXPECT_FALSE(a == PDFEngineFailure(PDFEngineError::cannotOpenDocument, "/y.pdf"));
    EXPECT_FALSE(a == PDFEngineFailure(PDFEngineError::documentIsLocked, "/x.pdf"));
    EXPECT_EQ(PDFEngineFailure::pageIndexOutOfRange(2, 3), PDFEngineFailure::pageIndexOutOfRange(2, 3));
    // The page count belongs to the identity too: index 2 in both, but 3 pages against 4, must
    // differ.
    EXPECT_FALSE(PDFEngineFailure::pageIndexOutOfRange(2, 3) == PDFEngineFailure::pageIndexOutOfRange(2, 4));
}

}  // namespace
}  // namespace quillo::pdf
