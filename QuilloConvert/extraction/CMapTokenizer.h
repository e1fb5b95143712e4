#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillo::convert {

// Cuts the bytes of a character map (a small PostScript-like program) into
// tokens. Never fails: bytes it does not understand become `other` tokens.
struct CMapTokenizer {
    std::vector<std::uint8_t> bytes;

    struct Token {
        enum class Kind { hex, number, name, keyword, arrayStart, arrayEnd, other };
        Kind kind = Kind::other;
        std::string text;   // hex: the decoded bytes; name and keyword: UTF-8 (invalid sequences replaced)
        double number = 0;  // number

        static Token hex(std::string bytes) { return {Kind::hex, std::move(bytes), 0}; }
        static Token numeric(double value) { return {Kind::number, {}, value}; }
        static Token name(std::string text) { return {Kind::name, std::move(text), 0}; }
        static Token keyword(std::string text) { return {Kind::keyword, std::move(text), 0}; }
        static Token of(Kind kind) { return {kind, {}, 0}; }
        friend bool operator==(const Token&, const Token&) = default;
    };

    std::vector<Token> tokens() const;
};

}  // namespace quillo::convert
