#pragma once

#include "QuilloWidgetsExtension/WidgetFamily.h"
#include "quillo/storage/WidgetSnapshot.h"

#include <string>
#include <vector>

namespace quillo::widgets {

// What the recent-documents and document-count widgets show of a snapshot,
// family by family. Texts are looked up by key, the key being the English.
struct RecentRow {
    std::string id;
    std::string name;   // shown as written
    std::string pages;  // "1 page", "3 pages"
    std::string link;   // opens this document

    friend bool operator==(const RecentRow&, const RecentRow&) = default;
};

struct WidgetContent {
    // 5 rows in the large family, 3 in any other.
    static std::size_t rowLimit(WidgetFamily family);
    // The first rowLimit recents, in the snapshot's order.
    static std::vector<RecentRow> recentRows(const storage::WidgetSnapshot& snapshot, WidgetFamily family);

    static std::string pageCountText(std::int64_t pages);       // "%lld page%@"
    static std::string documentCountText(std::int64_t count);   // "%lld document%@"
    static std::string inlineCountText(std::int64_t count);     // "%lld PDFs", one form for every count
    // The first recent's name, shown under the count; empty without recents.
    static std::string latestName(const storage::WidgetSnapshot& snapshot);
};

}  // namespace quillo::widgets
