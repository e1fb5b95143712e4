#include "quillo/record/StampTilt.h"

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace quillo::record {

int stampTilt(std::string_view achievementId)
{
    // The hash read as a signed number, so that the remainder can be negative
    // as the rule expects.
    const auto h = static_cast<std::int64_t>(std::hash<std::string_view>{}(achievementId));
    return static_cast<int>(std::llabs(h % 9)) - 4;
}

}  // namespace quillo::record
