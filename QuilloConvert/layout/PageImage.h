#pragma once

#include "QuilloConvert/layout/VisionWords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillo::pdfdoc {
class Page;
}

namespace quillo::convert {

namespace TableText {

// A page drawn in 8-bit grey for the ink test: rows top first, 0 black, 255 white.
struct PageRaster {
    std::vector<std::uint8_t> pixels;
    std::size_t width = 0;        // pixels of a row that hold the page
    std::size_t bytesPerRow = 0;  // at least the width
    std::size_t height = 0;
    double scale = 1.5;  // pixels per point
    friend bool operator==(const PageRaster&, const PageRaster&) = default;
};

}  // namespace TableText

// What the recognition stages see of a page's drawing: its words as text
// recognition reads them, its grey raster and its media box. Each is made
// when a stage asks for it, once per ask; a stage asks once per call.
class PageImage {
public:
    virtual ~PageImage() = default;
    // The recognised words in recognition order; absent when recognition fails.
    virtual std::optional<std::vector<VisionWords::Word>> words() const = 0;
    // Absent when the page cannot be drawn.
    virtual std::optional<TableText::PageRaster> raster() const = 0;
    virtual Rect bounds() const = 0;  // the media box
};

// A PDF page read by a recogniser (the system's when none is given) for the
// languages "ar" and "en-US" at scale 2, and drawn at 1.5 pixels a point.
// The page and the recogniser must outlive it.
class RenderedPage final : public PageImage {
public:
    explicit RenderedPage(const pdfdoc::Page& page);
    RenderedPage(const pdfdoc::Page& page, const VisionWords::Recognizer& recognizer);
    ~RenderedPage() override;

    std::optional<std::vector<VisionWords::Word>> words() const override;
    std::optional<TableText::PageRaster> raster() const override;
    Rect bounds() const override;

private:
    const pdfdoc::Page& m_page;
    std::unique_ptr<VisionWords::Recognizer> m_own;
    const VisionWords::Recognizer& m_recognizer;
};

namespace TableText {

// The media box drawn unrotated at `scale` pixels a point over white, in
// grey from the luminance of its colours; absent when under 1 pixel a side
// or when drawing fails.
std::optional<PageRaster> raster(const pdfdoc::Page& page, double scale = 1.5);

}  // namespace TableText

}  // namespace quillo::convert
