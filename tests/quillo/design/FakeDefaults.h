/*
 * Keeps defaults in two in-memory maps, which a test can fill beforehand and inspect afterwards.
 * Each getter searches just its own map, so a key stored as an integer reads as absent when asked
 * for as a string.
 */
#pragma once

#include "quillo/design/DefaultsAccess.h"

#include <map>
#include <string>

namespace quillo::design::test {

// Defaults held in a map, for the tests of what this area reads and writes.
class FakeDefaults final : public DefaultsAccess {
public:
    // The transparent std::less<> lets find() take a string_view key without building a string.
    std::map<std::string, std::string, std::less<>> strings;
    std::map<std::string, long long, std::less<>> integers;

    std::optional<std::string> string(std::string_view key) const override
    {
        auto it = strings.find(key);
        return it == strings.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::optional<long long> integer(std::string_view key) const override
    {
        auto it = integers.find(key);
        return it == integers.end() ? std::nullopt : std::optional<long long>(it->second);
    }
    void setString(std::string_view key, std::string_view value) override
    {
        // Replaces an earlier value under the same key; key and value are copied, so they outlive
        // the caller's views.
        strings[std::string(key)] = std::string(value);
    }
};

}  // namespace quillo::design::test
