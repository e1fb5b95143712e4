/*
 * Turns item styles, frames and page sizes into ready measures for drawing; each function works
 * alone and its result depends on its arguments. Sizes that scale with the frame or page mostly
 * have a lower bound, which keeps small items visible. Tiled text is laid out with the burn-in's
 * attributes and origins, then shifted into the item's frame.
 */
#include "quillo/editor/ItemLook.h"

#include "platform/graphics/Canvas.h"
#include "quillo/editor/PageCanvas.h"
#include "quillo/pdf/overlay/OverlayLayout.h"
#include "quillo/pdf/overlay/OverlayRenderer.h"

#include <algorithm>

namespace quillo::editor {

using graphics::Point;
using graphics::Rect;
using graphics::Size;
using Form = OverlayItem::ShapeStyle::Form;
using FieldShape = pdf::FormFieldStyle::Shape;

ItemLook::Shape ItemLook::shape(const OverlayItem::ShapeStyle& style, Size frame, Size page)
{
    Shape out;
    const double m = std::min(page.width, page.height);
    const double l = style.relativeLineWidth * m;
    // Thin lines are raised to 1 point, while l keeps the true width for the head below: 0.002 of
    // a 400-point side is 0.8, so the line gets 1.
    out.lineWidth = std::max(1.0, l);
    // A highlight at opacity 0.8 gets 0.8 × 0.45 = 0.36, and one at 0.3 gets 0.3 × 0.3 = 0.09.
    out.alpha = style.form == Form::highlight ? style.opacity * std::min(style.opacity, 0.45) : style.opacity;
    const double w = frame.width, mid = frame.height / 2;
    out.head = std::max(0.18 * w, l > 1 ? 3 * l : 3.0);
    // The shaft stops inside the head, so its blunt end does not show at the tip. With w = 100 and
    // l = 2 the head is 18 long: the shaft ends at 89.2 and the head's base is at 82.
    out.shaftEnd = {style.form == Form::arrow ? w - 0.6 * out.head : w, mid};
    out.tip = {w, mid};
    out.baseTop = {w - out.head, mid - 0.55 * out.head};
    out.baseBottom = {w - out.head, mid + 0.55 * out.head};
    return out;
}

ItemLook::Field ItemLook::field(const pdf::FormFieldStyle& style, Size frame)
{
    Field out;
    out.isToggle = pdf::isToggle(style.shape);
    out.isCircle = style.shape == FieldShape::radio;
    out.cornerRadius = out.isToggle ? 2 : 3;
    out.showsLabelRow = frame.height > 14 && !out.isToggle;
    out.fontSize = std::min(frame.height * 0.5, 11.0);
    // A frame of 20 by 12 gives 7.2, and one of 6 by 6 is raised from 3.6 to 5.
    out.toggleSymbolSize = std::max(5.0, 0.6 * std::min(frame.width, frame.height));
    out.toggleSymbol = out.isCircle ? "circle" : "square";
    out.symbol = std::string(pdf::symbol(style.shape));
    out.labelText = style.label;
    // The label wins, then the name with underscores as spaces ("first_name" reads "first name"),
    // then the shape's title.
    if (out.labelText.empty()) {
        out.labelText = style.name;
        std::replace(out.labelText.begin(), out.labelText.end(), '_', ' ');
    }
    if (out.labelText.empty())
        out.labelText = std::string(pdf::title(style.shape));
    out.required = style.required;
    out.isRTL = style.isRTL;
    return out;
}

ItemLook::Skeleton ItemLook::skeleton(Size page)
{
    Skeleton out;
    // A page 780 points high gives u = 30; below 156 points the unit stays at 6.
    const double u = std::max(page.height / 26, 6.0);
    out.unit = u;
    const double inner = page.width * 0.82;
    const double spacing = u * 0.45;
    double y = u * 1.4;
    const auto block = [&](double width, double height) {
        out.blocks.push_back({u * 1.4, y, width, height});
        y += height + spacing;
    };
    // A gap adds the spacing once more, on top of the one after the last block: at u = 30 the
    // heading ends at 69 and the first line starts at 111.
    const auto gap = [&](double height) { y += height + spacing; };
    block(page.width * 0.46 * 0.82, u * 0.9);
    gap(u * 0.5);
    for (int i = 0; i < 7; ++i)
        block(inner * (i < 6 ? 0.92 : 0.52), u * 0.5);
    gap(u * 0.6);
    for (int i = 0; i < 4; ++i)
        block(inner * (i < 3 ? 0.88 : 0.4), u * 0.5);
    return out;
}

ItemLook::Tiles ItemLook::tiles(const OverlayItem& item, Size page)
{
    Tiles out;
    const auto* tiled = std::get_if<OverlayItem::TiledText>(&item.kind);
    if (!tiled)
        return out;
    const auto attributes = pdf::OverlayRenderer::labelAttributes(tiled->style, page);
    out.fontSize = attributes.font.size;
    // Measured by the burn-in's own text layout, on a canvas of this thread.
    thread_local graphics::BitmapContext measuring(1, 1);
    out.textSize = measuring.canvas().measureText(tiled->style.string, attributes);
    // The origins are worked out on the page from the item's own rectangle; subtracting the canvas
    // frame's corner makes them relative to that frame.
    const Rect r = item.frame(page).standardized();
    const Rect frame = PageCanvas::itemFrame(item, page);
    for (const Point p : pdf::OverlayLayout::tileOrigins(out.textSize, tiled->spacing,
                                                         pdf::OverlayLayout::tiledArea(r, item.rotation, page), page))
        out.origins.push_back({p.x - frame.minX(), p.y - frame.minY()});
    return out;
}

}  // namespace quillo::editor
