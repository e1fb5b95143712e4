#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillo::crypto {

using SHA256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 digest of the bytes.
SHA256Digest sha256(std::span<const std::uint8_t> data);
SHA256Digest sha256(std::string_view text);

// The bytes as lower-case hexadecimal digits, two per byte.
std::string hexEncoded(std::span<const std::uint8_t> bytes);

}  // namespace quillo::crypto
