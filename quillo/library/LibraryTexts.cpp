/*
 * Builds the strings the library shows for documents, folders and empty lists, from plain values
 * and without keeping state beyond one cached formatter. Page counts go through a helper that
 * returns an empty string for an unknown count, and the functions that join parts test for that so
 * no separator is left dangling.
 */
#include "quillo/library/LibraryTexts.h"

#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"


namespace quillo::library {

namespace {

// One formatter for the whole app, made on first use: making one loads locale data.
const foundation::DateFormatter& timeFormatter()
{
    static const foundation::DateFormatter formatter = foundation::DateFormatter::withTemplate("jmm");
    return formatter;
}

std::string lastComponent(const std::string& relativePath)
{
    // "Work/2023" gives "2023", and a path without a slash is returned whole.
    const auto slash = relativePath.rfind('/');
    return slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
}

}  // namespace

std::string cardPageCount(std::int64_t pageCount)
{
    // Zero or less yields no text at all, rather than "0 pages".
    if (pageCount <= 0)
        return {};
    // The second argument fills %@ with the plural ending: 1 gives "1 page", 3 gives "3 pages".
    return foundation::localizedFormat("%lld page%@", "%lld page%@", pageCount, pageCount == 1 ? "" : "s");
}

std::string pagesText(std::int64_t pageCount)
{
    if (pageCount <= 0)
        return {};
    if (pageCount == 1)
        return foundation::localized("home.continue.onePage", "1 page");
    return foundation::localizedFormat("home.continue.pages", "%lld pages", pageCount);
}

std::string continueMeta(const storage::StoredDocument& document)
{
    const std::string size = foundation::formatByteCount(document.byteCount);
    const std::string pages = pagesText(document.pageCount);
    // With two pages the text is the page count, a middle dot and the size; with no page count it
    // is the size alone.
    return pages.empty() ? size : pages + " \u00B7 " + size;
}

std::string timeAndPagesMeta(const storage::StoredDocument& document)
{
    const std::string time = timeFormatter().format(document.modified);
    const std::string pages = pagesText(document.pageCount);
    return pages.empty() ? time : time + "  \u00B7  " + pages;
}

std::string folderTitle(const std::string& relativePath)
{
    if (relativePath.empty())
        return foundation::localized("library.title", "Files");
    // The whole path is compared, so only a folder directly at the root matches. "Work/Locked"
    // falls through to its last component, which is not localized.
    if (relativePath == "Locked")
        return foundation::localized("library.vault.name", "Locked");
    return lastComponent(relativePath);
}

std::string unlockReason(const storage::Folder& folder)
{
    return foundation::localizedFormat("library.vault.unlockReason", "Unlock %@", folder.displayName());
}

std::string unlockMethodName() { return foundation::localized("library.vault.method", "Password"); }

std::string folderTabSubtitle(const storage::Folder& folder)
{
    // A locked folder shows how it is opened in place of its document count.
    if (folder.isLocked)
        return unlockMethodName();
    return foundation::localizedFormat("library.folder.items", "%lld items", folder.documentCount);
}

std::string folderRowCount(std::int64_t documentCount)
{
    // Unlike the page texts, zero is spelled out here: "0 items".
    return foundation::localizedFormat("%lld item%@", "%lld item%@", documentCount, documentCount == 1 ? "" : "s");
}

std::string emptyStateTitle(const std::string& query)
{
    if (query.empty())
        return foundation::localized("Nothing here yet", "Nothing here yet");
    return foundation::localizedFormat("Nothing says “%@”", "Nothing says “%@”", query);
}

std::string emptyStateMessage(const std::string& query, bool indexing, std::int64_t remaining)
{
    if (query.empty())
        return foundation::localized("Scan something, or import a file from Home.",
                                     "Scan something, or import a file from Home.");
    // The ending carries the verb too: 1 gives "1 scan is still being read.", 4 gives "4 scans are
    // still being read." This is reached only with a query, since the empty query has returned
    // above.
    if (indexing)
        return foundation::localizedFormat("%lld scan%@ still being read.", "%lld scan%@ still being read.",
                                           remaining, remaining == 1 ? " is" : "s are");
    return foundation::localized("Names and page text were both searched. Try fewer words.",
                                 "Names and page text were both searched. Try fewer words.");
}

}  // namespace quillo::library
