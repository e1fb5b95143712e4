#pragma once

#include "platform/graphics/Canvas.h"
#include "quillo/pdf/engine/NormalizedRect.h"
#include "quillo/pdf/engine/PageScope.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the stamping pass draws on pages: page numbers, a text watermark and a
// signature. Each draws into the canvas of one redrawn page, origin at its
// top-left corner, y down, the page's displayed size in points.
namespace quillo::pdf {

enum class PageNumberPosition { topLeft, topCenter, topRight, bottomLeft, bottomCenter, bottomRight };

inline constexpr std::array<PageNumberPosition, 6> kAllPageNumberPositions{
    PageNumberPosition::topLeft,    PageNumberPosition::topCenter,    PageNumberPosition::topRight,
    PageNumberPosition::bottomLeft, PageNumberPosition::bottomCenter, PageNumberPosition::bottomRight};

std::string_view rawValue(PageNumberPosition position);
// Exact, case-sensitive.
std::optional<PageNumberPosition> pageNumberPositionFromRawValue(std::string_view raw);
bool isTopPosition(PageNumberPosition position);

struct PageNumberConfig {
    std::string format;  // "{n}" becomes the number, "{total}" the document's page count
    PageNumberPosition position = PageNumberPosition::bottomCenter;
    double fontSize = 12;
    bool isBold = false;
    graphics::Color textColor = graphics::Color::black();
    std::optional<graphics::Color> backgroundColor;  // a capsule behind the label
    double horizontalMargin = 0;  // from the left or right edge; unused when centred
    double verticalMargin = 0;    // from the top or bottom edge
    int startingNumber = 1;       // shown on the first numbered page
    PageScope scope = PageScope::allPages();

    // The label of the page with this ordinal among the numbered pages.
    std::string label(int pageIndex, int total) const;
    // Where the label of a w × h text goes on a page, origin top-left.
    graphics::Rect labelRect(graphics::Size text, graphics::Size pageSize) const;
    graphics::TextStyle textStyle() const;
    void draw(int pageIndex, int total, graphics::Canvas& canvas, graphics::Size pageSize) const;
};

struct WatermarkConfig {
    std::string text;
    double opacity = 0.3;
    double fontSize = 48;
    double rotation = -45;  // degrees, clockwise on the page
    graphics::Color color = graphics::Color::black();
    PageScope scope = PageScope::allPages();

    graphics::TextStyle textStyle() const;
    // One copy, centred on the page and turned about its centre; no tiling.
    void draw(graphics::Canvas& canvas, graphics::Size pageSize) const;
};

struct SignaturePlacement {
    std::vector<std::uint8_t> imageData;  // JPEG or PNG
    int pageIndex = 0;
    NormalizedRect frame;
    std::optional<std::string> signerName;
    bool includesDate = false;

    // "Signed by <name> · <date>", either part alone, or nothing; the date in
    // the user's locale, medium style.
    std::optional<std::string> caption(std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;
    // The image stretched over the clamped frame, the caption 4 points below
    // it (or on the bottom edge when there is no room).
    void draw(const std::optional<std::string>& caption, graphics::Canvas& canvas, graphics::Size pageSize) const;
};

}  // namespace quillo::pdf
