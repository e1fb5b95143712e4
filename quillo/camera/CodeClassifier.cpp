/*
 * Sorts the text of a decoded code into a content kind by testing known prefixes first, then the
 * looser link and address shapes, with plain text as the fallback. The tests and the stored values
 * work on one trimmed view of the payload. A Wi-Fi body is split into fields while still escaped
 * and unescaped value by value afterwards; the other order would turn an escaped semicolon inside
 * a password into a separator.
 */
#include "quillo/camera/CodeClassifier.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace quillo::camera {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    // The size test comes first because std::equal reads as many characters of the text as the
    // prefix has.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // tolower takes an unsigned char value; a plain negative char from a non-ASCII byte
               // would be undefined behaviour.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The escapes of the Wi-Fi format (\; \, \: \" \\) turned back into their characters.
std::string unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash before another character, or at the very end, is kept as an ordinary
        // character.
        if (text[i] == '\\' && i + 1 < text.size() && std::string_view(";,:\"\\").find(text[i + 1]) != std::string_view::npos)
            ++i;
        out += text[i];
    }
    return out;
}

// The fields between unescaped semicolons, still escaped, empty ones dropped.
std::vector<std::string_view> wifiFields(std::string_view body)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // The end of the body counts as a separator too, so "S:Home" without a closing semicolon still
    // gives a field.
    for (std::size_t i = 0; i <= body.size(); ++i) {
        if (i < body.size() && body[i] == '\\') {
            ++i;  // the escaped character never separates
            continue;
        }
        if (i == body.size() || body[i] == ';') {
            if (i > start)
                fields.push_back(body.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

CodeContent wifi(std::string_view body)
{
    CodeContent content{CodeContent::Kind::wifi, "", std::nullopt};
    for (auto field : wifiFields(body)) {
        while (!field.empty() && field.front() == ':')
            field.remove_prefix(1);  // a colon that would end an empty key
        // The first colon splits the field, so "P:a:b" gives the key P and the value "a:b".
        const auto colon = field.find(':');
        if (colon == std::string_view::npos || colon + 1 >= field.size())
            continue;  // a key without a value
        std::string key(field.substr(0, colon));
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
        const std::string value = unescaped(field.substr(colon + 1));
        if (key == "S")
            content.value = value;
        else if (key == "P")
            content.password = value;
    }
    return content;
}

// An http or https URL with a host and nothing a URL may not hold (blanks,
// controls).
bool isWebLink(std::string_view text)
{
    std::string_view rest;
    if (startsWithNoCase(text, "http://"))
        rest = text.substr(7);
    else if (startsWithNoCase(text, "https://"))
        rest = text.substr(8);
    else
        return false;
    if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; }))
        return false;
    // Only the part before the path, query or fragment can name the host; an at sign further on is
    // no user name.
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // A bracketed IPv6 host keeps its own colons: "[::1]:80" gives "[::1]". Without the closing
    // bracket, npos + 1 wraps to 0 and the host is empty, so the link is refused.
    auto host = authority.substr(0, authority.starts_with('[') ? authority.find(']') + 1 : authority.find(':'));
    return !host.empty();
}

}  // namespace

CodeContent classifyCode(std::string_view payload)
{
    const auto text = foundation::unicode::trimmingAsciiSpaces(payload);
    if (startsWithNoCase(text, "wifi:"))
        return wifi(text.substr(5));
    if (startsWithNoCase(text, "tel:"))
        return {CodeContent::Kind::phone, std::string(text.substr(4)), std::nullopt};
    if (startsWithNoCase(text, "mailto:"))
        return {CodeContent::Kind::email, std::string(text.substr(7)), std::nullopt};
    if (startsWithNoCase(text, "begin:vcard") || startsWithNoCase(text, "mecard:"))
        return {CodeContent::Kind::contact, "", std::nullopt};
    if (isWebLink(text))
        return {CodeContent::Kind::link, std::string(text), std::nullopt};
    if (text.find('@') != std::string_view::npos && text.find(' ') == std::string_view::npos)
        return {CodeContent::Kind::email, std::string(text), std::nullopt};
    return {CodeContent::Kind::text, "", std::nullopt};
}

std::string mailAddress(std::string_view value) { return std::string(value.substr(0, value.find('?'))); }

}  // namespace quillo::camera
