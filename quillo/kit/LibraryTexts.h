#pragma once

#include "quillo/storage/DocumentIndex.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/foundation/Unicode.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillo::kit {

// The user-facing texts of the library screens that carry values.

// The page counts below are empty for a document whose pages could not be
// counted (a damaged file, or one locked with a password): such a list row
// names no count rather than "0 pages".

// A card's page count: "1 page", "12 pages".
std::string cardPageCount(std::int64_t pageCount);
// "1 page" or "%lld pages" (the Home continue list and the day-grouped rows).
std::string pagesText(std::int64_t pageCount);
// A continue row's meta line: "3 pages · 12 KB", or the size alone.
std::string continueMeta(const storage::StoredDocument& document);
// A day-grouped row's meta line: the time of day in the locale's 12- or
// 24-hour style, then "  ·  " and the pages text when there is one.
std::string timeAndPagesMeta(const storage::StoredDocument& document);

// The title of a folder screen: "Files" at the root, "Locked" for the
// vault, else the last component of the path.
std::string folderTitle(const std::string& relativePath);
// What the device-owner prompt says when a locked folder is opened.
std::string unlockReason(const storage::Folder& folder);
// What the app lock is opened with, as the screens name it: the owner's login
// password, asked through the system's password check.
std::string unlockMethodName();
// A folder tab's subtitle: what unlocks it ("Password") when locked, else
// "%lld items".
std::string folderTabSubtitle(const storage::Folder& folder);
// A folder row's count: "1 item", "4 items".
std::string folderRowCount(std::int64_t documentCount);

// The empty state of the library screen: its title and message. `remaining`
// is the number of scans the indexer still has to read.
std::string emptyStateTitle(const std::string& query);
std::string emptyStateMessage(const std::string& query, bool indexing, std::int64_t remaining);
// The line under the library's search field while scans are read:
// "Reading 3 scans — more may appear".
std::string readingProgress(std::int64_t remaining);

// A search hit in a row: the bytes of the snippet to highlight, the first
// place that holds the matched text ignoring case and diacritics (none when
// it is not there), and the page line, "Page 3" or "Page 3 · 4 pages match".
std::optional<foundation::unicode::TextRange> snippetHighlight(const storage::SearchHit& hit);
std::string pageLine(const storage::SearchHit& hit);

// The search screen's texts. `remaining` is as above.
std::string filesHeading(std::int64_t count);
std::string toolsHeading(std::int64_t count);
std::string readingNote(std::int64_t remaining);
std::string noMatchTitle(const std::string& trimmedQuery);
std::string noMatchMessage(bool indexing, std::int64_t remaining);
std::string indexingBannerTitle(bool indexing, std::int64_t done, std::int64_t total);
std::string indexingBannerDetail(bool indexing);

}  // namespace quillo::kit
