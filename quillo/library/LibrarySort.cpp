/*
 * Maps each sort order to a raw string and to its localized labels, and sorts document lists in
 * place by it. The raw string is the form that can be turned back into an order; the titles are
 * for display only and change with the language. A new order needs a case in each switch and an
 * entry in kAllLibrarySorts, or the lookup by raw string will not find it.
 */
#include "quillo/library/LibrarySort.h"

#include "platform/foundation/Localized.h"

#include <algorithm>

namespace quillo::library {

std::string_view rawValue(LibrarySort sort)
{
    switch (sort) {
    case LibrarySort::newest: return "newest";
    case LibrarySort::oldest: return "oldest";
    case LibrarySort::name: return "name";
    case LibrarySort::size: return "size";
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when a new order is not handled.
    return "newest";
}

std::optional<LibrarySort> librarySortFromRawValue(std::string_view raw)
{
    // Searching through rawValue keeps one table for both directions: "size" gives
    // LibrarySort::size, while "Size" gives nullopt and leaves the fallback to the caller.
    for (LibrarySort sort : kAllLibrarySorts) {
        if (rawValue(sort) == raw)
            return sort;
    }
    return std::nullopt;
}

std::string title(LibrarySort sort)
{
    switch (sort) {
    case LibrarySort::newest: return foundation::localized("library.sort.newest", "Newest first");
    case LibrarySort::oldest: return foundation::localized("library.sort.oldest", "Oldest first");
    case LibrarySort::name: return foundation::localized("library.sort.name", "Name");
    case LibrarySort::size: return foundation::localized("library.sort.size", "Largest first");
    }
    return {};
}

std::string shortTitle(LibrarySort sort)
{
    switch (sort) {
    case LibrarySort::newest:
    case LibrarySort::oldest: return foundation::localized("library.sort.short.date", "By date");
    case LibrarySort::name: return foundation::localized("library.sort.short.name", "By name");
    case LibrarySort::size: return foundation::localized("library.sort.short.size", "By size");
    }
    return {};
}

bool sortsByDate(LibrarySort sort) { return sort == LibrarySort::newest || sort == LibrarySort::oldest; }

void sortDocuments(std::vector<storage::StoredDocument>& documents, LibrarySort sort)
{
    using storage::StoredDocument;
    switch (sort) {
    case LibrarySort::newest:
        // The comparison has to stay strict. With >= two documents of the same date would each
        // precede the other, which std::stable_sort does not allow.
        std::stable_sort(documents.begin(), documents.end(),
                         [](const StoredDocument& a, const StoredDocument& b) { return a.modified > b.modified; });
        break;
    case LibrarySort::oldest:
        std::stable_sort(documents.begin(), documents.end(),
                         [](const StoredDocument& a, const StoredDocument& b) { return a.modified < b.modified; });
        break;
    case LibrarySort::name:
        std::stable_sort(documents.begin(), documents.end(), [](const StoredDocument& a, const StoredDocument& b) {
            return storage::precedesInFileOrder(a.name, b.name);
        });
        break;
    case LibrarySort::size:
        std::stable_sort(documents.begin(), documents.end(),
                         [](const StoredDocument& a, const StoredDocument& b) { return a.byteCount > b.byteCount; });
        break;
    }
}

}  // namespace quillo::library
