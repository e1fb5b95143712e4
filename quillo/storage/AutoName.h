#pragma once

#include "platform/foundation/Date.h"

#include <cstdint>
#include <string>

namespace quillo::storage {

// What kind of document a name is made for, when the user is not asked.
enum class AutoNameKind : std::uint8_t {
    scan = 0,
    idCard = 1,
    passport = 2,
    idPhoto = 3,
    book = 4,
    whiteboard = 5,
    slides = 6,
    document = 7,
    merged = 8,
    imported = 9,
    translated = 10,
};

// A stored raw value; anything outside 0 to 10 reads as `scan`.
AutoNameKind autoNameKindFromRaw(std::uint8_t raw);
// The kind's localised word ("Scan", "ID", "Merged", ...).
std::string title(AutoNameKind kind);

// "Quillo_Scan_20240305_1407": the product prefix, the kind's word made safe
// for a file name, and the minute in the Gregorian calendar with Western
// digits in the device's time zone, whatever the locale.
std::string autoName(AutoNameKind kind, foundation::Date date);

}  // namespace quillo::storage
