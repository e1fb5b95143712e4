/*
 * Turns field frames given as fractions of the page into rectangles in points and paints an answer
 * in each: a tick, a dot, a fitted image, or text sized from the field's height. Nothing is kept
 * between answers, so where two frames overlap the later answer is painted over the earlier. The
 * tick and dot helpers save and restore the canvas state, so their pen and fill settings do not
 * reach the next answer.
 */
#include "quillo/pdf/forms/FormFlattenRenderer.h"

#include "platform/foundation/Unicode.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"

#include <algorithm>

namespace quillo::pdf::FormFlattenRenderer {

namespace {

using graphics::Canvas;
using graphics::Color;
using graphics::Point;
using graphics::Rect;

// The square of the rectangle's shorter side, centred on it and inset by
// `inset` of that side on every edge.
Rect centredSquare(const Rect& r, double inset)
{
    // A 30 by 10 rectangle at the origin gives a side of 10 starting at x 10; an inset of 0.18
    // takes 1.8 off each edge and leaves 6.4 by 6.4.
    const double side = std::min(r.width, r.height);
    const Rect square { r.midX() - side / 2, r.midY() - side / 2, side, side };
    return square.insetBy(inset * side, inset * side);
}

void drawTick(const Rect& r, Canvas& canvas)
{
    const double side = std::min(r.width, r.height);
    const Rect s = centredSquare(r, 0.18);
    canvas.save();
    canvas.setStrokeColor(Color::black());
    // The pen is 1.4 points wide for a side of 10 and at least 0.8, so a tiny box still shows its
    // tick.
    canvas.setLineWidth(std::max(0.14 * side, 0.8));
    canvas.setLineCap(graphics::LineCap::round);
    canvas.setLineJoin(graphics::LineJoin::round);
    canvas.beginPath();
    // With y running down, the stroke falls from the middle of the left edge to the bottom, then
    // rises to the top right corner.
    canvas.moveTo({ s.minX(), s.midY() });
    canvas.lineTo({ s.minX() + 0.36 * s.width, s.maxY() });
    canvas.lineTo({ s.maxX(), s.minY() });
    canvas.strokePath();
    canvas.restore();
}

void drawDot(const Rect& r, Canvas& canvas)
{
    canvas.save();
    canvas.setFillColor(Color::black());
    canvas.beginPath();
    canvas.addEllipse(centredSquare(r, 0.28));
    canvas.fillPath();
    canvas.restore();
}

void drawSignature(const std::optional<std::vector<std::uint8_t>>& image, const Rect& r, Canvas& canvas)
{
    if (!image)
        return;
    const auto info = imaging::probe(*image);
    if (!info)
        return;
    Rect target = r;
    const double w = info->uprightWidth(), h = info->uprightHeight();
    // One scale for both directions keeps the proportions: a 200 by 100 image in a 100 by 100
    // field is scaled by 0.5 to 100 by 50 and centred. The check also keeps the divisions away
    // from zero.
    if (w > 0 && h > 0 && r.width > 0 && r.height > 0) {
        const double scale = std::min(r.width / w, r.height / h);
        target = { r.midX() - w * scale / 2, r.midY() - h * scale / 2, w * scale, h * scale };
    }
    canvas.drawEncodedImage(*image, target);
}

void drawText(const std::string& value, const PDFFormField& field, const Rect& r, Canvas& canvas)
{
    const std::string text = foundation::unicode::trimmingWhitespaceAndNewlines(value);
    if (text.empty())
        return;
    const bool multiline = field.kind == PDFFormField::Kind::multilineText;
    graphics::TextStyle style;
    style.font.face = graphics::FontFace::system;
    style.font.size = multiline ? multilineFontSize(r.height) : singleLineFontSize(r.height);
    style.color = Color::black();
    // Flush right for right-to-left fields, whatever the script of the answer.
    style.alignment = field.isRTL ? graphics::TextAlignment::right : graphics::TextAlignment::left;
    style.wraps = multiline;
    style.truncation = multiline ? graphics::Truncation::none : graphics::Truncation::tail;

    // The side margin is 2 points for a field 50 wide and stays at 3 from a width of 75 on.
    const double inset = std::min(0.04 * r.width, 3.0);
    const Rect box { r.x + inset, r.y, r.width - 2 * inset, r.height };
    if (multiline) {
        canvas.drawText(text, style, box);
        return;
    }
    const double height = canvas.measureText(text, style, box.width).height;
    canvas.drawText(text, style, { box.x, box.midY() - height / 2, box.width, height });
}

}  // namespace

double singleLineFontSize(double h)
{
    // A height of 20 gives 12.4; the limits of 6 and 22 take over below about 9.7 and above about
    // 35.5.
    return std::min(std::max(0.62 * h, 6.0), 22.0);
}

double multilineFontSize(double h)
{
    // A height of 60 gives 9.6; up to 50 it stays at 8, and from 81.25 on at 13.
    return std::min(std::max(0.16 * h, 8.0), 13.0);
}

void draw(const std::vector<Answer>& answers, Canvas& canvas, graphics::Size pageSize)
{
    for (const Answer& answer : answers) {
        const Rect& f = answer.field.frame;
        const Rect r { pageSize.width * f.x, pageSize.height * f.y, pageSize.width * f.width, pageSize.height * f.height };
        // Tested in points after scaling, so the same fractional frame can be drawn on a large
        // page and skipped on a small one.
        if (r.width <= 1 || r.height <= 1)
            continue;
        switch (answer.field.kind) {
        case PDFFormField::Kind::checkbox:
            drawTick(r, canvas);
            break;
        case PDFFormField::Kind::radio:
            drawDot(r, canvas);
            break;
        case PDFFormField::Kind::signature:
            drawSignature(answer.image, r, canvas);
            break;
        case PDFFormField::Kind::button:
            break;
        case PDFFormField::Kind::text:
        case PDFFormField::Kind::multilineText:
        case PDFFormField::Kind::dropdown:
        case PDFFormField::Kind::list:
            drawText(answer.value, answer.field, r, canvas);
            break;
        }
    }
}

}  // namespace quillo::pdf::FormFlattenRenderer
