#pragma once

#include "platform/foundation/Json.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace quillo::foundation {

// Reads one JSON object from `in` member by member, handing each member to
// `member` as soon as its value ends, so only one member's value is held at a
// time (the file of a large map, read without its whole tree). What `member`
// throws ends the reading and is passed on. Throws DecodingError(syntax) for
// text that is not JSON, or that goes on after the object, and
// DecodingError(wrongType) when the text is JSON but not an object.
void parseJsonMembers(std::istream& in, const std::function<void(std::string key, Json value)>& member);

}  // namespace quillo::foundation
