#include "quillo/pdf/forms/ArabicScript.h"

#include "platform/foundation/ScriptBlocks.h"
#include "platform/foundation/Unicode.h"

namespace quillo::pdf {

bool isArabicScalar(char32_t c)
{
    // The Arabic blocks but Arabic Extended-A, as the header says.
    return foundation::unicode::isInArabicBlocks(c) && !(c >= 0x08A0 && c <= 0x08FF);
}

bool containsArabic(std::string_view text)
{
    for (char32_t c : foundation::unicode::decodeUtf8(text))
        if (isArabicScalar(c))
            return true;
    return false;
}

}  // namespace quillo::pdf
