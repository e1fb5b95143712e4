#pragma once

#include <string_view>

namespace quillo::record {

// The lean of an earned stamp in whole degrees, from -4 to +4: (|h mod 9| - 4)
// with h the string hash of the achievement's id and a remainder that
// truncates toward zero. The screen's stamps and the printed sheet both ask
// here, so a stamp leans the same way on both within one run; the hash may
// change between runs, and the lean with it.
int stampTilt(std::string_view achievementId);

}  // namespace quillo::record
