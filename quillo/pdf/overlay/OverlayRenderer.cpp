/*
 * Paints overlay items by turning the canvas about an item's centre and then drawing it as if it
 * were upright. The kind of the item picks the drawing helper, which sets its own colours and
 * modes and leaves them set. The save and restore around each item are therefore what keep one
 * item's rotation, line style or blending from reaching the next. Sizes come from the shared
 * layout rules, and text is measured before it is placed.
 */
#include "quillo/pdf/overlay/OverlayRenderer.h"

#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/overlay/OverlayLayout.h"

#include <algorithm>
#include <numbers>

namespace quillo::pdf {

namespace {

using graphics::Canvas;
using graphics::Color;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

// Shared by wrapped text and labels, which differ just in alignment and wrapping, so size, weight
// and colour cannot drift apart between them.
graphics::TextStyle textAttributes(const OverlayItem::TextStyle& style, Size page, graphics::TextAlignment alignment,
                                   bool wraps)
{
    graphics::TextStyle out;
    out.font.face = graphics::FontFace::system;
    out.font.size = OverlayLayout::fontSize(style.relativeSize, page);
    out.font.weight = style.isBold ? 700 : 400;
    out.color = Color::rgb(style.colorHex, style.opacity);
    out.alignment = alignment;
    out.wraps = wraps;
    return out;
}

// A watermark text: one line per paragraph at its natural size, centred on
// the item and not clipped to it.
void drawLabel(Canvas& canvas, const OverlayItem::TextStyle& style, Point centre, Size page)
{
    const auto attributes = OverlayRenderer::labelAttributes(style, page);
    const Size natural = canvas.measureText(style.string, attributes);
    // The box is exactly the measured size: 100 by 20 centred on (300, 400) starts at (250, 390).
    // The item's own width and height play no part.
    canvas.drawText(style.string, attributes,
                    {centre.x - natural.width / 2, centre.y - natural.height / 2, natural.width, natural.height});
}

// Text wrapped to the item's width, each line centred, the block centred
// vertically on the item; taller text overflows above and below.
void drawText(Canvas& canvas, const OverlayItem::TextStyle& style, const Rect& r, Size page)
{
    const auto attributes = textAttributes(style, page, graphics::TextAlignment::center, true);
    // Measured at the same width it is drawn with, so the line breaks match. Text 120 high in an
    // 80 high item centred at 400 starts at 340, 20 above the item's top.
    const double h = canvas.measureText(style.string, attributes, r.width).height;
    canvas.drawText(style.string, attributes, {r.minX(), r.midY() - h / 2, r.width, h});
}

// The string repeated on a staggered grid that covers the item (within the
// page's reach) and a margin of one step around it.
void drawTiled(Canvas& canvas, const OverlayItem::TextStyle& style, double spacing, const Rect& r, double rotation,
               Size page)
{
    const auto attributes = OverlayRenderer::labelAttributes(style, page);
    const Size natural = canvas.measureText(style.string, attributes);
    // The origins lie in the item's unturned frame and the canvas is already turned, so the
    // rotation is passed on just to find which part of the rectangle can reach the page.
    for (const Point origin :
         OverlayLayout::tileOrigins(natural, spacing, OverlayLayout::tiledArea(r, rotation, page), page))
        canvas.drawText(style.string, attributes, {origin.x, origin.y, natural.width, natural.height});
}

void drawShape(Canvas& canvas, const OverlayItem::ShapeStyle& style, const Rect& r, Size page)
{
    using Form = OverlayItem::ShapeStyle::Form;
    const double s = std::min(page.width, page.height);
    const Color c = Color::rgb(style.colorHex, style.opacity);
    // A relative width of 0.004 on a 600 point shorter side gives 2.4; the floor of half a point
    // keeps very thin lines visible.
    const double lw = std::max(0.5, style.relativeLineWidth * s);
    canvas.setStrokeColor(c);
    canvas.setFillColor(c);
    canvas.setLineWidth(lw);
    canvas.setLineCap(graphics::LineCap::round);
    switch (style.form) {
    case Form::rectangle:
    case Form::ellipse: {
        // A stroke spreads half its width to either side of the path, so the inset puts its outer
        // edge on the frame. Filled shapes get the same inset: with a width of 4, a 100 by 50
        // frame is filled as 96 by 46.
        const Rect inner = r.insetBy(lw / 2, lw / 2);
        canvas.beginPath();
        if (style.form == Form::rectangle)
            canvas.addRect(inner);
        else
            canvas.addEllipse(inner);
        if (style.isFilled)
            canvas.fillPath();
        else
            canvas.strokePath();
        break;
    }
    // Runs along the middle of the frame; any slant comes from the item's rotation, and the
    // frame's height does not matter.
    case Form::line:
        canvas.beginPath();
        canvas.moveTo({r.minX(), r.midY()});
        canvas.lineTo({r.maxX(), r.midY()});
        canvas.strokePath();
        break;
    case Form::arrow: {
        // The head's length. For a frame 200 wide and a line of 2 it is 36; the 3 * lw floor keeps
        // the head wider than the shaft on short arrows.
        const double a = std::max(3 * lw, 0.18 * r.width);
        canvas.beginPath();
        canvas.moveTo({r.minX(), r.midY()});
        // The shaft stops inside the head, 21.6 before the tip in that example, while the head's
        // base is 36 before it. The round cap is hidden there and does not blunt the tip.
        canvas.lineTo({r.maxX() - 0.6 * a, r.midY()});
        canvas.strokePath();
        canvas.beginPath();
        canvas.moveTo({r.maxX(), r.midY()});
        canvas.lineTo({r.maxX() - a, r.midY() - 0.55 * a});
        canvas.lineTo({r.maxX() - a, r.midY() + 0.55 * a});
        canvas.closePath();
        canvas.fillPath(graphics::FillRule::winding);
        break;
    }
    case Form::highlight:
        // Multiplying darkens what lies beneath instead of covering it, so dark text stays
        // readable. The mode remains set until draw restores the canvas.
        canvas.setBlendMode(graphics::BlendMode::multiply);
        // Replaces the fill colour set above: opacity 1 becomes 0.45, while 0.3 stays 0.3.
        canvas.setFillColor(Color::rgb(style.colorHex, std::min(style.opacity, 0.45)));
        canvas.fillRect(r);
        break;
    }
}

void drawImage(Canvas& canvas, const OverlayItem::ImagePayload& payload, const Rect& r)
{
    // The dimensions are needed before drawing to fit the picture into its frame.
    const auto info = imaging::probe(payload.data());
    if (!info)
        return;
    const Size natural{double(info->uprightWidth()), double(info->uprightHeight())};
    canvas.drawEncodedImage(payload.data(), OverlayLayout::imageRect(natural, r, payload.stretches));
}

}  // namespace

graphics::TextStyle OverlayRenderer::labelAttributes(const OverlayItem::TextStyle& style, Size page)
{
    // Measuring and drawing must both use this style, or the measured box would not match the
    // text.
    return textAttributes(style, page, graphics::TextAlignment::left, false);
}

void OverlayRenderer::draw(std::span<const OverlayItem> items, Canvas& canvas, Size page)
{
    for (const OverlayItem& item : items) {
        canvas.save();
        const Rect r = item.frame(page);
        // Transforms apply to points in reverse order of these calls: the centre moves to the
        // origin, the turn happens there, and the centre moves back. Swapping the translations
        // would swing the item away from its place.
        canvas.translate(r.midX(), r.midY());
        canvas.rotate(item.rotation * std::numbers::pi / 180);
        canvas.translate(-r.midX(), -r.midY());
        std::visit(
            [&](const auto& kind) {
                using K = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<K, OverlayItem::Text>) {
                    // An item without a role compares unequal here and takes the wrapped path.
                    if (item.annotationRole == OverlayItem::AnnotationRole::watermark)
                        drawLabel(canvas, kind.style, {r.midX(), r.midY()}, page);
                    else
                        drawText(canvas, kind.style, r, page);
                } else if constexpr (std::is_same_v<K, OverlayItem::TiledText>) {
                    drawTiled(canvas, kind.style, kind.spacing, r, item.rotation, page);
                } else if constexpr (std::is_same_v<K, OverlayItem::Shape>) {
                    drawShape(canvas, kind.style, r, page);
                } else if constexpr (std::is_same_v<K, OverlayItem::Image>) {
                    drawImage(canvas, kind.payload, r);
                }
                // Blur and field items are not drawn here.
            },
            item.kind);
        canvas.restore();
    }
}

}  // namespace quillo::pdf
