#pragma once

#include "platform/graphics/Canvas.h"

#include <array>
#include <optional>
#include <string_view>

namespace quillo::pdf {

// The lines a blank page is printed with.
enum class PageRuling { plain, lined, grid, dotted };

inline constexpr std::array<PageRuling, 4> kAllPageRulings{PageRuling::plain, PageRuling::lined, PageRuling::grid,
                                                           PageRuling::dotted};

std::string_view rawValue(PageRuling ruling);
std::optional<PageRuling> pageRulingFromRawValue(std::string_view raw);

// Lines 7 mm apart inside a 1.6-spacing margin, a 5 mm grid, or 5 mm dots, in
// a light blue-grey; plain draws nothing and leaves the canvas as it was.
void drawRuling(PageRuling ruling, graphics::Canvas& canvas, graphics::Size pageSize);

}  // namespace quillo::pdf
