#pragma once

#include "platform/graphics/Geometry.h"
#include "quillo/pdf/overlay/OverlayItem.h"

#include <span>

namespace quillo::graphics {
class Canvas;
struct TextStyle;
}

namespace quillo::pdf {

// Draws a page's items onto a canvas whose user space is the displayed page in
// points (origin top-left, y down), with the page content already there. The
// engine's burn-in and the editor's page previews both draw through here, so
// what is seen is what is saved. Items are drawn in order, each over the ones
// before, each turned about its own centre; blur and field items draw nothing
// (the engine pixelates blurs and writes fields as widgets), nor does a
// picture that does not decode. The canvas's state is left as it was found.
struct OverlayRenderer {
    OverlayRenderer() = delete;

    static void draw(std::span<const OverlayItem> items, graphics::Canvas& canvas, graphics::Size pageSize);

    // How a watermark's text is set, on one line at its natural size: what
    // the editor measures to lay a tiled watermark out as the file gets it.
    static graphics::TextStyle labelAttributes(const OverlayItem::TextStyle& style, graphics::Size pageSize);
};

}  // namespace quillo::pdf
