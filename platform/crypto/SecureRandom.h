#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quillo::crypto {

// Fills the bytes from the operating system's generator for secrets (OpenSSL's
// RAND_bytes, seeded by the kernel). Throws std::runtime_error when the
// generator cannot deliver: a secret is never made from weaker bytes.
void fillRandom(std::span<std::uint8_t> bytes);

// The bytes in the URL-safe Base64 alphabet ("-" and "_"), without padding.
std::string base64URLEncoded(std::span<const std::uint8_t> bytes);

}  // namespace quillo::crypto
