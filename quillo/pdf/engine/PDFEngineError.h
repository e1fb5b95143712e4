#pragma once

#include "quillo/design/LocalizedException.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::pdf {

// Why an engine operation failed, in the order callers switch over them.
enum class PDFEngineError {
    cannotOpenDocument,
    documentIsLocked,
    documentHasNoPages,
    pageIndexOutOfRange,
    writeFailed,
    unreadableImage,
    noInputProvided,
    emptyPageSelection,
};

// An engine failure with its context: the file it concerns (never shown in the
// texts, but it tells callers and tests which file failed), or the page index
// and page count for `pageIndexOutOfRange`. Two failures are equal when their
// case and context are.
class PDFEngineFailure final : public design::LocalizedException {
public:
    PDFEngineFailure(PDFEngineError code, std::filesystem::path file);
    static PDFEngineFailure pageIndexOutOfRange(int index, int pageCount);
    static PDFEngineFailure noInputProvided();
    static PDFEngineFailure emptyPageSelection();

    PDFEngineError code() const { return m_code; }
    const std::filesystem::path& file() const { return m_file; }
    int index() const { return m_index; }
    int pageCount() const { return m_pageCount; }

    std::string_view description() const;
    std::optional<std::string> failureReason() const;
    std::optional<std::string_view> recoverySuggestion() const;

    const char* what() const noexcept override;
    // The description, reason and suggestion, so that an alert shows the
    // reason after the description.
    design::ErrorTexts texts() const override;

    friend bool operator==(const PDFEngineFailure& a, const PDFEngineFailure& b)
    {
        return a.m_code == b.m_code && a.m_file == b.m_file && a.m_index == b.m_index && a.m_pageCount == b.m_pageCount;
    }

private:
    PDFEngineFailure(PDFEngineError code, std::filesystem::path file, int index, int pageCount);

    PDFEngineError m_code;
    std::filesystem::path m_file;
    int m_index = 0;
    int m_pageCount = 0;
};

// The user-facing sentence of each case.
std::string_view description(PDFEngineError code);

}  // namespace quillo::pdf
