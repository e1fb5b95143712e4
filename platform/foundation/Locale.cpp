#include "platform/foundation/Locale.h"

#include <unicode/locid.h>

#include <cstdlib>
#include <string_view>

namespace quillo::foundation {

std::string userLocale()
{
    constexpr std::string_view kPosix = "en_US_POSIX";
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string_view id = value;
        id = id.substr(0, id.find_first_of(".@"));  // "de_DE.UTF-8@euro" -> "de_DE"
        if (id.empty() || id == "C" || id == "POSIX")
            return std::string(kPosix);
        for (const char c : id) {
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                || c == '-';
            if (!allowed)
                return std::string(kPosix);
        }
        return std::string(id);
    }
    return std::string(kPosix);
}

std::string languageTag(const std::string& localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeId.c_str());
    std::string tag = locale.toLanguageTag<std::string>(status);
    if (U_FAILURE(status))
        return languageCode(localeId);
    return tag;
}

std::string languageCode(const std::string& localeId)
{
    const icu::Locale locale(localeId.c_str());
    return locale.getLanguage();
}

}  // namespace quillo::foundation
