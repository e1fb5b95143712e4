/*
 * Tells dark ink from light by an unweighted sum of its colour bytes: 0x858585 gives 399 and is
 * dark, 0x868686 gives 402 and is not.
 */
#include "quillo/pdf/text/FoundTextLine.h"

namespace quillo::pdf {

bool FoundTextLine::isDarkText() const
{
    return ((colorHex >> 16) & 0xFF) + ((colorHex >> 8) & 0xFF) + (colorHex & 0xFF) < 400;
}

}  // namespace quillo::pdf
