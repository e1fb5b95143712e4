#pragma once

#include "quillo/design/LocalizedException.h"

#include <filesystem>
#include <string>

namespace quillo::storage {

// What the library layer itself refuses; the file manager's own failures pass
// through as foundation::files::FileError, unchanged.
enum class StorageError {
    writeFailed,           // a placed file did not end up inside the documents folder
    outsideLibrary,        // a relative path that is absolute, has "." or "..", or passes a link
    libraryNotDeletable,   // deleting the folder path "" would delete the whole library
    notADocument,          // a document's relative path that does not name a "pdf" item
    unreadableDocument,    // a file about to enter the library does not open as a PDF
};

// "The file could not be saved." and the like.
std::string description(StorageError error);
// The sentence that follows the description in an alert.
std::string failureReason(StorageError error);

// A StorageError with the item it was about. Its texts are the description
// and the failure reason, so an alert shows why; what() adds the item.
class StorageFailure final : public design::LocalizedException {
public:
    StorageFailure(StorageError code, std::filesystem::path file);

    StorageError code() const { return m_code; }
    const std::filesystem::path& file() const { return m_file; }

    std::string description() const { return storage::description(m_code); }
    std::string failureReason() const { return storage::failureReason(m_code); }

    const char* what() const noexcept override { return m_what.c_str(); }
    design::ErrorTexts texts() const override;

private:
    StorageError m_code;
    std::filesystem::path m_file;
    std::string m_what;
};

}  // namespace quillo::storage
