/*
 * Creates and checks the secrets that tie one browser to a share session. fresh() sets up the
 * code, tokens and expiry, verify() turns a correct code into the paired state, and admits() then
 * compares later cookies with the session token. rotate() replaces the secrets and drops the
 * pairing. Codes and cookies are both compared through constantTimeEqual().
 */
#include "quillo/share/SharePairing.h"

#include "platform/crypto/SHA256.h"
#include "platform/crypto/SecureRandom.h"
#include "platform/foundation/Unicode.h"

#include <array>

namespace quillo::share {

namespace {

// A view without a copy, so the text must outlive the span.
std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string SharePairing::randomDigits(int count)
{
    std::string digits;
    std::array<std::uint8_t, 16> pool{};
    // Starting at the pool's size makes the first pass fill it before any byte is used.
    std::size_t used = pool.size();
    while (static_cast<int>(digits.size()) < count) {
        if (used == pool.size()) {
            crypto::fillRandom(pool);
            used = 0;
        }
        const std::uint8_t byte = pool[used++];
        if (byte > 249)  // 250 … 255 would favour the digits 0 … 5
            continue;
        // The 250 values kept give each digit exactly 25 times; 237, for example, gives 7.
        digits += static_cast<char>('0' + byte % 10);
    }
    return digits;
}

std::string SharePairing::makeSessionToken()
{
    std::array<std::uint8_t, 32> bytes{};
    crypto::fillRandom(bytes);
    return crypto::base64URLEncoded(bytes);
}

SharePairing SharePairing::fresh(TimePoint now)
{
    SharePairing pairing;
    pairing.code = randomDigits(kCodeLength);
    pairing.sessionToken = makeSessionToken();
    pairing.formToken = makeSessionToken();
    pairing.requestToken = makeSessionToken();
    pairing.expiry = now + kLifetime;
    return pairing;
}

void SharePairing::rotate()
{
    // A cookie from before stops working, as its token is replaced and isPaired is cleared.
    code = randomDigits(kCodeLength);
    sessionToken = makeSessionToken();
    formToken = makeSessionToken();
    requestToken = makeSessionToken();
    failedAttempts = 0;
    isPaired = false;
}

bool SharePairing::verify(std::string_view typed, TimePoint now)
{
    // Tested before the comparison, so after five wrong codes even the right one is refused. The
    // expiry moment itself already counts as expired.
    if (now >= expiry || failedAttempts >= kAttemptLimit || isPaired)
        return false;
    // Separators are dropped, so "123 456" matches 123456.
    std::u32string kept;
    for (char32_t c : foundation::unicode::decodeUtf8(typed))
        if (foundation::unicode::isNumeric(c))
            kept += c;
    if (constantTimeEqual(foundation::unicode::encodeUtf8(kept), code)) {
        isPaired = true;
        return true;
    }
    ++failedAttempts;
    return false;
}

bool SharePairing::admits(const std::string* cookie, TimePoint now) const
{
    // A null cookie means none was sent and is tested before it is dereferenced.
    return isPaired && now < expiry && cookie && constantTimeEqual(*cookie, sessionToken);
}

std::string SharePairing::sessionCookie() const
{
    return std::string(kCookieName) + "=" + sessionToken + "; Path=/; HttpOnly; SameSite=Strict";
}

bool constantTimeEqual(std::string_view a, std::string_view b)
{
    // Hashing gives both sides the same length, so the loop runs equally long for texts of
    // different lengths.
    const auto left = crypto::sha256(bytesOf(a));
    const auto right = crypto::sha256(bytesOf(b));
    std::uint8_t difference = 0;
    // Differences are collected without an early exit, which would reveal how many bytes matched.
    for (std::size_t i = 0; i < left.size(); ++i)
        difference |= static_cast<std::uint8_t>(left[i] ^ right[i]);
    return difference == 0;
}

}  // namespace quillo::share
