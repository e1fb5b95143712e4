#pragma once

#include <string_view>

namespace quillo::pdf {

// The program's right-to-left test: true when the UTF-8 text holds a scalar of
// the Arabic blocks (U+0600–06FF, U+0750–077F, U+FB50–FDFF, U+FE70–FEFF).
// Hebrew, Syriac and Arabic Extended-A deliberately do not count.
bool containsArabic(std::string_view text);

bool isArabicScalar(char32_t scalar);

}  // namespace quillo::pdf
