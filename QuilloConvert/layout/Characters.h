#pragma once

#include <string>
#include <string_view>
#include <vector>

// Character-level text helpers of the layout code. A character is one
// extended grapheme cluster; its class is decided on its first code point
// unless said otherwise.
namespace quillo::convert::layout {

std::vector<std::string> characters(std::string_view text);
bool isPunctuation(std::string_view character);  // P*
// Of one scalar, its Uppercase (Lowercase) property; of several, whether
// lowercasing (uppercasing) changes it and the other mapping does not.
bool isUppercase(std::string_view character);
bool isLowercase(std::string_view character);
// Space separators (Zs) and tabs trimmed from both ends; line breaks stay.
std::string trimmedSpaces(std::string_view text);
// Punctuation trimmed from both ends.
std::string trimmedPunctuation(std::string_view text);
// The pieces between U+0020 spaces, empty ones dropped.
std::vector<std::string> spaceSeparatedWords(std::string_view text);

}  // namespace quillo::convert::layout
