/*
 * Turns a language code into what a reader sees: its names, its reading direction and its place in
 * a sorted list. The name lookups use the base code, so "en-US" is looked up as "en", and a
 * missing name falls back from the language's own name to the user's, then to the code as given.
 */
#include "quillo/translate/TranslationLanguage.h"

#include "platform/foundation/Locale.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>

namespace quillo::translate {

namespace {

// Compares the whole code, not the base code: "ar-EG" ranks 2 and takes its place by name.
int rank(const std::string& code)
{
    if (code == "ar")
        return 0;
    if (code == "en")
        return 1;
    return 2;
}

}  // namespace

std::string TranslationLanguage::baseCode() const
{
    // Leading hyphens are skipped: in "-en-US" the part runs from 1 to 3, giving "en". An empty
    // code, or one of hyphens alone, comes back unchanged.
    const std::size_t start = code.find_first_not_of('-');
    if (start == std::string::npos)
        return code;
    const std::size_t end = code.find('-', start);
    return code.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string TranslationLanguage::name() const
{
    const std::string locale = foundation::userLocale();
    const auto found = foundation::languageDisplayName(baseCode(), locale);
    return found ? foundation::capitalizingWords(*found, locale) : code;
}

std::string TranslationLanguage::nativeName() const
{
    const auto found = foundation::languageDisplayName(baseCode(), code);
    return found ? foundation::capitalizingWords(*found, code) : name();
}

std::string TranslationLanguage::label() const
{
    const std::string own = nativeName(), local = name();
    namespace unicode = foundation::unicode;
    if (unicode::equals(own, local, unicode::TextOptions::caseInsensitive))
        return local;
    return own + " · " + local;
}

bool TranslationLanguage::isRightToLeft() const { return foundation::isRightToLeftLanguage(baseCode()); }

std::vector<TranslationLanguage> TranslationLanguage::sorted(std::vector<TranslationLanguage> languages)
{
    const std::string locale = foundation::userLocale();
    struct Keyed {
        TranslationLanguage language;
        int rank;
        std::string name;
    };
    std::vector<Keyed> keyed;
    for (auto& l : languages) {
        // Rank and name are read before the move below empties the language; keeping them also
        // spares a name lookup at every comparison.
        const int r = rank(l.code);
        std::string n = l.name();
        keyed.push_back({std::move(l), r, std::move(n)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return foundation::localizedCaseInsensitiveCompare(a.name, b.name, locale) < 0;
    });
    std::vector<TranslationLanguage> out;
    for (auto& k : keyed)
        out.push_back(std::move(k.language));
    return out;
}

}  // namespace quillo::translate
