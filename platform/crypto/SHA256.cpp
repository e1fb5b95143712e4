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

}  // namespace quillo::crypto
