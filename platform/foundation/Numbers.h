#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillo::foundation {

// A decimal integer of ASCII digits with an optional "+" or "-", within the
// signed 64-bit range; nothing for any other text (spaces, exponents, an
// empty text) or when it does not fit.
std::optional<std::int64_t> decimalInteger(std::string_view text);

}  // namespace quillo::foundation
