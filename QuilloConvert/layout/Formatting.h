#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

// Numbers as the layout diagnostics print them, whatever the locale.
namespace quillo::convert::layout {

// Truncated toward zero, in decimal.
inline std::string integer(double value)
{
    if (!std::isfinite(value))
        return "0";
    return std::to_string(static_cast<long long>(std::trunc(std::clamp(value, -9e18, 9e18))));
}

// As printf's "%.Nf" in the C locale.
inline std::string fixed(double value, int digits)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    return result.ec == std::errc{} ? std::string(buffer, result.ptr) : std::string("nan");
}

}  // namespace quillo::convert::layout
