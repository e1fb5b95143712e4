#include "platform/foundation/Date.h"

#include <cmath>
#include <limits>

namespace quillo::foundation {

double secondsSinceReferenceDate(Date date)
{
    const std::chrono::duration<double> sinceEpoch = date.time_since_epoch();
    return sinceEpoch.count() - kReferenceDateOffset;
}

std::optional<Date> dateFromSecondsSinceReferenceDate(double seconds)
{
    if (!std::isfinite(seconds))
        return std::nullopt;
    const double sinceEpoch = seconds + kReferenceDateOffset;
    using Ticks = Date::duration;
    // Checked in double before converting: an out-of-range conversion is undefined.
    const double ticks = sinceEpoch * static_cast<double>(Ticks::period::den) / static_cast<double>(Ticks::period::num);
    constexpr double limit = static_cast<double>(std::numeric_limits<Ticks::rep>::max());
    if (!(ticks > -limit && ticks < limit))
        return std::nullopt;
    return Date(Ticks(static_cast<Ticks::rep>(std::llround(ticks))));
}

}  // namespace quillo::foundation
