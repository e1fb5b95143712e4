#pragma once

#include <cstdint>
#include <vector>

namespace quillo::test {

// Photos made by code for the filter and detector tests, and measurements of
// the images those return. Numbers only: no image type leaves this helper.

struct PagePhotoOptions {
    int width = 480;           // stored size
    int height = 360;
    double shadow = 0.35;      // darkening towards the right edge, 0 to 1
    bool blueInk = true;       // handwriting in saturated blue
    bool darkRed = true;       // a dark saturated mark (brightness about 0.3)
    double noise = 0;          // standard deviation in 8-bit levels
    int orientation = 1;       // EXIF tag written into the JPEG
    bool png = false;
};

// A page of text filling the picture, with uneven light, blue handwriting
// across its middle band and a dark red stamp in the lower band.
std::vector<std::uint8_t> pagePhoto(const PagePhotoOptions& options = {});

struct Region {
    double x0, y0, x1, y1;  // fractions of the upright image
};

// Regions of pagePhoto(): paper only, blue ink, the dark red stamp and black text.
inline constexpr Region kPaperLeft{0.03, 0.03, 0.12, 0.97};
inline constexpr Region kPaperRight{0.88, 0.03, 0.97, 0.97};
inline constexpr Region kBlueInk{0.3, 0.45, 0.7, 0.5};
inline constexpr Region kRedStamp{0.3, 0.8, 0.45, 0.88};

struct Stats {
    int width = 0;
    int height = 0;
    bool isPng = false;
    double meanLuma = 0;
    double stddevLuma = 0;
    double meanSaturation = 0;  // (max − min) ÷ max, averaged
    double maxChannelSpread = 0;  // largest |r − g|, |g − b| of any pixel
    int distinctLumaValues = 0;
    double sharpness = 0;  // variance of the Laplacian
};

Stats measure(const std::vector<std::uint8_t>& encoded, Region region = {0, 0, 1, 1});

// A 12-megapixel (4032 × 3024) page photo, JPEG.
std::vector<std::uint8_t> twelveMegapixelPhoto();

// A white A4 page with text, seen in perspective on a dark desk, as JPEG. The
// corners are written to `corners` (TL, TR, BR, BL, fractions of the picture).
std::vector<std::uint8_t> pageInPerspective(int width, int height, const double (&corners)[4][2], int orientation = 1);

// Correlation (−1 to 1) of two images' luma after both are scaled to 200 × 280.
double similarity(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

// The flat page that pageInPerspective() shows, as JPEG of `width` × `height`.
std::vector<std::uint8_t> flatPage(int width, int height);

}  // namespace quillo::test
