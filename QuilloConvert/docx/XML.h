#pragma once

#include <string>
#include <string_view>

namespace quillo::convert::XML {

// The text made safe as XML character data and as a quoted attribute value:
// the five markup characters become entities, and every code point that XML
// 1.0 does not allow at all (controls other than tab, line feed and carriage
// return, surrogates, U+FFFE and U+FFFF) is dropped, so text from any PDF
// leaves the part well-formed. Malformed UTF-8 becomes U+FFFD. Everything
// else is copied as it is: no character references, no normalisation.
std::string escape(std::string_view text);

}  // namespace quillo::convert::XML
