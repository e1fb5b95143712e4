#pragma once

#include "QuilloConvert/layout/PageImage.h"

#include <optional>
#include <stdexcept>
#include <vector>

// A page's drawing given in code: the words recognition is to read (or a
// failure), and a raster when the ink test is to see one.
namespace quillo::test::layout {

class FakePageImage final : public quillo::convert::PageImage {
public:
    explicit FakePageImage(std::optional<std::vector<quillo::convert::VisionWords::Word>> words,
                           graphics::Rect bounds = {0, 0, 600, 800},
                           std::optional<quillo::convert::TableText::PageRaster> raster = std::nullopt)
        : m_words(std::move(words)), m_bounds(bounds), m_raster(std::move(raster))
    {
    }

    std::optional<std::vector<quillo::convert::VisionWords::Word>> words() const override
    {
        ++asks;
        if (throws)
            throw std::runtime_error("recognition failed");
        return m_words;
    }
    std::optional<quillo::convert::TableText::PageRaster> raster() const override { return m_raster; }
    graphics::Rect bounds() const override { return m_bounds; }

    bool throws = false;
    mutable int asks = 0;

private:
    std::optional<std::vector<quillo::convert::VisionWords::Word>> m_words;
    graphics::Rect m_bounds;
    std::optional<quillo::convert::TableText::PageRaster> m_raster;
};

}  // namespace quillo::test::layout
