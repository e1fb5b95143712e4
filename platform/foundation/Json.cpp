/*
 * Turns JSON text into a value tree or a run of single members, writes trees back as text, and
 * does the checked number and date conversions that decodeValue in Json.h relies on. Parsing runs
 * through a callback that bounds the nesting depth and, in the streaming reader, also takes
 * finished members out of the tree. Errors the JSON library raises while parsing become a
 * DecodingError of kind syntax. The functions share no state.
 */
#include "platform/foundation/Json.h"
#include "platform/foundation/JsonMembers.h"

#include <cmath>
#include <istream>

namespace quillo::foundation {

namespace {

// Deeper than any file of ours; stops a damaged or hostile file from making
// the encoder (which recurses) run out of stack later.
constexpr int kMaxDepth = 256;

// Puts what is known in brackets after the general text: member "pages" with detail "expected a
// number" ends in "(pages: expected a number)". With both empty the general text stands alone.
std::string errorText(DecodingErrorKind kind, std::string_view member, std::string_view detail)
{
    std::string text = DecodingError::text(kind);
    if (!member.empty()) {
        text += " (";
        text += member;
        if (!detail.empty()) {
            text += ": ";
            text += detail;
        }
        text += ")";
    } else if (!detail.empty()) {
        text += " (";
        text += detail;
        text += ")";
    }
    return text;
}

}  // namespace

// The base class is initialised first, so errorText reads `member` before it is moved into
// m_member.
DecodingError::DecodingError(DecodingErrorKind kind, std::string member, std::string detail)
    : std::runtime_error(errorText(kind, member, detail))
    , m_kind(kind)
    , m_member(std::move(member))
{
}

std::string DecodingError::text(DecodingErrorKind kind)
{
    switch (kind) {
    case DecodingErrorKind::syntax:
        return "The data couldn’t be read because it isn’t in the correct format.";
    case DecodingErrorKind::missingMember:
        return "The data couldn’t be read because it is missing.";
    case DecodingErrorKind::wrongType:
        return "The data couldn’t be read because a value has the wrong type.";
    case DecodingErrorKind::invalidValue:
        return "The data couldn’t be read because a value is out of range.";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return {};
}

Json parseJson(std::string_view text)
{
    try {
        // Called as the parser goes along, so a text nested too deeply is given up before its tree
        // is complete. DecodingError is not a Json::exception, so it passes the catch below with
        // its own detail.
        const Json::parser_callback_t bound = [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxDepth)
                throw DecodingError(DecodingErrorKind::syntax, {}, "nested too deeply");
            return true;
        };
        return Json::parse(text.begin(), text.end(), bound);
    } catch (const Json::exception& error) {
        throw DecodingError(DecodingErrorKind::syntax, {}, error.what());
    }
}

void parseJsonMembers(std::istream& in, const std::function<void(std::string key, Json value)>& member)
{
    std::string key;
    // Depth 0 is the object itself, 1 its members' keys and values. A member
    // handed on is discarded from the tree, which so never holds more than
    // the member being read.
    const Json::parser_callback_t each = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth > kMaxDepth)
            throw DecodingError(DecodingErrorKind::syntax, {}, "nested too deeply");
        using Event = Json::parse_event_t;
        // A top-level 5 or [1] is refused at its first event, before a member is handed on. An
        // object arrives as object_start and passes.
        if (depth == 0 && (event == Event::array_start || event == Event::value))
            detail::throwDecoding(DecodingErrorKind::wrongType, {}, "expected an object");
        // Deeper events belong to a member still being built and must be kept; at depth 0 only the
        // object's own start and end are left.
        if (depth != 1)
            return true;
        // For {"a":1,"b":[2]}, "a" is stored and the value 1 handed on; for "b" the array_start is
        // kept, 2 arrives at depth 2, and array_end, back at depth 1, hands on [2].
        switch (event) {
        case Event::key:
            key = parsed.get<std::string>();
            return true;
        case Event::value:
        case Event::object_end:
        case Event::array_end:
            member(std::move(key), std::move(parsed));
            // A moved-from string has an unspecified value, so it is reset before the next key.
            key.clear();
            return false;
        default:
            return true;
        }
    };
    try {
        // What is left of the object once every member was handed on.
        const Json emptied = Json::parse(in, each);
        static_cast<void>(emptied);
    } catch (const Json::exception& error) {
        throw DecodingError(DecodingErrorKind::syntax, {}, error.what());
    }
}

std::string encodeJson(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json encodeDate(Date date)
{
    return Json(secondsSinceReferenceDate(date));
}

// Returns the very reference it was given, so the result lives only as long as `value`.
const Json& requireObject(const Json& value, std::string_view what)
{
    if (!value.is_object())
        detail::throwDecoding(DecodingErrorKind::wrongType, what, "expected an object");
    return value;
}

namespace detail {

void throwDecoding(DecodingErrorKind kind, std::string_view member, std::string_view detail)
{
    throw DecodingError(kind, std::string(member), std::string(detail));
}

Date decodeDate(const Json& value, std::string_view member)
{
    // Integers count as numbers too, so 0 and 0.0 give the same date.
    if (!value.is_number())
        throwDecoding(DecodingErrorKind::wrongType, member, "expected a date as a number");
    const auto date = dateFromSecondsSinceReferenceDate(value.get<double>());
    if (!date)
        throwDecoding(DecodingErrorKind::invalidValue, member, "date out of range");
    return *date;
}

std::int64_t decodeInteger(const Json& value, std::string_view member, std::int64_t min, std::int64_t max)
{
    std::int64_t n = 0;
    // Must come before the is_number_integer test, which is also true for unsigned values: a
    // number above INT64_MAX would then turn negative instead of being refused.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX))
            throwDecoding(DecodingErrorKind::invalidValue, member, "number out of range");
        n = static_cast<std::int64_t>(u);
    } else if (value.is_number_integer()) {
        n = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2.0 equals its truncation and passes; 2.5 does not.
        if (!std::isfinite(d) || d != std::trunc(d))
            throwDecoding(DecodingErrorKind::invalidValue, member, "expected a whole number");
        // [-2^63, 2^63) is exactly what fits; compared in double before converting.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            throwDecoding(DecodingErrorKind::invalidValue, member, "number out of range");
        n = static_cast<std::int64_t>(d);
    } else {
        throwDecoding(DecodingErrorKind::wrongType, member, "expected a number");
    }
    // The caller's range is checked last, on the exact value: 300 for a signed 8-bit type (max
    // 127) is refused here, so the cast in decodeValue cannot cut it.
    if (n < min || n > max)
        throwDecoding(DecodingErrorKind::invalidValue, member, "number out of range");
    return n;
}

std::uint64_t decodeUnsigned(const Json& value, std::string_view member)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer())  // signed, hence negative
        throwDecoding(DecodingErrorKind::invalidValue, member, "number out of range");
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d))
            throwDecoding(DecodingErrorKind::invalidValue, member, "expected a whole number");
        // The upper bound is 2^64 and excluded, as UINT64_MAX has no exact double and would round
        // up to it.
        if (!(d >= 0.0 && d < 18446744073709551616.0))
            throwDecoding(DecodingErrorKind::invalidValue, member, "number out of range");
        return static_cast<std::uint64_t>(d);
    }
    throwDecoding(DecodingErrorKind::wrongType, member, "expected a number");
}

}  // namespace detail

}  // namespace quillo::foundation
