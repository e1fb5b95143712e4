/*
 * Reduces fontconfig's best match to a yes or no: the answer is yes only when one of the matched
 * face's own family names equals the name asked for.
 */
#include "platform/graphics/FontMatch.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace quillo::graphics {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

}  // namespace

bool hasFontFamily(const std::string& family)
{
    if (family.empty() || !FcInit())
        return false;
    // Cheap when nothing changed: it only compares modification times.
    FcConfigUptoDate(nullptr);
    const auto* name = reinterpret_cast<const FcChar8*>(family.c_str());
    PatternPtr pattern(FcPatternCreate());
    // The pattern takes only the family, so weight and slant are left to the defaults filled in
    // below.
    if (!pattern || !FcPatternAddString(pattern.get(), FC_FAMILY, name))
        return false;
    // Substitution can add configured aliases to the pattern, so the check at the end compares
    // with the caller's name and not with the pattern's.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch)
        return false;
    // A face may carry several family names (localised ones among them).
    FcChar8* found = nullptr;
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &found) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(found, name) == 0)
            return true;
    return false;
}

}  // namespace quillo::graphics
