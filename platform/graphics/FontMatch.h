#pragma once

#include <string>

namespace quillo::graphics {

// Whether fontconfig's best match for `family` is that very family. Its match
// always answers with some face, so a missing family comes back as the
// fallback (for "Kristi" without the font, "Noto Sans"), which does not count.
// Families compare without regard to case, as fontconfig compares them. The
// configuration is read again first when its files or font folders changed,
// so a font installed while the program runs is found.
bool hasFontFamily(const std::string& family);

}  // namespace quillo::graphics
