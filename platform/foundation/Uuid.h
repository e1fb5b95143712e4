#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::foundation {

// A 128-bit universally unique identifier.
class Uuid {
public:
    Uuid() = default;  // all zero
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : m_bytes(bytes) { }

    // A random (version 4, RFC 4122 variant) identifier from the kernel's generator.
    static Uuid random();
    // Reads the canonical 8-4-4-4-12 form in either case; nothing otherwise.
    static std::optional<Uuid> parse(std::string_view text);

    // Canonical upper-case text, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string text() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

}  // namespace quillo::foundation

template <>
struct std::hash<quillo::foundation::Uuid> {
    std::size_t operator()(const quillo::foundation::Uuid& uuid) const noexcept;
};
