#pragma once

#include "platform/imaging/Image.h"

#include <cstdint>
#include <vector>

namespace quillo::signature::test {

// A photo of a signature on off-white paper, as a phone takes it: paper of
// RGB 238, 234, 222 with ±8 of noise per channel, and near-black ink in an
// "L" laid on its side — a thick stroke down the left of the ink box and a
// long one along its bottom — so a wrong turn or a missing crop shows. The
// box is the middle of the picture: from 20 % to 80 % across and 40 % to
// 60 % down, upright.
struct SignaturePhoto {
    int width = 1200;   // upright
    int height = 900;
    int orientation = 1;  // the EXIF tag; the stored pixels are turned to match
    double quality = 0.92;
};

struct InkBox {
    int x0, y0, x1, y1;  // inclusive, in upright pixels
};

InkBox inkBox(const SignaturePhoto& photo);
// The upright picture itself.
imaging::Image signaturePicture(const SignaturePhoto& photo);
// The JPEG: pixels stored turned back so that the tag makes them upright.
std::vector<std::uint8_t> signaturePhotoJPEG(const SignaturePhoto& photo);

}  // namespace quillo::signature::test
