#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillo::design {

// The few user-defaults calls this area makes ("appearance", "onboarding.page"),
// so that it depends on the defaults store only through this seam.
class DefaultsAccess {
public:
    virtual ~DefaultsAccess() = default;
    virtual std::optional<std::string> string(std::string_view key) const = 0;
    virtual std::optional<long long> integer(std::string_view key) const = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
};

}  // namespace quillo::design
