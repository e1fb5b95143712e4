#include "quillo/pdf/forms/ArabicScript.h"

#include "platform/foundation/Unicode.h"

namespace quillo::pdf {

bool isArabicScalar(char32_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF)
        || (c >= 0xFE70 && c <= 0xFEFF);
}

bool containsArabic(std::string_view text)
{
    for (char32_t c : foundation::unicode::decodeUtf8(text))
        if (isArabicScalar(c))
            return true;
    return false;
}

}  // namespace quillo::pdf
