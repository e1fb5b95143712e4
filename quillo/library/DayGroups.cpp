/*
 * Splits an already sorted document list into headed sections by local calendar day, or returns it
 * whole under "all" when a query is set or the sort is not by date. dayGroups() uses each
 * document's start of day as the key of its section, and dayTitle() words that day relative to
 * `now`.
 */
#include "quillo/library/DayGroups.h"

#include "platform/foundation/Localized.h"

#include <algorithm>

namespace quillo::library {

namespace {

// The identity of a section: the instant in UTC with the "Z" designator.
std::string isoIdentity(foundation::Date day)
{
    // Fixed locale and zone keep the id free of user settings. In a zone two hours ahead of UTC,
    // the day of 5 March gets an id of 4 March, "T22:00:00Z".
    static const auto formatter =
        foundation::DateFormatter::withPattern("yyyy-MM-dd'T'HH:mm:ss'Z'", "en_US_POSIX", "UTC");
    return formatter.format(day);
}

}  // namespace

std::vector<DayGroup> dayGroups(const std::vector<storage::StoredDocument>& visible, const std::string& query,
                                LibrarySort sort, const foundation::DayCalendar& calendar, foundation::Date now,
                                const std::string& localeId)
{
    if (!query.empty() || !sortsByDate(sort))
        return {DayGroup{"all", std::nullopt, visible}};

    std::vector<foundation::Date> days;
    std::vector<DayGroup> groups;
    for (const auto& document : visible) {
        const foundation::Date day = calendar.startOfDay(document.modified);
        // days[i] is the key of groups[i], so both vectors must grow together; a day met again
        // joins its first section.
        const auto found = std::find(days.begin(), days.end(), day);
        if (found != days.end()) {
            groups[static_cast<std::size_t>(found - days.begin())].documents.push_back(document);
            continue;
        }
        days.push_back(day);
        groups.push_back(DayGroup{isoIdentity(day), dayTitle(day, calendar, now, localeId), {document}});
    }
    return groups;
}

std::string dayTitle(foundation::Date day, const foundation::DayCalendar& calendar, foundation::Date now,
                     const std::string& localeId)
{
    const int days = calendar.daysBetween(day, now);
    if (days == 0)
        return foundation::localized("library.day.today", "Today");
    if (days == 1)
        return foundation::localized("library.day.yesterday", "Yesterday");
    // Days 12 and 20 back in one month share a title, so only the id tells their sections apart.
    const char* skeleton = days < 7 ? "EEEE" : (calendar.year(day) == calendar.year(now) ? "MMMM" : "MMMMy");
    return foundation::DateFormatter::withTemplate(skeleton, localeId, calendar.timeZone()).format(day);
}

}  // namespace quillo::library
