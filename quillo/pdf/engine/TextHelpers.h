#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillo::pdf {

// The text itself, untrimmed, when anything besides white space and line
// breaks is in it; otherwise absent. The trimmed form is only tested.
std::optional<std::string> nilIfBlank(std::string_view text);

}  // namespace quillo::pdf
