#pragma once

#include "platform/imaging/Image.h"

#include <optional>
#include <string_view>

namespace quillo::vision {

// A QR code of the text's UTF-8 bytes at error-correction level M, black on
// white with the standard four-module quiet zone, scaled by a whole factor so
// that it is about `size` pixels wide (never smaller than one pixel per
// module). Nothing when the text does not fit a QR code.
std::optional<imaging::Image> qrCodeImage(std::string_view text, double size);

}  // namespace quillo::vision
