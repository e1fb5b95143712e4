#pragma once

#include <optional>
#include <string>

namespace quillo::foundation {

// The user's locale as an ICU locale id ("de_DE", "ar_EG"), from LC_ALL,
// LC_MESSAGES or LANG in that order; "en_US_POSIX" for the C and POSIX locales
// or when none is set. Read afresh on each call.
std::string userLocale();

// The locale's language with its region or script, if any, as a BCP 47 tag
// ("de-DE", "zh-Hant"), and the language alone ("de").
std::string languageTag(const std::string& localeId);
std::string languageCode(const std::string& localeId);

// The name of a language (a code or BCP 47 tag's language) in the language of
// the display locale (a BCP 47 tag such as "zh-Hans" or an ICU id); none when
// the locale data has no name for it.
std::optional<std::string> languageDisplayName(const std::string& language, const std::string& displayLocale);
// Every word's first letter in upper case and the rest in lower case, by the
// rules of the locale's language.
std::string capitalizingWords(const std::string& text, const std::string& localeId);
// Whether the language (a code or tag) is written from right to left.
bool isRightToLeftLanguage(const std::string& language);
// Orders two texts as the locale sorts them for people, ignoring case:
// negative, zero or positive.
int localizedCaseInsensitiveCompare(const std::string& a, const std::string& b, const std::string& localeId);

}  // namespace quillo::foundation
