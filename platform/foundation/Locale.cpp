/*
 * Finds the user's locale in the environment and answers questions about languages through ICU:
 * tags, display names, title case, writing direction and sort order. The functions keep no state
 * and take the locale as an argument, so userLocale() is the only one that reads the environment.
 * Those that accept either a tag or an ICU id pass it through localeOf first.
 */
#include "platform/foundation/Locale.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <memory>

#include <cstdlib>
#include <string_view>

namespace quillo::foundation {

// The first variable that is set and not empty decides, even when its value is unusable: LC_ALL=C
// gives en_US_POSIX although LANG says de_DE.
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
            // Plain ASCII ranges, because isalnum would depend on the C locale in force.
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
    // An id that has no tag form still yields its bare language, which may be empty.
    if (U_FAILURE(status))
        return languageCode(localeId);
    return tag;
}

std::string languageCode(const std::string& localeId)
{
    const icu::Locale locale(localeId.c_str());
    return locale.getLanguage();
}

namespace {

// A tag ("zh-Hans", "en_US") as an ICU locale.
icu::Locale localeOf(const std::string& id)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale tagged = icu::Locale::forLanguageTag(id, status);
    // An ICU id such as "en_US" is not a well-formed tag, so unless a language came out of the tag
    // parser the id is read the ICU way.
    if (U_SUCCESS(status) && !tagged.isBogus() && *tagged.getLanguage())
        return tagged;
    return icu::Locale(id.c_str());
}

}  // namespace

std::optional<std::string> languageDisplayName(const std::string& language, const std::string& displayLocale)
{
    const icu::Locale subject = localeOf(language);
    // Only the bare language is named: "zh-Hans" is looked up as "zh".
    const std::string code = subject.getLanguage();
    if (code.empty())
        return std::nullopt;
    icu::UnicodeString name;
    icu::Locale(code.c_str()).getDisplayLanguage(localeOf(displayLocale), name);
    std::string out;
    name.toUTF8String(out);
    // Without data ICU hands the code back.
    if (out.empty() || out == code)
        return std::nullopt;
    return out;
}

std::string capitalizingWords(const std::string& text, const std::string& localeId)
{
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    // With no break iterator given, ICU finds the word boundaries itself by the locale's rules;
    // `u` is changed in place.
    u.toTitle(nullptr, localeOf(localeId));
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool isRightToLeftLanguage(const std::string& language)
{
    // Region and script are dropped, so "ar-EG" and "ar" get the same answer. An ICU failure
    // counts as left to right.
    const std::string code = localeOf(language).getLanguage();
    UErrorCode status = U_ZERO_ERROR;
    const ULayoutType layout = uloc_getCharacterOrientation(code.c_str(), &status);
    return U_SUCCESS(status) && layout == ULOC_LAYOUT_RTL;
}

int localizedCaseInsensitiveCompare(const std::string& a, const std::string& b, const std::string& localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(localeOf(localeId), status));
    if (U_FAILURE(status) || !collator)
        return a.compare(b);
    // Secondary strength ignores case but still tells accents apart: "a" equals "A" and differs
    // from "á".
    collator->setStrength(icu::Collator::SECONDARY);
    const UCollationResult result = collator->compareUTF8(a, b, status);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace quillo::foundation
