/*
 * Supplies the behaviour of the library's document and folder records: where they lie, what a list
 * shows for them, how they sort and how they hash. Paths are worked out from the stored relative
 * path alone, and only the url() functions go through the shared FileStore. File name order splits
 * names into digit and text runs and compares them run by run, in passes that grow stricter until
 * one finds a difference. The date formatter is the only state kept between calls, one per thread.
 */
#include "quillo/storage/StoredDocument.h"

#include "quillo/storage/FileStore.h"

#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace quillo::storage {

namespace unicode = foundation::unicode;

namespace {

constexpr std::string_view kVault = "Locked";
constexpr std::string_view kSeparator = "  \u00B7  ";

// The one formatter of the subtitle dates, per thread and kept while the
// user's locale stays the same: making one loads locale data.
const foundation::DateFormatter& subtitleFormatter()
{
    // Being per thread, the pair needs no lock. The returned reference refers to this thread's
    // formatter, which a later call replaces in place if the locale has changed, so callers use it
    // at once and don't keep it.
    thread_local std::string localeId;
    thread_local std::optional<foundation::DateFormatter> formatter;
    std::string current = foundation::userLocale();
    if (!formatter || current != localeId) {
        formatter = foundation::DateFormatter::withPattern("dd/MM/yyyy HH:mm", current);
        localeId = std::move(current);
    }
    return *formatter;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Splits at the borders between runs of ASCII digits and everything else.
std::vector<std::string_view> runs(std::string_view text)
{
    // "Scan 2.pdf" gives "Scan ", "2" and ".pdf". No part is ever empty, which lets
    // compareInFileOrder() call front() on each; empty text gives no parts at all.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Starts at 1 because each step looks back one character. The end is tested first, so text[i]
    // is not read past the last character, and it closes the final run.
    for (std::size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || isDigit(text[i]) != isDigit(text[i - 1])) {
            parts.push_back(text.substr(start, i - start));
            start = i;
        }
    }
    return parts;
}

// Compares digit runs of any length without converting them, so long numbers cannot overflow. Once
// leading zeros are gone, the longer run is the larger number and equal lengths compare digit by
// digit: "10" beats "2" by length. "007" and "7" come out equal, as do "0" and "000", which both
// become empty.
int compareNumbers(std::string_view a, std::string_view b)
{
    const auto significant = [](std::string_view digits) {
        const auto first = digits.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : digits.substr(first);
    };
    const auto x = significant(a);
    const auto y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

int compareInFileOrder(std::string_view a, std::string_view b, unicode::TextOptions options)
{
    const auto left = runs(a);
    const auto right = runs(b);
    for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
        // Values are compared only when both runs are digits; a digit run against text goes
        // through the text comparison.
        const bool numbers = isDigit(left[i].front()) && isDigit(right[i].front());
        const int order = numbers ? compareNumbers(left[i], right[i]) : unicode::compare(left[i], right[i], options);
        if (order != 0)
            return order;
    }
    // Every shared run was equal, so the name with fewer runs comes first: "Scan" before "Scan 2".
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return 0;
}

// Mixes one field into the seed. The old seed is shifted into the result, so the order of the
// calls matters as well as the values.
template <class T>
void combine(std::size_t& seed, const T& value)
{
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

std::filesystem::path StoredDocument::url() const { return FileStore::shared().documentsURL() / relativePath; }

std::string StoredDocument::folderPath() const
{
    const auto slash = relativePath.rfind('/');
    return slash == std::string::npos ? std::string() : relativePath.substr(0, slash);
}

// The character after the prefix must be "/", so "Locked/a.pdf" is inside while "Locked 2/a.pdf",
// with a space at index 6, is not. The comparison is case-sensitive.
bool StoredDocument::isInVault() const
{
    const std::string_view path = relativePath;
    return path == kVault || (path.size() > kVault.size() && path.starts_with(kVault) && path[kVault.size()] == '/');
}

std::string StoredDocument::subtitle() const
{
    std::string text = subtitleFormatter().format(modified);
    text += kSeparator;
    if (pageCount > 0) {  // no count for a file whose pages could not be counted
        text += std::to_string(pageCount);
        text += pageCount == 1 ? " page" : " pages";
        text += kSeparator;
    }
    text += foundation::formatByteCount(byteCount);
    return text;
}

std::filesystem::path Folder::url() const { return FileStore::shared().documentsURL() / relativePath; }

bool Folder::isVault() const { return relativePath == kVault; }

std::string Folder::displayName() const
{
    return isVault() ? foundation::localized("library.vault.name", "Locked") : name;
}

void sortNewestFirst(std::vector<StoredDocument>& documents)
{
    // The comparison must stay strict: with >=, equal dates would each precede the other, which
    // the sort does not allow.
    std::stable_sort(documents.begin(), documents.end(),
                     [](const StoredDocument& a, const StoredDocument& b) { return a.modified > b.modified; });
}

bool precedesInFileOrder(const std::string& a, const std::string& b)
{
    using unicode::TextOptions;
    // The first pass ignores case, accents and character width, the second only case, the third
    // nothing. "scan" and "Scan" tie twice and are decided by the third.
    for (const auto options : {TextOptions::caseInsensitive | TextOptions::diacriticInsensitive
                                   | TextOptions::widthInsensitive,
                               TextOptions::caseInsensitive, TextOptions::none}) {
        if (const int order = compareInFileOrder(a, b, options); order != 0)
            return order < 0;
    }
    // Names such as "Scan 2" and "Scan 02" tie in every pass because their numbers are equal; the
    // bytes decide, so only identical strings are equivalent.
    return a < b;
}

}  // namespace quillo::storage

std::size_t std::hash<quillo::storage::StoredDocument>::operator()(
    const quillo::storage::StoredDocument& document) const noexcept
{
    // Uses the same fields as the defaulted equality, so equal records hash alike. A field left
    // out of the comparison would have to be left out here too.
    std::size_t seed = 0;
    quillo::storage::combine(seed, document.relativePath);
    quillo::storage::combine(seed, document.name);
    quillo::storage::combine(seed, document.pageCount);
    quillo::storage::combine(seed, document.byteCount);
    quillo::storage::combine(seed, document.modified.time_since_epoch().count());
    return seed;
}

std::size_t std::hash<quillo::storage::Folder>::operator()(const quillo::storage::Folder& folder) const noexcept
{
    std::size_t seed = 0;
    quillo::storage::combine(seed, folder.relativePath);
    quillo::storage::combine(seed, folder.name);
    quillo::storage::combine(seed, folder.isLocked);
    quillo::storage::combine(seed, folder.documentCount);
    return seed;
}
