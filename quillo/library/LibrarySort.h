#pragma once

#include "quillo/storage/StoredDocument.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::library {

// The order of the documents in the library list, its header and its day
// sections, in the order the sort menu offers them.
enum class LibrarySort { newest, oldest, name, size };
inline constexpr std::array<LibrarySort, 4> kAllLibrarySorts{LibrarySort::newest, LibrarySort::oldest,
                                                             LibrarySort::name, LibrarySort::size};

std::string_view rawValue(LibrarySort sort);
std::optional<LibrarySort> librarySortFromRawValue(std::string_view raw);
// The sort menu's option: "Newest first", "Oldest first", "Name", "Largest first".
std::string title(LibrarySort sort);
// The header's label: "By date" for both date orders, "By name", "By size".
std::string shortTitle(LibrarySort sort);
// Whether the list is split into day sections under this order.
bool sortsByDate(LibrarySort sort);

// Sorts stably, so documents that compare equal keep the order they came in.
void sortDocuments(std::vector<storage::StoredDocument>& documents, LibrarySort sort);

}  // namespace quillo::library
