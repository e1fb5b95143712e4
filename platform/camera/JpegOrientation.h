#pragma once

#include <cstdint>
#include <vector>

namespace quillo::cameradevice {

// Puts an EXIF block holding only the orientation tag (1 to 8) right after the
// JPEG's start marker, as a camera does for a photo taken turned. Data that is
// not a JPEG is left as it is.
void insertOrientationTag(std::vector<std::uint8_t>& jpeg, int orientation);

}  // namespace quillo::cameradevice
