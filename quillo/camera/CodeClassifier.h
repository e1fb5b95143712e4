#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillo::camera {

// What a decoded QR or bar code holds, read from its text. Codes are outside
// input: only http and https links count as links (every other scheme, ours
// included, is text to copy), and nothing of a payload is ever run.
struct CodeContent {
    enum class Kind { link, wifi, phone, email, contact, text };
    Kind kind = Kind::text;
    // link: the URL; phone: the number; email: everything after "mailto:"
    // (a query included) or the bare address; wifi: the network name.
    std::string value;
    std::optional<std::string> password;  // wifi

    friend bool operator==(const CodeContent&, const CodeContent&) = default;
};

// First match wins: "wifi:", "tel:", "mailto:", "begin:vcard", "mecard:"
// (any letter case), an http(s) link with a host, an address with an at
// sign and no space, else text. Classified on the payload without its outer
// white space; the values keep their letter case.
CodeContent classifyCode(std::string_view payload);

// The address a "mailto:" value names, without its query: e-mail opens with
// the address alone, so a code cannot attach files or fill in a message.
std::string mailAddress(std::string_view value);

}  // namespace quillo::camera
