#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace quillo::share {

// The pairing of one share session: the six-digit code the phone shows, the
// session token the browser gets as its cookie once it has typed the code,
// the wrong codes counted so far and the moment the session expires.
//
// Two more tokens keep other sites' pages from posting for the browser: the
// code page's form carries `formToken`, and the paired dashboard sends
// `requestToken` in the kRequestTokenHeader header of every post. No page of
// another origin can read either, and both change with the code.
//
// An accepted code is spent: once a browser is paired, no code is accepted
// again until the pairing is renewed or rotated, so a second browser cannot
// join with a code it saw over a shoulder.
struct SharePairing {
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr int kCodeLength = 6;
    static constexpr int kAttemptLimit = 5;
    static constexpr std::chrono::seconds kLifetime{1800};
    static constexpr std::string_view kCookieName = "quillo_session";
    static constexpr std::string_view kFormField = "form";
    static constexpr std::string_view kRequestTokenHeader = "x-quillo-token";  // lower-cased, as requests keep names

    std::string code;
    std::string sessionToken;
    std::string formToken;
    std::string requestToken;
    int failedAttempts = 0;
    TimePoint expiry;
    bool isPaired = false;

    // A new code and tokens, no failures, expiring kLifetime after `now`.
    static SharePairing fresh(TimePoint now);
    // A new code and tokens and no failures, not paired; the expiry stays.
    void rotate();

    // Whether the typed code is accepted. Refused without counting after the
    // expiry, at the attempt limit, and once a code has been accepted; a
    // wrong code otherwise counts. Only the numeric characters typed count.
    bool verify(std::string_view typed, TimePoint now);
    // Whether a request carrying this session cookie value is the paired browser.
    bool admits(const std::string* cookie, TimePoint now) const;

    // "quillo_session=<token>; Path=/; HttpOnly; SameSite=Strict".
    std::string sessionCookie() const;

    static std::string randomDigits(int count);
    // 43 characters of URL-safe Base64 over 32 secure random bytes.
    static std::string makeSessionToken();

    friend bool operator==(const SharePairing&, const SharePairing&) = default;
};

// Equality that takes the same time wherever the texts differ.
bool constantTimeEqual(std::string_view a, std::string_view b);

}  // namespace quillo::share
