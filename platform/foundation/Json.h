#pragma once

#include "platform/foundation/Date.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The conventions of the JSON files the app writes for itself: compact output,
// optional members left out rather than written as null, dates as seconds
// since 2001-01-01 00:00:00 UTC (a double), unknown members skipped on reading,
// and a missing or mistyped required member making the whole file unreadable.
namespace quillo::foundation {

using Json = nlohmann::json;

enum class DecodingErrorKind {
    syntax,         // not JSON at all
    missingMember,  // a required member is absent (or null)
    wrongType,      // a member holds another type
    invalidValue,   // the right type, but out of range (a date beyond the clock, say)
};

// Why a file could not be read; `member` names the member at fault (empty for syntax).
class DecodingError : public std::runtime_error {
public:
    DecodingError(DecodingErrorKind kind, std::string member, std::string detail = {});

    DecodingErrorKind kind() const { return m_kind; }
    const std::string& member() const { return m_member; }

    static std::string text(DecodingErrorKind kind);  // "The data couldn’t be read because it is missing."

private:
    DecodingErrorKind m_kind;
    std::string m_member;
};

// Parses UTF-8 JSON text (escaped slashes "\/" included); throws DecodingError(syntax).
Json parseJson(std::string_view text);
// Compact text. Invalid UTF-8 in a string is written as U+FFFD instead of failing.
std::string encodeJson(const Json& value);

Json encodeDate(Date date);  // a JSON double

// A type decodes itself with `static T fromJson(const Json&)` (throwing
// DecodingError) and may encode itself with `Json toJson() const`.
template <class T>
concept JsonDecodable = requires(const Json& json) {
    { T::fromJson(json) } -> std::same_as<T>;
};

namespace detail {
[[noreturn]] void throwDecoding(DecodingErrorKind kind, std::string_view member, std::string_view detail = {});
Date decodeDate(const Json& value, std::string_view member);
std::int64_t decodeInteger(const Json& value, std::string_view member, std::int64_t min, std::int64_t max);
std::uint64_t decodeUnsigned(const Json& value, std::string_view member);
}  // namespace detail

// Decodes one value as T: bool, an integer type (an integral double such as
// 2.0 is accepted; a fraction or an out-of-range number is not), a floating
// type (any number), std::string, Date, Json (anything), std::vector of these,
// std::optional of these (null gives nothing) or a JsonDecodable type.
// `member` only names the value in an error.
template <class T>
T decodeValue(const Json& value, std::string_view member);

template <class T>
struct IsVector : std::false_type { };
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type { };
template <class T>
struct IsOptional : std::false_type { };
template <class U>
struct IsOptional<std::optional<U>> : std::true_type { };

template <class T>
T decodeValue(const Json& value, std::string_view member)
{
    if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (IsOptional<T>::value) {
        if (value.is_null())
            return std::nullopt;
        return decodeValue<typename T::value_type>(value, member);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            detail::throwDecoding(DecodingErrorKind::wrongType, member, "expected a Boolean");
        return value.get<bool>();
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
        const std::uint64_t n = detail::decodeUnsigned(value, member);
        if (n > std::numeric_limits<T>::max())
            detail::throwDecoding(DecodingErrorKind::invalidValue, member, "number out of range");
        return static_cast<T>(n);
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(detail::decodeInteger(value, member, std::numeric_limits<T>::min(),
                                                    std::numeric_limits<T>::max()));
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number())
            detail::throwDecoding(DecodingErrorKind::wrongType, member, "expected a number");
        return value.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string())
            detail::throwDecoding(DecodingErrorKind::wrongType, member, "expected a string");
        return value.get<std::string>();
    } else if constexpr (std::is_same_v<T, Date>) {
        return detail::decodeDate(value, member);
    } else if constexpr (IsVector<T>::value) {
        if (!value.is_array())
            detail::throwDecoding(DecodingErrorKind::wrongType, member, "expected an array");
        T out;
        out.reserve(value.size());
        for (const Json& element : value)
            out.push_back(decodeValue<typename T::value_type>(element, member));
        return out;
    } else {
        static_assert(JsonDecodable<T>, "decodeValue: no decoding for this type");
        return T::fromJson(value);
    }
}

// Throws DecodingError(wrongType) unless the value is a JSON object.
const Json& requireObject(const Json& value, std::string_view what = {});

// The member as T; a missing or null member throws DecodingError(missingMember).
template <class T>
T required(const Json& object, std::string_view member)
{
    const Json& checked = requireObject(object, member);
    const auto it = checked.find(member);
    if (it == checked.end() || it->is_null())
        detail::throwDecoding(DecodingErrorKind::missingMember, member);
    return decodeValue<T>(*it, member);
}

// The member as T, or nothing when it is missing or null; a member of another
// type still throws, so a damaged file is not mistaken for an old one.
template <class T>
std::optional<T> optional(const Json& object, std::string_view member)
{
    const Json& checked = requireObject(object, member);
    const auto it = checked.find(member);
    if (it == checked.end() || it->is_null())
        return std::nullopt;
    return decodeValue<T>(*it, member);
}

// Encodes one value the way decodeValue reads it back.
template <class T>
Json encodeValue(const T& value)
{
    if constexpr (std::is_same_v<T, Date>) {
        return encodeDate(value);
    } else if constexpr (IsOptional<T>::value) {
        return value ? encodeValue(*value) : Json();
    } else if constexpr (IsVector<T>::value) {
        Json array = Json::array();
        for (const auto& element : value)
            array.push_back(encodeValue(element));
        return array;
    } else if constexpr (requires { { value.toJson() } -> std::convertible_to<Json>; }) {
        return value.toJson();
    } else {
        return Json(value);
    }
}

// Sets the member; an empty optional leaves it out.
template <class T>
void setMember(Json& object, std::string_view member, const T& value)
{
    if constexpr (IsOptional<T>::value) {
        if (!value)
            return;
        object[std::string(member)] = encodeValue(*value);
    } else {
        object[std::string(member)] = encodeValue(value);
    }
}

}  // namespace quillo::foundation
