/*
 * Asks the CLD2 detector for the language of a text and lets only a confident answer through.
 * Empty or oversized text, an unreliable result and an unknown language all come back as no value.
 */
#include "platform/translation/LanguageRecognizer.h"

// The library's headers use size_t and friends without including them.
#include <cstdio>
#include <cstddef>
#include <cld2/public/compact_lang_det.h>

#include <climits>
#include <cstring>

namespace quillo::translation {

std::optional<std::string> LanguageRecognizer::dominantLanguage(std::string_view text)
{
    // The detector takes the length as an int, so text beyond INT_MAX bytes is refused before the
    // cast could overflow.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    bool reliable = false;
    int validPrefix = 0;
    const CLD2::Language language = CLD2::DetectLanguageCheckUTF8(text.data(), static_cast<int>(text.size()), true,
                                                                  &reliable, &validPrefix);
    if (!reliable || language == CLD2::UNKNOWN_LANGUAGE || language == CLD2::TG_UNKNOWN_LANGUAGE)
        return std::nullopt;
    const char* code = CLD2::LanguageCode(language);
    if (!code || !*code || std::strcmp(code, "un") == 0)
        return std::nullopt;
    // The library keeps Hebrew's withdrawn code.
    if (std::strcmp(code, "iw") == 0)
        return "he";
    return std::string(code);
}

}  // namespace quillo::translation
