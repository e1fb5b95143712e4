/*
 * Turns a snapshot into the texts and links that the recents and count widgets show. recentRows()
 * takes the leading recents up to rowLimit() and fills each row through pageCountText() and
 * WidgetLinks::document(). Nothing is kept between calls.
 */
#include "QuilloWidgetsExtension/WidgetContent.h"

#include "QuilloWidgetsExtension/WidgetLinks.h"

#include "platform/foundation/Localized.h"

namespace quillo::widgets {

namespace {

// Only 1 goes without the "s"; 0 takes it, as in "0 documents".
std::string_view pluralSuffix(std::int64_t count) { return count == 1 ? "" : "s"; }

}  // namespace

std::size_t WidgetContent::rowLimit(WidgetFamily family) { return family == WidgetFamily::systemLarge ? 5 : 3; }

std::vector<RecentRow> WidgetContent::recentRows(const storage::WidgetSnapshot& snapshot, WidgetFamily family)
{
    std::vector<RecentRow> rows;
    // Seven recents give 5 rows in the large family and 3 elsewhere; two recents give 2 rows in
    // either.
    const std::size_t count = std::min(snapshot.recents.size(), rowLimit(family));
    for (std::size_t i = 0; i < count; ++i) {
        const auto& item = snapshot.recents[i];
        rows.push_back({item.id, item.name, pageCountText(item.pageCount), WidgetLinks::document(item.id)});
    }
    return rows;
}

std::string WidgetContent::pageCountText(std::int64_t pages)
{
    return foundation::localizedFormat("%lld page%@", "%lld page%@", pages, pluralSuffix(pages));
}

std::string WidgetContent::documentCountText(std::int64_t count)
{
    return foundation::localizedFormat("%lld document%@", "%lld document%@", count, pluralSuffix(count));
}

std::string WidgetContent::inlineCountText(std::int64_t count)
{
    return foundation::localizedFormat("%lld PDFs", "%lld PDFs", count);
}

std::string WidgetContent::latestName(const storage::WidgetSnapshot& snapshot)
{
    // front() on an empty list is undefined, hence the test first.
    return snapshot.recents.empty() ? std::string() : snapshot.recents.front().name;
}

}  // namespace quillo::widgets
