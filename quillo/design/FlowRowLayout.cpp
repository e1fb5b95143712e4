#include "quillo/design/FlowRowLayout.h"

#include <algorithm>

namespace quillo::design {

FlowRowLayout layOutFlowRow(std::span<const FlowSize> items, double spacing, double widthLimit)
{
    FlowRowLayout layout;
    layout.origins.reserve(items.size());
    double x = 0;  // the current row's width, each item counted with the spacing after it
    double y = 0;  // the finished rows' height, each with the spacing below it
    double rowHeight = 0;
    double widest = 0;  // the widest finished row, without its trailing spacing
    for (const FlowSize& item : items) {
        if (x > 0 && x + item.width > widthLimit) {
            widest = std::max(widest, x - spacing);
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        layout.origins.push_back({x, y});
        rowHeight = std::max(rowHeight, item.height);
        x += item.width + spacing;
    }
    layout.size = {std::min(widthLimit, std::max(widest, x - spacing)), y + rowHeight};
    return layout;
}

}  // namespace quillo::design
