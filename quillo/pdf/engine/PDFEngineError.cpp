/*
 * Builds the engine's failure values and turns each error code into the texts a user sees. The
 * named factories and the public constructor end in one private constructor, which stores the
 * code, file, index and page count. The text methods switch on the stored code, and only the
 * out-of-range reason also reads the index and page count. texts() gathers description, reason and
 * suggestion into one value, while what() exposes the description alone.
 */
#include "quillo/pdf/engine/PDFEngineError.h"

namespace quillo::pdf {

// Index and page count become 0 here, so failures built this way compare equal whenever code and
// file match.
PDFEngineFailure::PDFEngineFailure(PDFEngineError code, std::filesystem::path file)
    : PDFEngineFailure(code, std::move(file), 0, 0)
{
}

PDFEngineFailure::PDFEngineFailure(PDFEngineError code, std::filesystem::path file, int index, int pageCount)
    : m_code(code), m_file(std::move(file)), m_index(index), m_pageCount(pageCount)
{
}

PDFEngineFailure PDFEngineFailure::pageIndexOutOfRange(int index, int pageCount)
{
    // The index is kept zero-based as passed in; failureReason() adds the 1 for display. The path
    // stays empty because no file is recorded for this case.
    return {PDFEngineError::pageIndexOutOfRange, {}, index, pageCount};
}

PDFEngineFailure PDFEngineFailure::noInputProvided() { return {PDFEngineError::noInputProvided, {}}; }
PDFEngineFailure PDFEngineFailure::emptyPageSelection() { return {PDFEngineError::emptyPageSelection, {}}; }

std::string_view description(PDFEngineError code)
{
    switch (code) {
    case PDFEngineError::cannotOpenDocument: return "This PDF could not be opened.";
    case PDFEngineError::documentIsLocked: return "This PDF is password protected.";
    case PDFEngineError::documentHasNoPages: return "This PDF has no pages.";
    case PDFEngineError::pageIndexOutOfRange: return "That page does not exist in this document.";
    case PDFEngineError::writeFailed: return "The file could not be saved.";
    case PDFEngineError::unreadableImage: return "This image could not be read.";
    case PDFEngineError::noInputProvided: return "No files were selected.";
    case PDFEngineError::emptyPageSelection: return "No pages were selected.";
    }
    return {};
}

// The pdf:: qualifier is needed because this member hides the free function of the same name.
std::string_view PDFEngineFailure::description() const { return pdf::description(m_code); }

std::optional<std::string> PDFEngineFailure::failureReason() const
{
    switch (m_code) {
    case PDFEngineError::cannotOpenDocument: return "The file may be damaged, incomplete, or not actually a PDF.";
    case PDFEngineError::documentIsLocked: return "Enter the password to continue.";
    case PDFEngineError::documentHasNoPages: return "There is nothing in this document to work with.";
    case PDFEngineError::pageIndexOutOfRange:
        // Widening before adding 1 keeps the largest int from overflowing. Index 4 with a page
        // count of 4 gives "Page 5 was requested but the document has 4 pages."
        return "Page " + std::to_string(static_cast<long long>(m_index) + 1) + " was requested but the document has "
            + std::to_string(m_pageCount) + " page" + (m_pageCount == 1 ? "" : "s") + ".";
    case PDFEngineError::writeFailed: return "There may not be enough free space on this device.";
    case PDFEngineError::unreadableImage: return "The format may be unsupported or the file may be damaged.";
    case PDFEngineError::noInputProvided:
    case PDFEngineError::emptyPageSelection: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string_view> PDFEngineFailure::recoverySuggestion() const
{
    switch (m_code) {
    case PDFEngineError::cannotOpenDocument: return "Try a different file.";
    case PDFEngineError::documentIsLocked: return "Unlock the document, then retry.";
    case PDFEngineError::writeFailed: return "Free up some space and try again.";
    case PDFEngineError::unreadableImage: return "Try a different file.";
    case PDFEngineError::documentHasNoPages:
    case PDFEngineError::pageIndexOutOfRange:
    case PDFEngineError::noInputProvided:
    case PDFEngineError::emptyPageSelection: return std::nullopt;
    }
    return std::nullopt;
}

// The pointer works as a C string because the descriptions are string literals, null-terminated
// and alive for the whole program. A description built at run time would break this.
const char* PDFEngineFailure::what() const noexcept { return description().data(); }

design::ErrorTexts PDFEngineFailure::texts() const
{
    const auto suggestion = recoverySuggestion();
    // The views are copied into owning strings, and a missing suggestion stays nullopt rather than
    // becoming an empty string.
    return {std::string(description()), failureReason(),
            suggestion ? std::optional<std::string>(std::string(*suggestion)) : std::nullopt};
}

}  // namespace quillo::pdf
