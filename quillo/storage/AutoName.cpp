/*
 * Builds file names from a document kind and a date. The kind picks a word from a table, the word
 * is localised and then cleaned for use in a file name, and the date is added in a fixed pattern.
 * A kind outside the table falls back to `scan`, so a name always comes out.
 */
#include "quillo/storage/AutoName.h"

#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <string_view>

namespace quillo::storage {

namespace unicode = foundation::unicode;

namespace {

struct KindWord {
    std::string_view key;
    std::string_view english;
};

// title() uses the kind's number as the index, so the order must follow AutoNameKind and a new
// kind needs its row here.
constexpr KindWord kWords[] = {
    {"autoName.kind.scan", "Scan"},
    {"autoName.kind.idCard", "ID"},
    {"autoName.kind.passport", "Passport"},
    {"autoName.kind.idPhoto", "Photo"},
    {"autoName.kind.book", "Book"},
    {"autoName.kind.whiteboard", "Whiteboard"},
    {"autoName.kind.slides", "Slides"},
    {"autoName.kind.document", "Doc"},
    {"autoName.kind.merged", "Merged"},
    {"autoName.kind.imported", "Import"},
    {"autoName.kind.translated", "Translated"},
};

bool isRemovedInAutoNames(char c)
{
    constexpr std::string_view removed = "/\\:*?\"<>|%#";
    return removed.find(c) != std::string_view::npos;
}

// The word as a part of a file name: no separators or characters that URLs
// and shells treat specially, no blanks.
std::string cleanedWord(std::string_view word)
{
    std::string kept;
    std::copy_if(word.begin(), word.end(), std::back_inserter(kept), [](char c) { return !isRemovedInAutoNames(c); });
    // Trimming comes before spaces turn into underscores: " My scan " gives "My_scan", not
    // "_My_scan_".
    std::string cleaned = unicode::trimmingWhitespaceAndNewlines(unicode::removingControlAndFormat(kept));
    std::replace(cleaned.begin(), cleaned.end(), ' ', '_');
    // A translation made up only of removed characters would otherwise leave a gap between two
    // underscores.
    return cleaned.empty() ? "Scan" : cleaned;
}

const foundation::DateFormatter& autoNameFormatter()
{
    // Built on first use and then shared by later calls.
    static const foundation::DateFormatter formatter
        = foundation::DateFormatter::withPattern("yyyyMMdd_HHmm", "en_US_POSIX@calendar=gregorian");
    return formatter;
}

}  // namespace

AutoNameKind autoNameKindFromRaw(std::uint8_t raw)
{
    return raw <= static_cast<std::uint8_t>(AutoNameKind::translated) ? static_cast<AutoNameKind>(raw)
                                                                       : AutoNameKind::scan;
}

std::string title(AutoNameKind kind)
{
    // Passing the kind through its raw value again keeps an out-of-range enum from reading past
    // the table.
    const auto& word = kWords[static_cast<std::size_t>(autoNameKindFromRaw(static_cast<std::uint8_t>(kind)))];
    return foundation::localized(word.key, word.english);
}

std::string autoName(AutoNameKind kind, foundation::Date date)
{
    return "Quillo_" + cleanedWord(title(kind)) + "_" + autoNameFormatter().format(date);
}

}  // namespace quillo::storage
