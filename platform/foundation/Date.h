#pragma once

#include <chrono>
#include <optional>

namespace quillo::foundation {

// A point in time, as the concurrency clocks report it.
using Date = std::chrono::system_clock::time_point;

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC, the reference date
// that the app's own files count from.
inline constexpr double kReferenceDateOffset = 978'307'200.0;

// Seconds since 2001-01-01 00:00:00 UTC, with the clock's full precision.
double secondsSinceReferenceDate(Date date);

// The date that many seconds after 2001-01-01 00:00:00 UTC; nothing when the
// number is not finite or lies outside what a Date can hold.
std::optional<Date> dateFromSecondsSinceReferenceDate(double seconds);

}  // namespace quillo::foundation
