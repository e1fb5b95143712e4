#pragma once

// JPEG data given an EXIF block as a camera writes one, for tests of what is
// read from it.

#include <cstdint>
#include <optional>
#include <vector>

namespace quillo::test {

// `jpeg` with an EXIF block after its start: a first directory holding the
// orientation 1 and, unless `focal` is none, a pointer to the camera's own
// directory holding the focal length for the 35 mm frame, `focal`; in the
// byte order `little` (Intel) or not (Motorola).
inline std::vector<std::uint8_t> withFocalLength(std::vector<std::uint8_t> jpeg, bool little, std::optional<std::uint16_t> focal)
{
    std::vector<std::uint8_t> tiff;
    const auto put16 = [&](std::uint16_t v) {
        tiff.push_back(std::uint8_t(little ? v : v >> 8));
        tiff.push_back(std::uint8_t(little ? v >> 8 : v));
    };
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            tiff.push_back(std::uint8_t(v >> (little ? 8 * i : 8 * (3 - i))));
    };
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        put16(tag);
        put16(type);
        put32(1);
        if (type == 3) {
            put16(std::uint16_t(value));
            put16(0);
        } else {
            put32(value);
        }
    };
    tiff.push_back(little ? 'I' : 'M');
    tiff.push_back(little ? 'I' : 'M');
    put16(42);
    put32(8);
    put16(focal ? 2 : 1);
    entry(0x0112, 3, 1);
    const std::uint32_t camera = 8 + 2 + 2 * 12 + 4;
    if (focal)
        entry(0x8769, 4, camera);
    put32(0);
    if (focal) {
        put16(1);
        entry(0xA405, 3, *focal);
        put32(0);
    }
    std::vector<std::uint8_t> segment{0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    const std::size_t length = segment.size() - 2;
    segment[2] = std::uint8_t(length >> 8);
    segment[3] = std::uint8_t(length);
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

}  // namespace quillo::test
