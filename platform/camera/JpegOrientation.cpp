#include "platform/camera/JpegOrientation.h"

#include <array>

namespace quillo::cameradevice {

void insertOrientationTag(std::vector<std::uint8_t>& jpeg, int orientation)
{
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || orientation < 1 || orientation > 8)
        return;
    // APP1 "Exif\0\0", a little-endian TIFF header and one IFD with one entry:
    // 0x0112 orientation, type SHORT, count 1, the value, then no next IFD.
    const auto o = static_cast<std::uint8_t>(orientation);
    const std::array<std::uint8_t, 36> app1{
        0xFF, 0xE1, 0x00, 0x22,                          // marker, length 34
        'E', 'x', 'i', 'f', 0x00, 0x00,                  //
        'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,    // TIFF header, IFD at 8
        0x01, 0x00,                                      // one entry
        0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,  // tag, SHORT, count 1
        o, 0x00, 0x00, 0x00,                             // value
        0x00, 0x00, 0x00, 0x00,                          // no next IFD
    };
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
}

}  // namespace quillo::cameradevice
