#include "platform/crypto/SHA256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace quillo::crypto {

SHA256Digest sha256(std::span<const std::uint8_t> data)
{
    SHA256Digest digest{};
    unsigned int length = 0;
    // Fails only when the library cannot allocate: that is our fault to report, not a digest to make up.
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        throw std::runtime_error("SHA-256 is not available");
    return digest;
}

SHA256Digest sha256(std::string_view text)
{
    return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string hexEncoded(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const auto b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

}  // namespace quillo::crypto
