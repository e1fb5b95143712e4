/*
 * Paints a made-up signature photo for the lifting tests. signaturePicture draws the upright
 * picture round the box inkBox gives; signaturePhotoJPEG turns it back, encodes it and adds the
 * orientation tag. The noise has a fixed seed, so equal parameters paint equal pixels.
 */
#include "tests/quillo/editor/signature/SignaturePhotos.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace quillo::signature::test {

namespace {

// The orientation whose turn undoes `orientation`'s.
int inverse(int orientation)
{
    switch (orientation) {
    case 6: return 8;
    case 8: return 6;
    default: return orientation;  // 1 to 5 and 7 undo themselves
    }
}

}  // namespace

InkBox inkBox(const SignaturePhoto& photo)
{
    return {photo.width / 5, photo.height * 2 / 5, photo.width * 4 / 5, photo.height * 3 / 5};
}

imaging::Image signaturePicture(const SignaturePhoto& photo)
{
    imaging::Image image(photo.width, photo.height);
    std::mt19937 noise(7);
    std::uniform_int_distribution<int> jitter(-8, 8);
    const auto box = inkBox(photo);
    const int thickness = std::max(3, photo.height / 100);
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            const bool inside = x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
            // At 1200 by 900 the box spans 240 to 960 by 360 to 540 and the thickness is 9, so
            // columns 240 to 248 and rows 532 to 540 are ink.
            const bool ink = inside && (x < box.x0 + thickness || y > box.y1 - thickness);
            const int base[3] = {ink ? 26 : 238, ink ? 24 : 234, ink ? 30 : 222};
            std::uint32_t pixel = 0xFF000000u;
            for (int c = 0; c < 3; ++c)
                pixel |= std::uint32_t(std::clamp(base[c] + jitter(noise), 0, 255)) << (16 - 8 * c);
            image.at(x, y) = pixel;
        }
    return image;
}

std::vector<std::uint8_t> signaturePhotoJPEG(const SignaturePhoto& photo)
{
    // With tag 6 the pixels are turned as tag 8 asks, so a 1200 by 900 picture is stored 900 by
    // 1200.
    const auto stored = imaging::applyOrientation(signaturePicture(photo), inverse(photo.orientation));
    auto jpeg = imaging::encodeJPEG(stored, photo.quality);
    if (!jpeg)
        throw std::runtime_error("fixture: cannot encode the signature photo");
    return quillo::test::pdf::tagOrientation(std::move(*jpeg), photo.orientation);
}

}  // namespace quillo::signature::test
