#pragma once

// Filters that change one rectangle of a picture and leave the rest as it is:
// the hiding steps of redaction and of blurred overlay boxes.

namespace quillo::imaging {
struct Image;
}

namespace quillo::imageproc {

// Whole pixels, origin at the picture's top-left corner.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Square blocks `blockSize` pixels wide (1 at least) on a grid with a block
// corner at (centreX, centreY), each painted with the mean of the picture
// under it (also the part outside the rectangle). Only pixels inside the
// rectangle, clipped to the picture, change.
void pixelate(imaging::Image& image, PixelRect region, double blockSize, double centreX, double centreY);

// A Gaussian blur with a standard deviation of `radius` pixels (1 at least),
// the picture's edge pixels repeated outwards. Only pixels inside the
// rectangle, clipped to the picture, change.
void gaussianBlur(imaging::Image& image, PixelRect region, double radius);

// A copy of the rectangle, clipped to the picture; empty when nothing is left.
imaging::Image cropped(const imaging::Image& image, PixelRect region);

}  // namespace quillo::imageproc
