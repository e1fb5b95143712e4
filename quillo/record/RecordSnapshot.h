#pragma once

#include "platform/foundation/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quillo::record {

// The whole usage record: pages kept off paper, an estimate of the minutes
// saved, documents made, every tool identifier ever reported, and the moment
// each achievement was earned (an id is present exactly when it is earned).
// A default-made record is the empty record of a new installation.
struct RecordSnapshot {
    std::int64_t pagesOffPaper = 0;
    std::int64_t minutesSaved = 0;
    std::int64_t documents = 0;
    std::set<std::string> tools;
    std::map<std::string, foundation::Date, std::less<>> earned;
    // The tool identifiers of what was done with a tool (a form filled, a
    // document translated or protected, ...), not of a tool merely opened.
    std::set<std::string> outcomes;

    std::optional<foundation::Date> earnedDate(std::string_view id) const
    {
        const auto it = earned.find(id);
        if (it == earned.end())
            return std::nullopt;
        return it->second;
    }
    bool hasEarned(std::string_view id) const { return earned.find(id) != earned.end(); }
    std::size_t stampCount() const { return earned.size(); }

    bool operator==(const RecordSnapshot&) const = default;
};

}  // namespace quillo::record
