/*
 * Converts the configuration between JSON and structs, checks its signature and reads its dates. A
 * service answer is parsed as an Envelope and the stored copy as a CachedConfig, which adds the
 * fetch time and clock offset; both carry a Payload and its signature. verify() rebuilds the
 * signed text from the parsed Payload through signingString(), so field values must survive
 * parsing and storing unchanged. parseDate() stands apart and is used when a time has to be
 * compared.
 */
#include "quillo/cloud/RemoteConfigPayload.h"

#include "platform/crypto/HMAC.h"
#include "platform/foundation/Hex.h"

#include <charconv>

namespace quillo::cloud {

namespace json = foundation;
using foundation::Json;

// The keys must match those in toJson(), because the cache is written by one and read back by the
// other.
Banner Banner::fromJson(const Json& object)
{
    Banner banner;
    banner.enabled = json::required<bool>(object, "enabled");
    banner.imageURL = json::optional<std::string>(object, "image_url");
    banner.title = json::optional<std::string>(object, "title");
    banner.subtitle = json::optional<std::string>(object, "subtitle");
    banner.actionType = json::required<std::string>(object, "action_type");
    banner.actionValue = json::optional<std::string>(object, "action_value");
    banner.validFrom = json::optional<std::string>(object, "valid_from");
    banner.validUntil = json::optional<std::string>(object, "valid_until");
    return banner;
}

Json Banner::toJson() const
{
    Json object = Json::object();
    json::setMember(object, "enabled", enabled);
    json::setMember(object, "image_url", imageURL);
    json::setMember(object, "title", title);
    json::setMember(object, "subtitle", subtitle);
    json::setMember(object, "action_type", actionType);
    json::setMember(object, "action_value", actionValue);
    json::setMember(object, "valid_from", validFrom);
    json::setMember(object, "valid_until", validUntil);
    return object;
}

Payload Payload::fromJson(const Json& object)
{
    Payload payload;
    payload.version = json::required<std::int64_t>(object, "version");
    // Dates stay as the text received: issued_at is part of the signed text, and rewriting it in
    // another form would break the signature.
    payload.issuedAt = json::required<std::string>(object, "issued_at");
    payload.serverTime = json::required<std::string>(object, "server_time");
    payload.ttlSeconds = json::required<std::int64_t>(object, "ttl_seconds");
    payload.banner = json::optional<Banner>(object, "banner");
    return payload;
}

Json Payload::toJson() const
{
    Json object = Json::object();
    json::setMember(object, "version", version);
    json::setMember(object, "issued_at", issuedAt);
    json::setMember(object, "server_time", serverTime);
    json::setMember(object, "ttl_seconds", ttlSeconds);
    json::setMember(object, "banner", banner);
    return object;
}

Envelope Envelope::fromJson(const Json& object)
{
    return {json::required<Payload>(object, "config"), json::required<std::string>(object, "signature")};
}

// The signature is stored beside the payload so that the copy can be verified again when it is
// loaded.
CachedConfig CachedConfig::fromJson(const Json& object)
{
    return {json::required<Payload>(object, "config"), json::required<std::string>(object, "signature"),
            json::required<foundation::Date>(object, "fetchedAt"), json::required<double>(object, "clockOffset")};
}

Json CachedConfig::toJson() const
{
    Json object = Json::object();
    json::setMember(object, "config", config);
    json::setMember(object, "signature", signature);
    json::setMember(object, "fetchedAt", fetchedAt);
    json::setMember(object, "clockOffset", clockOffset);
    return object;
}

namespace {

std::string decimal(std::int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion can't run
    // out of room. to_chars writes no terminator, hence the string is built from the end pointer.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

}  // namespace

// Builds the exact text the HMAC covers: eleven fields in fixed order, joined by newlines with
// none at the end. Order, number format and the "1"/"0" flag must agree with the signing side, or
// no signature verifies. An absent optional field still takes up its line, as empty text.
std::string signingString(const Payload& payload)
{
    // Without a banner, the fields of a default Banner are signed, which keeps the number of
    // fields the same.
    const Banner none;
    const Banner& banner = payload.banner ? *payload.banner : none;
    const std::string lines[] = {decimal(payload.version),
                                 payload.issuedAt,
                                 decimal(payload.ttlSeconds),
                                 banner.enabled ? "1" : "0",
                                 banner.imageURL.value_or(""),
                                 banner.title.value_or(""),
                                 banner.subtitle.value_or(""),
                                 banner.actionType,
                                 banner.actionValue.value_or(""),
                                 banner.validFrom.value_or(""),
                                 banner.validUntil.value_or("")};
    std::string text;
    for (const auto& line : lines) {
        // Comparing addresses finds the first element, which works because `line` is a reference
        // into the array; a copy would put a newline in front of the first field too.
        if (&line != &lines[0])
            text += '\n';
        text += line;
    }
    return text;
}

// Two digits make a byte: "1f" is 1 * 16 + 15 = 31. An odd length or a character that is no hex
// digit gives none, while empty text gives an empty vector, so callers check the length.
std::optional<std::vector<std::uint8_t>> hexDecode(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = foundation::hexDigitValue(text[i]);
        const int low = foundation::hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

bool verify(const Payload& payload, std::string_view signature, std::string_view key)
{
    const auto given = hexDecode(signature);
    // An HMAC-SHA256 code has 32 bytes, so the signature must be 64 hex digits.
    if (!given || given->size() != 32)
        return false;
    const std::string text = signingString(payload);
    const auto code = crypto::hmacSHA256(
        std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()),
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // The time this comparison takes does not tell how many leading bytes matched.
    return crypto::constantTimeEqual(*given, code);
}

namespace {

// Reads exactly `count` decimal digits at `at`.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count)
{
    // Text that is too short gives none instead of an overrun, which lets parseForm() read its
    // fields before it checks the length.
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// 2024 and 2000 are leap years, 1900 is not.
bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be known to lie in 1 to 12, as it indexes the table; parseForm() tests it
// first in the same condition.
int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// One of the two forms: with or without a fraction after the seconds.
std::optional<foundation::Date> parseForm(std::string_view text, bool withFraction)
{
    const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    // The length test comes first because it guards the index reads after it. Twenty characters
    // are the 19 up to the seconds plus at least one more, so text[19] exists below.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || !year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    // Hour 24 and second 60 are refused.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;
    std::size_t at = 19;
    std::chrono::nanoseconds fraction{0};
    if (withFraction) {
        if (text[at] != '.')
            return std::nullopt;
        ++at;
        const std::size_t start = at;
        std::int64_t nanos = 0;
        int scale = 100'000'000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // For ".25" this adds 2 * 100,000,000 and 5 * 10,000,000, giving 250,000,000 ns. After
            // nine digits the scale is 0, so further digits are accepted but add nothing.
            nanos += (text[at] - '0') * static_cast<std::int64_t>(scale);
            scale /= 10;
            ++at;
        }
        if (at == start)
            return std::nullopt;
        fraction = std::chrono::nanoseconds(nanos);
    }
    int offsetMinutes = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const auto oh = digits(text, at + 1, 2), om = digits(text, at + 4, 2);
        if (!oh || !om || text.size() < at + 6 || text[at + 3] != ':' || *oh > 23 || *om > 59)
            return std::nullopt;
        // "+02:30" gives 150 and "-02:30" gives -150.
        offsetMinutes = (text[at] == '+' ? 1 : -1) * (*oh * 60 + *om);
        at += 6;
    } else {
        return std::nullopt;
    }
    // Text left over after the zone makes the whole date invalid.
    if (at != text.size())
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    const auto midnight = std::chrono::sys_days(date);
    // The offset is subtracted to reach UTC: 01:00 at +02:30 becomes 22:30 on the day before, and
    // the negative minutes carry over into the date by themselves.
    const auto time = midnight + std::chrono::hours(*hour) + std::chrono::minutes(*minute - offsetMinutes) +
                      std::chrono::seconds(*second);
    // Precision finer than that of foundation::Date is cut off here.
    return std::chrono::time_point_cast<foundation::Date::duration>(time + fraction);
}

}  // namespace

// Absent, empty and malformed text all give none, so callers can't tell them apart. At most one
// form can match: without a fraction, a '.' after the seconds fails as a zone, and the other form
// requires it.
std::optional<foundation::Date> parseDate(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    if (auto date = parseForm(*text, false))
        return date;
    return parseForm(*text, true);
}

}  // namespace quillo::cloud
