/*
 * Builds the texts that library, home and search screens show for documents, folders and search
 * hits. The public functions keep no state and return a fresh string, apart from
 * snippetHighlight(), which returns a byte range; the time formatter is the one object kept
 * between calls. Lookups hand over a key and an English text, and counts choose their form by the
 * English rule, exactly 1 against the rest. Both meta lines go through pagesText(), so an unknown
 * page count drops out of them together with its separator.
 */
#include "quillo/kit/LibraryTexts.h"

#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"


namespace quillo::kit {

namespace {

// One formatter for the whole app, made on first use: making one loads locale data.
const foundation::DateFormatter& timeFormatter()
{
    // A local static is initialised once even when two threads arrive together. The j in the
    // template stands for the hour in the locale's preferred cycle, so no 12- or 24-hour pattern
    // is fixed here.
    static const foundation::DateFormatter formatter = foundation::DateFormatter::withTemplate("jmm");
    return formatter;
}

std::string lastComponent(const std::string& relativePath)
{
    // In "Work/Taxes" the last slash is at 4, so the text from 5 on, "Taxes", is returned. Without
    // a slash the whole path is the name, and a path that ends in a slash gives an empty string.
    const auto slash = relativePath.rfind('/');
    return slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
}

}  // namespace

std::string cardPageCount(std::int64_t pageCount)
{
    if (pageCount <= 0)
        return {};
    // The plural ending is an argument of its own: 1 passes an empty suffix for "1 page", 12
    // passes "s" for "12 pages".
    return foundation::localizedFormat("%lld page%@", "%lld page%@", pageCount, pageCount == 1 ? "" : "s");
}

std::string pagesText(std::int64_t pageCount)
{
    if (pageCount <= 0)
        return {};
    // The singular has its own key here, so a translation can word it freely instead of fitting a
    // suffix.
    if (pageCount == 1)
        return foundation::localized("home.continue.onePage", "1 page");
    return foundation::localizedFormat("home.continue.pages", "%lld pages", pageCount);
}

std::string continueMeta(const storage::StoredDocument& document)
{
    const std::string size = foundation::formatByteCount(document.byteCount);
    const std::string pages = pagesText(document.pageCount);
    return pages.empty() ? size : pages + " \u00B7 " + size;
}

std::string timeAndPagesMeta(const storage::StoredDocument& document)
{
    const std::string time = timeFormatter().format(document.modified);
    const std::string pages = pagesText(document.pageCount);
    // The time leads and is always there, the reverse of continueMeta(), where the pages come
    // first. The dot has two spaces on each side here and one there.
    return pages.empty() ? time : time + "  \u00B7  " + pages;
}

std::string folderTitle(const std::string& relativePath)
{
    if (relativePath.empty())
        return foundation::localized("library.title", "Files");
    // Only this exact path at the root counts as the vault. A nested "Work/Locked" goes on to
    // lastComponent() and shows its own name untranslated.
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
    // The lock is tested before the count, so the subtitle of a locked folder does not tell how
    // many documents it holds.
    if (folder.isLocked)
        return unlockMethodName();
    return folderRowCount(folder.documentCount);  // "1 item", never "1 items"
}

// Zero is a real count for a folder and shows as "0 items", unlike the page counts, where zero or
// less gives no text.
std::string folderRowCount(std::int64_t documentCount)
{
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
    // The empty query is tested first: with nothing typed, the hint to scan or import shows even
    // while scans are being read.
    if (query.empty())
        return foundation::localized("Scan something, or import a file from Home.",
                                     "Scan something, or import a file from Home.");
    // The suffix carries the verb as well: 1 gives "1 scan is still being read.", 3 gives "3 scans
    // are still being read."
    if (indexing)
        return foundation::localizedFormat("%lld scan%@ still being read.", "%lld scan%@ still being read.",
                                           remaining, remaining == 1 ? " is" : "s are");
    return foundation::localized("Names and page text were both searched. Try fewer words.",
                                 "Names and page text were both searched. Try fewer words.");
}

std::string readingProgress(std::int64_t remaining)
{
    return foundation::localizedFormat("Reading %lld scan%@ — more may appear", "Reading %lld scan%@ — more may appear",
                                       remaining, remaining == 1 ? "" : "s");
}

std::optional<foundation::unicode::TextRange> snippetHighlight(const storage::SearchHit& hit)
{
    using foundation::unicode::TextOptions;
    // Because case and accents are ignored, "resume" is found in "Résumé". The range counts bytes
    // of the snippet, so its length can differ from that of hit.matched.
    return foundation::unicode::find(hit.snippet, hit.matched,
                                     TextOptions::caseInsensitive | TextOptions::diacriticInsensitive);
}

std::string pageLine(const storage::SearchHit& hit)
{
    // pageIndex counts from 0: index 2 with 4 page hits reads "Page 3 · 4 pages match", and with
    // fewer than 2 hits just "Page 3".
    const std::int64_t page = hit.pageIndex + 1;
    if (hit.pageHits < 2)
        return foundation::localizedFormat("Page %lld", "Page %lld", page);
    return foundation::localizedFormat("Page %lld · %lld pages match", "Page %lld · %lld pages match", page,
                                       hit.pageHits);
}

std::string filesHeading(std::int64_t count)
{
    return foundation::localizedFormat("search.filesCount", "Files · %lld", count);
}

std::string toolsHeading(std::int64_t count)
{
    return foundation::localizedFormat("search.toolsCount", "Tools · %lld", count);
}

std::string readingNote(std::int64_t remaining)
{
    return foundation::localizedFormat("Still reading %lld scan%@ — more may appear",
                                       "Still reading %lld scan%@ — more may appear", remaining,
                                       remaining == 1 ? "" : "s");
}

std::string noMatchTitle(const std::string& trimmedQuery)
{
    return foundation::localizedFormat("Nothing for “%@”", "Nothing for “%@”", trimmedQuery);
}

std::string noMatchMessage(bool indexing, std::int64_t remaining)
{
    // While scans are still being read a miss is not final, so the text says that results may fill
    // in; only afterwards does it suggest other words.
    if (indexing)
        return foundation::localizedFormat(
            "%lld scan%@ still being read. If the words are on one of them, this will fill in.",
            "%lld scan%@ still being read. If the words are on one of them, this will fill in.", remaining,
            remaining == 1 ? " is" : "s are");
    return foundation::localized(
        "Try a word from inside the page, a document name, or a tool like compress, sign or watermark.",
        "Try a word from inside the page, a document name, or a tool like compress, sign or watermark.");
}

// done and total are used only while indexing; otherwise the title is fixed and their values do
// not matter.
std::string indexingBannerTitle(bool indexing, std::int64_t done, std::int64_t total)
{
    if (indexing)
        return foundation::localizedFormat("Reading your scans — %lld of %lld", "Reading your scans — %lld of %lld",
                                           done, total);
    return foundation::localized("This looks inside your documents", "This looks inside your documents");
}

std::string indexingBannerDetail(bool indexing)
{
    if (indexing)
        return foundation::localized("Text is recognised on this phone, once per document. Nothing is uploaded.",
                                     "Text is recognised on this phone, once per document. Nothing is uploaded.");
    return foundation::localized("Type a word from the page, not just the file name. Scans are read too.",
                                 "Type a word from the page, not just the file name. Scans are read too.");
}

}  // namespace quillo::kit
