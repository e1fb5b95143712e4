#pragma once

#include "quillo/library/LibrarySort.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Formatters.h"

#include <optional>
#include <string>
#include <vector>

namespace quillo::library {

// One section of the library list: the documents of one calendar day, or the
// single untitled section "all".
struct DayGroup {
    std::string id;                    // "all", else the day's start in ISO 8601 (UTC)
    std::optional<std::string> title;  // none for "all"
    std::vector<storage::StoredDocument> documents;

    friend bool operator==(const DayGroup&, const DayGroup&) = default;
};

// The sections of the visible documents (already filtered and sorted): one
// per local day in the order the days are first met while the list is sorted
// by date and no query is set, else one untitled section with everything.
std::vector<DayGroup> dayGroups(const std::vector<storage::StoredDocument>& visible, const std::string& query,
                                LibrarySort sort, const foundation::DayCalendar& calendar, foundation::Date now,
                                const std::string& localeId = foundation::userLocale());

// The heading of the day that starts at `day`: "Today", "Yesterday", the
// weekday within the last week (also for a day after today), the month in
// the current year, else the month and year.
std::string dayTitle(foundation::Date day, const foundation::DayCalendar& calendar, foundation::Date now,
                     const std::string& localeId = foundation::userLocale());

}  // namespace quillo::library
