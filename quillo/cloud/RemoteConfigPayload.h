#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The signed configuration document of the configuration service, its
// envelope and the record kept on disk, with the text its signature covers.
// Plain values and pure functions.
namespace quillo::cloud {

struct Banner {
    bool enabled = false;
    std::optional<std::string> imageURL;
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::string actionType = "none";
    std::optional<std::string> actionValue;
    std::optional<std::string> validFrom;
    std::optional<std::string> validUntil;

    friend bool operator==(const Banner&, const Banner&) = default;
    static Banner fromJson(const foundation::Json& json);
    foundation::Json toJson() const;
};

struct Payload {
    std::int64_t version = 0;
    std::string issuedAt;
    std::string serverTime;
    std::int64_t ttlSeconds = 0;
    std::optional<Banner> banner;

    friend bool operator==(const Payload&, const Payload&) = default;
    static Payload fromJson(const foundation::Json& json);
    foundation::Json toJson() const;
};

// The service's answer: the payload and the hex HMAC-SHA256 over its
// canonical text.
struct Envelope {
    Payload config;
    std::string signature;

    static Envelope fromJson(const foundation::Json& json);
};

// What "remote-config.json" holds: the envelope as received, when it was
// confirmed, and the service's clock minus ours at the last full fetch.
struct CachedConfig {
    Payload config;
    std::string signature;
    foundation::Date fetchedAt;
    double clockOffset = 0;

    static CachedConfig fromJson(const foundation::Json& json);
    foundation::Json toJson() const;
};

// The eleven lines the signature covers, joined by line feeds.
std::string signingString(const Payload& payload);
// The bytes of a hex text (either case); nothing for an odd length or any
// other character.
std::optional<std::vector<std::uint8_t>> hexDecode(std::string_view text);
// Whether `signature` is the HMAC-SHA256 of the payload's canonical text
// under the key's bytes as they stand. Compared in constant time.
bool verify(const Payload& payload, std::string_view signature, std::string_view key);
// An RFC 3339 date and time ("2026-03-01T10:00:00Z", "...:00.250+04:00");
// nothing for an absent, empty or unreadable text.
std::optional<foundation::Date> parseDate(const std::optional<std::string>& text);

}  // namespace quillo::cloud
