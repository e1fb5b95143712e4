#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillo::cameradevice {

// One video frame as the camera delivers it: 8-bit BGR, rows top to bottom with
// no padding, in the sensor's own (landscape) orientation. The pixels are shared
// and never changed once delivered, so handing a frame to another queue copies
// nothing.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> bgr;
    std::chrono::system_clock::time_point time;

    bool isEmpty() const { return width <= 0 || height <= 0 || !bgr; }
    int stride() const { return width * 3; }
};

}  // namespace quillo::cameradevice
