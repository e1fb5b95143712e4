#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillo::translate {

// One language of translation, identified by its code compared as plain text
// ("en" and "en-US" differ). Names are worked out in the user's locale at the
// time of the call.
struct TranslationLanguage {
    std::string code;

    static TranslationLanguage english() { return {"en"}; }
    static TranslationLanguage arabic() { return {"ar"}; }

    // The code's part before the first "-" (the whole code when there is none).
    std::string baseCode() const;
    // In the user's language, capitalised; the code itself without a name.
    std::string name() const;
    // In the language itself, capitalised; name() without one.
    std::string nativeName() const;
    // "中文 · Chinese"; the name alone when the two agree, case aside.
    std::string label() const;
    bool isRightToLeft() const;

    // Arabic first, English second, then by name in the user's language;
    // equal names keep their order.
    static std::vector<TranslationLanguage> sorted(std::vector<TranslationLanguage> languages);

    friend bool operator==(const TranslationLanguage&, const TranslationLanguage&) = default;
    friend auto operator<=>(const TranslationLanguage&, const TranslationLanguage&) = default;
};

// Where the source language comes from: recognised from the text, or chosen.
struct TranslationSource {
    std::optional<TranslationLanguage> fixed;  // none: automatic

    static TranslationSource automatic() { return {}; }
    static TranslationSource fixedTo(TranslationLanguage language) { return {std::move(language)}; }
    bool isAutomatic() const { return !fixed; }
    friend bool operator==(const TranslationSource&, const TranslationSource&) = default;
};

}  // namespace quillo::translate
