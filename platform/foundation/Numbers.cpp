/*
 * Parses decimal text strictly by splitting off one sign, reading the digits as an unsigned
 * magnitude and then fitting that to the signed range.
 */
#include "platform/foundation/Numbers.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace quillo::foundation {

std::optional<std::int64_t> decimalInteger(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Refuses a lone sign, which leaves nothing here, and a second one: "+-5" has "-5" left, and
    // "-" is no digit.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    const auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > max + 1)
            return std::nullopt;
        // A magnitude of 9223372036854775808 has no positive int64 form to negate, so the minimum
        // is returned directly.
        return magnitude == max + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > max)
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace quillo::foundation
