#pragma once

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

}  // namespace quillo::foundation
