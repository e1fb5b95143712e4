#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace quillo::crypto {

using SHA256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 digest of the bytes.
SHA256Digest sha256(std::span<const std::uint8_t> data);

}  // namespace quillo::crypto
