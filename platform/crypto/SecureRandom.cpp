/*
 * Fills buffers with random bytes from OpenSSL and writes bytes as URL-safe text, six bits to a
 * character.
 */
#include "platform/crypto/SecureRandom.h"

#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

namespace quillo::crypto {

void fillRandom(std::span<std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // RAND_bytes takes its count as an int, so a longer buffer is filled in several chunks.
        const auto chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - done, INT_MAX));
        if (RAND_bytes(bytes.data() + done, chunk) != 1)
            throw std::runtime_error("the secure random generator failed");
        done += static_cast<std::size_t>(chunk);
    }
}

std::string base64URLEncoded(std::span<const std::uint8_t> bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    // Rounds up to whole groups of four: 4 bytes reserve 8 characters, though only 6 are written.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        text += alphabet[(v >> 18) & 63];
        text += alphabet[(v >> 12) & 63];
        text += alphabet[(v >> 6) & 63];
        text += alphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // The missing low bits stay zero. One byte left gives two characters, two give three: a lone
    // 0xFF ends as "_w".
    if (rest > 0) {
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        if (rest == 2)
            v |= std::uint32_t(bytes[i + 1]) << 8;
        text += alphabet[(v >> 18) & 63];
        text += alphabet[(v >> 12) & 63];
        if (rest == 2)
            text += alphabet[(v >> 6) & 63];
    }
    return text;
}

}  // namespace quillo::crypto
