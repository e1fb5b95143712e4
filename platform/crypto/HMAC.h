#pragma once

#include "platform/crypto/SHA256.h"

#include <span>

namespace quillo::crypto {

// HMAC-SHA256 (RFC 2104) of the bytes under the key.
SHA256Digest hmacSHA256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

// Whether the two byte runs are equal, in a time that depends only on their
// length, so a guessed signature learns nothing from how fast it is refused.
bool constantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace quillo::crypto
