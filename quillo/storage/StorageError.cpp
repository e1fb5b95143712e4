/*
 * Turns the codes of refused library operations into localised sentences for alerts and into the
 * text of an exception. The two lookup functions each choose by code, and StorageFailure draws on
 * both: its what() text is composed once in the constructor, while texts() looks its sentences up
 * again at each call.
 */
#include "quillo/storage/StorageError.h"

#include "platform/foundation/Localized.h"

namespace quillo::storage {

std::string description(StorageError error)
{
    using foundation::localized;
    switch (error) {
    case StorageError::writeFailed:
        return localized("storage.error.writeFailed", "The file could not be saved.");
    case StorageError::outsideLibrary:
        return localized("storage.error.outsideLibrary", "This item is not in the library.");
    case StorageError::libraryNotDeletable:
        return localized("storage.error.libraryNotDeletable", "The library itself cannot be deleted.");
    case StorageError::notADocument:
        return localized("storage.error.notADocument", "This item is not a document.");
    case StorageError::unreadableDocument:
        return localized("storage.error.unreadableDocument", "The document could not be saved.");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new code lacks its text here; failureReason() needs the same new case.
    return {};
}

std::string failureReason(StorageError error)
{
    using foundation::localized;
    switch (error) {
    case StorageError::writeFailed:
        return localized("storage.error.writeFailed.reason", "It would have been placed outside the documents folder.");
    case StorageError::outsideLibrary:
        return localized("storage.error.outsideLibrary.reason",
                         "Its location leads outside the documents folder or through a link.");
    case StorageError::libraryNotDeletable:
        return localized("storage.error.libraryNotDeletable.reason", "Choose a folder inside the library.");
    case StorageError::notADocument:
        return localized("storage.error.notADocument.reason", "Only PDF documents can be moved, renamed or deleted this way.");
    case StorageError::unreadableDocument:
        return localized("storage.error.unreadableDocument.reason",
                         "The file does not open as a PDF, so the library was left as it was.");
    }
    return {};
}

namespace {

// An outsideLibrary failure for "Work/a.pdf" reads "This item is not in the library.
// (Work/a.pdf)". An empty path adds no brackets.
std::string whatText(StorageError code, const std::filesystem::path& file)
{
    std::string text = description(code);
    if (!file.empty())
        text += " (" + file.string() + ")";
    return text;
}

}  // namespace

// Members are initialised in the order the class declares them, so m_code and m_file are set
// before m_what reads them. The text is built from m_file because the parameter has been moved
// from by then.
StorageFailure::StorageFailure(StorageError code, std::filesystem::path file)
    : m_code(code), m_file(std::move(file)), m_what(whatText(m_code, m_file))
{
}

design::ErrorTexts StorageFailure::texts() const { return {description(), failureReason(), std::nullopt}; }

}  // namespace quillo::storage
