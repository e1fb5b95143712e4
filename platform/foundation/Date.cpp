/*
 * Converts between the system clock's ticks since 1970 and seconds counted from 2001, shifting by
 * the reference offset in whole ticks so that the shift itself loses nothing.
 */
#include "platform/foundation/Date.h"

#include <cmath>
#include <limits>

namespace quillo::foundation {

namespace {

using Ticks = Date::duration;
constexpr Ticks::rep kTicksPerSecond = Ticks::period::den / Ticks::period::num;
constexpr Ticks::rep kReferenceTicks = static_cast<Ticks::rep>(kReferenceDateOffset) * kTicksPerSecond;

}  // namespace

double secondsSinceReferenceDate(Date date)
{
    // Whole seconds and the fraction apart, so that the double only rounds once.
    const Ticks::rep ticks = date.time_since_epoch().count() - kReferenceTicks;
    // Division and remainder both round toward zero, so the parts share a sign: -1.25 s splits
    // into -1 and -0.25.
    const Ticks::rep whole = ticks / kTicksPerSecond;
    const Ticks::rep fraction = ticks % kTicksPerSecond;
    return static_cast<double>(whole) + static_cast<double>(fraction) / static_cast<double>(kTicksPerSecond);
}

std::optional<Date> dateFromSecondsSinceReferenceDate(double seconds)
{
    if (!std::isfinite(seconds))
        return std::nullopt;
    // Floor keeps the fraction from being negative: -0.25 becomes -1 and 0.75. The 1e9 seconds
    // taken off the limit leave room for adding the reference offset, about 9.8e8, without
    // overflow.
    const double whole = std::floor(seconds);
    // Bounded in double before any conversion: an out-of-range one is undefined.
    constexpr double limit = static_cast<double>(std::numeric_limits<Ticks::rep>::max() / kTicksPerSecond) - 1e9;
    if (!(whole > -limit && whole < limit))
        return std::nullopt;
    const auto fractionTicks = static_cast<Ticks::rep>(std::llround((seconds - whole) * static_cast<double>(kTicksPerSecond)));
    const Ticks::rep ticks = (static_cast<Ticks::rep>(whole) * kTicksPerSecond) + kReferenceTicks + fractionTicks;
    return Date(Ticks(ticks));
}

}  // namespace quillo::foundation
