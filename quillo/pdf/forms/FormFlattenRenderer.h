#pragma once

#include "platform/graphics/Geometry.h"
#include "quillo/pdf/forms/PDFFormField.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillo::graphics {
class Canvas;
}

// Paints the answers of a filled form into a page as it is drawn anew, so that
// they stay visible once the form's fields are removed. It decides nothing
// about which answers exist: a check box or radio answer given here is drawn
// ticked, a text answer as its text, a signature as its image.
namespace quillo::pdf::FormFlattenRenderer {

struct Answer {
    PDFFormField field;                         // kind, frame and isRTL steer the drawing
    std::string value;                          // text, dropdown and list answers
    std::optional<std::vector<std::uint8_t>> image;  // encoded signature image (PNG or JPEG)
};

// Draws the answers in order on a canvas whose origin is the page's top-left
// corner, y down, one unit per point. Draws nothing for an empty list.
void draw(const std::vector<Answer>& answers, graphics::Canvas& canvas, graphics::Size pageSize);

// Font sizes in points for a field height `h`.
double singleLineFontSize(double h);
double multilineFontSize(double h);

}  // namespace quillo::pdf::FormFlattenRenderer
