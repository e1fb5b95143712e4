#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillo::translation {

// Recognises the language of a text. Only a reliable answer counts: a text
// too short or too mixed to tell gives none.
class LanguageRecognizer {
public:
    // A language code such as "en", "he" or "zh-Hant"; none when undetermined.
    static std::optional<std::string> dominantLanguage(std::string_view text);
};

}  // namespace quillo::translation
