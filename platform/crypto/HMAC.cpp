/*
 * Computes a keyed SHA-256 code through OpenSSL and compares byte runs without stopping at the
 * first difference.
 */
#include "platform/crypto/HMAC.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace quillo::crypto {

SHA256Digest hmacSHA256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data)
{
    SHA256Digest code{};
    unsigned int length = 0;
    // An empty span's data() may be null; this byte gives HMAC a real address while the length
    // stays 0.
    static const std::uint8_t kNoKey = 0;
    if (!HMAC(EVP_sha256(), key.empty() ? &kNoKey : key.data(), static_cast<int>(key.size()),
              data.empty() ? &kNoKey : data.data(), data.size(), code.data(), &length) ||
        length != code.size())
        throw std::runtime_error("HMAC-SHA256 failed");
    return code;
}

bool constantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    // Sizes go first because CRYPTO_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace quillo::crypto
