#pragma once

#include <exception>
#include <optional>
#include <string>

namespace quillo::design {

// The user-facing texts an error supplies. Absent and empty are different: an
// empty reason still joins with a space.
struct ErrorTexts {
    std::optional<std::string> description;
    std::optional<std::string> failureReason;
    std::optional<std::string> recoverySuggestion;
};

// The exception that carries a localized error through tasks and services.
class LocalizedException : public std::exception {
public:
    virtual ErrorTexts texts() const = 0;
};

}  // namespace quillo::design
