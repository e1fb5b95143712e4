/*
 * Has ZXing encode the text at one pixel per module, then enlarges that matrix into the returned
 * image.
 */
#include "platform/vision/QRCodeImage.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace quillo::vision {

std::optional<imaging::Image> qrCodeImage(std::string_view text, double size)
{
    ZXing::BitMatrix matrix;
    try {
        // Levels 0-8 map onto L, M, Q, H in pairs: 2 is M.
        matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                     .setEncoding(ZXing::CharacterSet::UTF8)
                     .setEccLevel(2)
                     .setMargin(4)
                     .encode(std::string(text), 0, 0);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const int modules = matrix.width();
    if (modules <= 0)
        return std::nullopt;
    // Rounded down, so the image exceeds `size` only at factor 1: for 29 modules, quiet zone
    // included, a size of 100 gives factor 3 and 87 pixels, while 20 gives 0, raised to 1.
    const int factor = std::max(1, static_cast<int>(std::floor(size / modules)));
    imaging::Image image(modules * factor, modules * factor);
    // Integer division repeats each module as a square block: at factor 3, pixels 0 to 2 read
    // module 0.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.at(x, y) = matrix.get(x / factor, y / factor) ? 0xFF000000u : 0xFFFFFFFFu;
    return image;
}

}  // namespace quillo::vision
