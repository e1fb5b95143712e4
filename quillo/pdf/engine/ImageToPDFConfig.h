#pragma once

#include "platform/graphics/Geometry.h"

#include <optional>

namespace quillo::pdf {

// How big each page made from an image is: a fixed size in points, or the
// image's own size at 150 pixels per inch (0.48 points per pixel), each side
// limited to 1 … 14400 points.
class PDFPageSizing {
public:
    static PDFPageSizing fixed(graphics::Size size) { return PDFPageSizing(size); }
    static PDFPageSizing fitImage() { return PDFPageSizing(); }
    static PDFPageSizing a4() { return fixed({595.2, 841.8}); }
    static PDFPageSizing letter() { return fixed({612, 792}); }

    bool isFitImage() const { return !m_size; }
    // The fixed size; absent for fitImage.
    const std::optional<graphics::Size>& fixedSize() const { return m_size; }

    friend bool operator==(const PDFPageSizing&, const PDFPageSizing&) = default;

private:
    PDFPageSizing() = default;
    explicit PDFPageSizing(graphics::Size size) : m_size(size) { }
    std::optional<graphics::Size> m_size;
};

struct ImageToPDFConfig {
    PDFPageSizing sizing = PDFPageSizing::fitImage();
    double marginFraction = 0;  // of the page's shorter side; 0 or less: none
    double imageQuality = 0.85;  // below 1: re-encoded as JPEG at this quality (at least 0.1)

    friend bool operator==(const ImageToPDFConfig&, const ImageToPDFConfig&) = default;
};

}  // namespace quillo::pdf
