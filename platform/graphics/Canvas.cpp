/*
 * Draws shapes, pictures and text through cairo and pango onto a PDF streamed to a file or a
 * bitmap held in memory. PDFContext and BitmapContext own the cairo surface and context, and hand
 * out a Canvas that borrows the context, so it must not be used after they release it. Fill
 * colour, stroke colour and alpha stay in the Canvas until something is drawn; transform, clip,
 * line settings and operator live in cairo. The Canvas also keeps the last measured text layout
 * for the next drawText, and the last encoded picture for later draws. A PDF goes through
 * beginPage, drawing, and then finish, which puts the file in place.
 */
#include "platform/graphics/Canvas.h"

#include "platform/foundation/ReplacingWriter.h"
#include "platform/graphics/FontMetrics.h"
#include "platform/imaging/Image.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace quillo::graphics {

namespace {

cairo_operator_t cairoOperator(BlendMode mode)
{
    // The HSL operators take the named component from the source and the rest from what is already
    // drawn. Clear erases to transparent whatever the source colour, and copy replaces colour and
    // alpha instead of blending.
    switch (mode) {
    case BlendMode::normal: return CAIRO_OPERATOR_OVER;
    case BlendMode::multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::colorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::colorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::hardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::softLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::hue: return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::color: return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::copy: return CAIRO_OPERATOR_SOURCE;
    }
    // Reached by a value that matches no case above; it draws as normal.
    return CAIRO_OPERATOR_OVER;
}

cairo_fill_rule_t cairoFillRule(FillRule rule)
{
    // For two nested rectangles drawn in the same direction, even-odd leaves the inner one as a
    // hole, while winding fills both.
    return rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

// The matrix that takes a stored picture of w × h pixels to its upright frame
// for an EXIF orientation (the continuous form of the pixel mapping).
cairo_matrix_t orientationMatrix(int orientation, double w, double h)
{
    // The arguments are xx, yx, xy, yy, x0, y0, giving x' = xx·x + xy·y + x0 and y' = yx·x + yy·y
    // + y0. For orientation 6 and a 400 × 300 picture, x' = 300 - y and y' = x: the stored corner
    // (0, 0) lands at (300, 0) and (400, 300) at (0, 400), which fills a 300 × 400 frame.
    cairo_matrix_t m;
    switch (orientation) {
    case 2: cairo_matrix_init(&m, -1, 0, 0, 1, w, 0); break;
    case 3: cairo_matrix_init(&m, -1, 0, 0, -1, w, h); break;
    case 4: cairo_matrix_init(&m, 1, 0, 0, -1, 0, h); break;
    case 5: cairo_matrix_init(&m, 0, 1, 1, 0, 0, 0); break;
    case 6: cairo_matrix_init(&m, 0, 1, -1, 0, h, 0); break;
    case 7: cairo_matrix_init(&m, 0, -1, -1, 0, h, w); break;
    case 8: cairo_matrix_init(&m, 0, -1, 1, 0, 0, w); break;
    default: cairo_matrix_init_identity(&m); break;
    }
    return m;
}

// Paints `surface` (w × h) into rect, turned by `orientation` on the way.
void paintSurface(cairo_t* cr, cairo_surface_t* surface, double w, double h, int orientation, const Rect& rect, double alpha)
{
    // Orientations 5 to 8 exchange the axes, so the upright frame is h × w. A 400 × 300 picture
    // with orientation 6 is 300 × 400 upright, and a 150 × 200 rect then scales it by 0.5 both
    // ways.
    const bool swap = orientation >= 5;
    const double uprightW = swap ? h : w, uprightH = swap ? w : h;
    // An empty side would divide by zero below, and a matrix cairo cannot invert puts the context
    // into an error state that stays.
    if (uprightW <= 0 || uprightH <= 0)
        return;
    cairo_save(cr);
    // The paint below covers the whole clip, and a padded source has no edge of its own, so this
    // clip is what keeps the picture inside rect.
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(cr);
    // Cairo applies the transform added last to the source first: a pixel is turned upright, then
    // scaled, then moved to rect's corner. Reordering these calls would scale the offset or turn
    // the picture about the wrong point.
    cairo_translate(cr, rect.x, rect.y);
    cairo_scale(cr, rect.width / uprightW, rect.height / uprightH);
    const cairo_matrix_t m = orientationMatrix(orientation, w, h);
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, surface, 0, 0);
    // On bitmaps the edges of a scaled picture stay sharp instead of fading
    // into the page. PDF targets keep the default: a padded source would make
    // the PDF writer copy the pixels instead of embedding the JPEG stream.
    if (cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_PDF)
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    if (alpha >= 1)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    // Besides clip and transform, this puts back the previous source, so the context lets go of
    // the surface and the caller may drop its own reference.
    cairo_restore(cr);
}

// Wraps the image's pixels without copying them. The caller destroys the surface and must keep the
// pixels in place until then.
cairo_surface_t* surfaceOver(const imaging::Image& image)
{
    // The image stays alive for the duration of the paint; cairo only reads it.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data()));
    // Rows follow each other without padding, one 32-bit value a pixel, so a width of 100 gives a
    // stride of 400 bytes. RGB24 makes cairo ignore the top byte; ARGB32 reads it as alpha, with
    // the colours premultiplied by it.
    return cairo_image_surface_create_for_data(data, image.hasAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                               image.width, image.height, image.width * 4);
}

std::string familyFor(const Font& font)
{
    // A family named by the font wins over its face. The fallbacks are one comma-separated list,
    // which pango tries in order, so a script missing from the first family can come from a later
    // one.
    if (!font.family.empty())
        return font.family;
    return font.face == FontFace::brand ? "Sora, Noto Sans, Noto Sans Arabic, DejaVu Sans" : "Noto Sans, Noto Sans Arabic, DejaVu Sans";
}

// A layout is a reference-counted GObject and creating it gives the caller one reference; this
// returns it, whether the layout dies in a drawing method or inside a MeasuredText.
struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// Builds the layout that drawing and measuring share, so both break lines alike. Width and height
// are in points, and a missing or non-positive one sets no bound. Pango counts in units of 1/1024
// point here, hence the factor PANGO_SCALE: 12 points become 12288.
LayoutPtr makeLayout(cairo_t* cr, std::string_view text, const TextStyle& style, std::optional<double> width,
                     std::optional<double> height)
{
    LayoutPtr layout(pango_cairo_create_layout(cr));
    // One unit of user space is one point.
    pango_cairo_context_set_resolution(pango_layout_get_context(layout.get()), 72);
    if (cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_PDF) {
        // A PDF keeps the font's own advances: glyph positions rounded to
        // whole points (pango's default, one unit being a point) would put an
        // adjustment between every two glyphs of the file's text, and move
        // them off the places a reader computes from the font.
        PangoContext* context = pango_layout_get_context(layout.get());
        pango_context_set_round_glyph_positions(context, FALSE);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
    }
    // The layout was created before its context was changed, and pango does not notice such
    // changes by itself; this makes it drop what it derived from the old settings.
    pango_layout_context_changed(layout.get());

    PangoFontDescription* description = pango_font_description_new();
    const std::string family = familyFor(style.font);
    pango_font_description_set_family(description, family.c_str());
    // An absolute size is not scaled by the resolution. The floor turns a size of zero or less
    // into 0.1 point, 102.4 units.
    pango_font_description_set_absolute_size(description, std::max(style.font.size, 0.1) * PANGO_SCALE);
    // Pango weights run from 100 to 1000 and need not be one of the named values, so 450 passes
    // through unchanged.
    pango_font_description_set_weight(description, static_cast<PangoWeight>(std::clamp(style.font.weight, 100, 1000)));
    pango_font_description_set_style(description, style.font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // The layout keeps its own copy of the description, so it can be freed right away.
    pango_layout_set_font_description(layout.get(), description);
    pango_font_description_free(description);

    if (style.baseDirection != WritingDirection::natural) {
        pango_context_set_base_dir(pango_layout_get_context(layout.get()),
                                   style.baseDirection == WritingDirection::rightToLeft ? PANGO_DIRECTION_RTL
                                                                                         : PANGO_DIRECTION_LTR);
        // With automatic direction left on, pango would take each paragraph's direction from its
        // own letters and override the base direction just set.
        pango_layout_set_auto_dir(layout.get(), FALSE);
        pango_layout_context_changed(layout.get());
    }
    // Values that are zero, negative or not finite leave the font's own line spacing.
    if (std::isfinite(style.lineHeightMultiple) && style.lineHeightMultiple > 0)
        pango_layout_set_line_spacing(layout.get(), static_cast<float>(style.lineHeightMultiple));

    // The length is passed because a string_view need not end in a zero byte. Pango copies the
    // text, so the layout can outlive the caller's buffer.
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    if (std::isfinite(style.letterSpacing) && style.letterSpacing != 0) {
        PangoAttrList* attributes = pango_attr_list_new();
        // A new attribute covers the whole text unless given a range. Half a point of spacing
        // becomes 512 units, and the cast drops any fraction of a unit. The list takes over the
        // attribute, and the layout holds its own reference to the list.
        pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(static_cast<int>(style.letterSpacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout.get(), attributes);
        pango_attr_list_unref(attributes);
    }

    // Left unset, the width is pango's -1: lines neither wrap nor get an ellipsis.
    if (width && *width > 0)
        pango_layout_set_width(layout.get(), static_cast<int>(*width * PANGO_SCALE));
    // Lines break between words, and inside a word only where it is too wide for a line by itself.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    if (!style.wraps) {
        // One line per paragraph: without a width pango never wraps.
        if (style.truncation == Truncation::none)
            pango_layout_set_width(layout.get(), -1);
        // Height -1 means one line for each paragraph once ellipsizing is on. A non-wrapping style
        // that truncates keeps its width, and each paragraph is cut there.
        pango_layout_set_height(layout.get(), -1);
    }
    switch (style.truncation) {
    case Truncation::none: pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_NONE); break;
    case Truncation::head: pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_START); break;
    case Truncation::middle: pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_MIDDLE); break;
    case Truncation::tail: pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END); break;
    }
    if (style.truncation != Truncation::none && style.wraps) {
        // Pango reads a negative height as a number of lines per paragraph and a positive one as a
        // length. A maximum of 3 gives -3, and 0 is raised to one line; without a maximum, a
        // height of 40 points gives 40960. The maximum wins when both are present.
        if (style.maximumLines)
            pango_layout_set_height(layout.get(), -std::max(*style.maximumLines, 1));
        else if (height && *height > 0)
            pango_layout_set_height(layout.get(), static_cast<int>(*height * PANGO_SCALE));
    }

    // Pango mirrors left and right for right-to-left paragraphs whose
    // direction it found itself, which is what `natural` means; absolute
    // alignments are mirrored back. A fixed direction is never mirrored.
    PangoLayoutLine* first = pango_layout_get_line_readonly(layout.get(), 0);
    const bool rtl = style.baseDirection == WritingDirection::natural && first
                     && first->resolved_dir == PANGO_DIRECTION_RTL;
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    switch (style.alignment) {
    case TextAlignment::natural:
        // Under automatic direction, left means the side where the paragraph starts, so pango's
        // mirroring does the work; a fixed right-to-left direction has to ask for the right side
        // itself.
        alignment = style.baseDirection == WritingDirection::rightToLeft ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
        break;
    // For an Arabic paragraph of natural direction, left is passed as right here, and pango's
    // mirroring brings it back to the left.
    case TextAlignment::left: alignment = rtl ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT; break;
    case TextAlignment::center: alignment = PANGO_ALIGN_CENTER; break;
    case TextAlignment::right: alignment = rtl ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT; break;
    }
    pango_layout_set_alignment(layout.get(), alignment);
    return layout;
}

// Whether a layout made for `made` lays out `wanted` the same: the same text
// and style (the colour is not the layout's), under the same transform, and
// as wide unless the style's lines never wrap or cut.
bool sameLayout(const TextStyle& made, const TextStyle& wanted, std::optional<double> madeWidth,
                std::optional<double> wantedWidth)
{
    TextStyle a = made, b = wanted;
    // Both copies get one colour so that the comparison covers everything but colour, which the
    // drawing methods set as the cairo source.
    a.color = b.color = Color::black();
    if (!(a == b))
        return false;
    const bool lineWidthMatters = wanted.wraps || wanted.truncation != Truncation::none;
    // Missing, zero and negative widths count as equal, because makeLayout sets no width for any
    // of them. Other widths must match exactly: text measured at 100 and drawn at 100.5 is laid
    // out again.
    const auto width = [](std::optional<double> w) { return w && *w > 0 ? *w : 0.0; };
    return !lineWidthMatters || width(madeWidth) == width(wantedWidth);
}

}  // namespace

// The layout measureText made, with everything it depended on, so drawText can tell whether it
// still fits. The text is an owned copy, because the measured view may be gone by the time of
// drawing.
struct Canvas::MeasuredText {
    std::string text;
    TextStyle style;
    std::optional<double> width;
    cairo_matrix_t matrix;
    LayoutPtr layout;
};

// Takes no reference to the context; the PDFContext or BitmapContext that created it destroys it.
Canvas::Canvas(cairo_t* context) : m_context(context) { }


// save and restore cover cairo's own state: transform, clip, line settings and operator. The fill
// colour, stroke colour and alpha are members here and keep their latest values across a restore,
// and cairo does not count the current path as saved state either.
void Canvas::save() { cairo_save(m_context); }
void Canvas::restore() { cairo_restore(m_context); }
void Canvas::translate(double x, double y) { cairo_translate(m_context, x, y); }
void Canvas::scale(double sx, double sy) { cairo_scale(m_context, sx, sy); }
void Canvas::rotate(double radians) { cairo_rotate(m_context, radians); }

// The new transform is applied to points before the one already in force, as with translate and
// scale.
void Canvas::concat(const AffineTransform& t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_context, &m);
}

AffineTransform Canvas::currentTransform() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_context, &m);
    // The fields are read in the order concat writes them, so a transform read here and passed to
    // concat on an identity matrix gives the same matrix.
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

// The colour is just remembered; it takes effect at the next fill or stroke, even for a path begun
// before.
void Canvas::setFillColor(const Color& color) { m_fill = color; }
void Canvas::setStrokeColor(const Color& color) { m_stroke = color; }
// Cairo reads the width in the user space in force when the stroke is made, so a later scale
// changes the thickness too.
void Canvas::setLineWidth(double width) { cairo_set_line_width(m_context, width); }

void Canvas::setLineCap(LineCap cap)
{
    cairo_set_line_cap(m_context, cap == LineCap::round ? CAIRO_LINE_CAP_ROUND
                                  : cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
}

void Canvas::setLineJoin(LineJoin join)
{
    cairo_set_line_join(m_context, join == LineJoin::round ? CAIRO_LINE_JOIN_ROUND
                                   : join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER);
}

void Canvas::setDash(std::span<const double> lengths, double phase)
{
    // An empty list turns dashing off. A negative length, or lengths that are all zero, would put
    // the cairo context into an error state.
    cairo_set_dash(m_context, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void Canvas::setAlpha(double alpha) { m_alpha = std::clamp(alpha, 0.0, 1.0); }
void Canvas::setBlendMode(BlendMode mode) { cairo_set_operator(m_context, cairoOperator(mode)); }

// Points enter the path through the transform in force when they are added; changing the transform
// afterwards does not move them.
void Canvas::beginPath() { cairo_new_path(m_context); }
void Canvas::moveTo(Point p) { cairo_move_to(m_context, p.x, p.y); }
void Canvas::lineTo(Point p) { cairo_line_to(m_context, p.x, p.y); }
void Canvas::curveTo(Point c1, Point c2, Point e) { cairo_curve_to(m_context, c1.x, c1.y, c2.x, c2.y, e.x, e.y); }
void Canvas::closePath() { cairo_close_path(m_context); }
void Canvas::addRect(const Rect& r) { cairo_rectangle(m_context, r.x, r.y, r.width, r.height); }

void Canvas::addRoundedRect(const Rect& rect, double radius)
{
    const Rect r = rect.standardized();
    // The radius is held to half the shorter side, so corners cannot overlap: a 100 × 40 rectangle
    // with radius 30 gets 20, and its ends become half circles.
    const double rad = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
    if (rad <= 0) {
        addRect(r);
        return;
    }
    constexpr double pi = std::numbers::pi;
    // Without a new sub-path, the first arc would be joined by a line to wherever the path last
    // ended.
    cairo_new_sub_path(m_context);
    // The corners run top right, bottom right, bottom left, top left, with y growing downwards.
    // Cairo draws a line from each arc's end to the next one's start, which gives the straight
    // sides, and closing the path adds the last.
    cairo_arc(m_context, r.maxX() - rad, r.minY() + rad, rad, -pi / 2, 0);
    cairo_arc(m_context, r.maxX() - rad, r.maxY() - rad, rad, 0, pi / 2);
    cairo_arc(m_context, r.minX() + rad, r.maxY() - rad, rad, pi / 2, pi);
    cairo_arc(m_context, r.minX() + rad, r.minY() + rad, rad, pi, 3 * pi / 2);
    cairo_close_path(m_context);
}

void Canvas::addEllipse(const Rect& rect)
{
    const Rect r = rect.standardized();
    // Scaling by a zero radius would leave a matrix cairo cannot invert.
    if (r.isEmpty())
        return;
    cairo_save(m_context);
    cairo_translate(m_context, r.midX(), r.midY());
    // A unit circle is stretched to the radii: for a rect at (10, 20) of 40 × 20 the centre is
    // (30, 30) and the scale 20 by 10, so the circle's point (1, 0) lands at (50, 30), on the
    // right edge.
    cairo_scale(m_context, r.width / 2, r.height / 2);
    cairo_new_sub_path(m_context);
    cairo_arc(m_context, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(m_context);
    // The transform goes back but the path stays, so a later stroke has an even width instead of
    // one stretched with the circle.
    cairo_restore(m_context);
}

void Canvas::setSource(const Color& color)
{
    // The two alphas multiply: a colour at 0.5 under a canvas alpha of 0.5 is drawn at 0.25.
    cairo_set_source_rgba(m_context, color.red, color.green, color.blue, color.alpha * m_alpha);
}

void Canvas::fillPath(FillRule rule)
{
    setSource(m_fill);
    cairo_set_fill_rule(m_context, cairoFillRule(rule));
    // Filling uses up the path, as stroking does in strokePath; to fill and stroke one shape, its
    // path has to be built twice.
    cairo_fill(m_context);
}

void Canvas::strokePath()
{
    setSource(m_stroke);
    cairo_stroke(m_context);
}

void Canvas::clip(FillRule rule)
{
    cairo_set_fill_rule(m_context, cairoFillRule(rule));
    // The new clip is the overlap of the old one and the path, so it can only shrink until a
    // restore. The path is used up.
    cairo_clip(m_context);
}

void Canvas::clipToRect(const Rect& rect)
{
    // Any path in progress is dropped, as in fillRect and strokeRect, so that only the rectangle
    // counts.
    cairo_new_path(m_context);
    addRect(rect);
    cairo_clip(m_context);
}

void Canvas::fillRect(const Rect& rect)
{
    cairo_new_path(m_context);
    addRect(rect);
    fillPath();
}

void Canvas::strokeRect(const Rect& rect)
{
    cairo_new_path(m_context);
    addRect(rect);
    strokePath();
}

void Canvas::drawImage(const imaging::Image& image, const Rect& rect)
{
    if (image.isEmpty())
        return;
    cairo_surface_t* surface = surfaceOver(image);
    // Orientation 1 paints the pixels as they are stored, and nothing is kept for a later draw.
    paintSurface(m_context, surface, image.width, image.height, 1, rect, m_alpha);
    cairo_surface_destroy(surface);
}

// The picture drawEncodedImage drew last: its bytes, its pixels and the
// surface that shows them. A PDF surface writes a surface it has already
// written once, so drawing this one on a later page costs a reference, not
// a second copy. On the page that already shows it, it is drawn through a
// surface of its own, since a page's resources can name a surface once.
struct Canvas::DrawnPicture {
    // Kept both to recognise the picture by content and as the stream that newSurface copies for
    // an embedded JPEG.
    std::vector<std::uint8_t> bytes;
    imaging::Image image;  // the pixels; empty for a JPEG the PDF embeds as it is
    // Owned here. For decoded pictures it points into image's pixels, so image must not change
    // once this is set; the destructor destroys the surface before the members, pixels included,
    // go.
    cairo_surface_t* surface = nullptr;
    // The size paintSurface works with. It stays 1 × 1 for an embedded JPEG, whose orientation is
    // then applied within the unit square.
    double width = 1, height = 1;
    int orientation = 1;
    int page = 0;  // the canvas's page it was drawn on last

    DrawnPicture() = default;
    // A copy would destroy the same surface a second time.
    DrawnPicture(const DrawnPicture&) = delete;
    DrawnPicture& operator=(const DrawnPicture&) = delete;
    ~DrawnPicture()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }

    // A new surface showing the picture; null when cairo cannot make one.
    cairo_surface_t* newSurface() const
    {
        if (!image.isEmpty())
            return surfaceOver(image);
        // The PDF writer takes the JPEG stream itself and gives the image
        // its own width and height; the surface only stands for it, as one
        // pixel drawn over the unit square. (A surface of the picture's size
        // would cost its pixels in memory, and cairo copies a source's pixels
        // when it is destroyed before the document.)
        cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        // On failure cairo returns a surface in an error state, not a null pointer, hence the
        // status test.
        if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(made);
            return nullptr;
        }
        // The surface owns this copy and cairo calls g_free on it when done. The PDF may need the
        // stream until the document is finished, long after this picture has been replaced.
        auto* copy = static_cast<unsigned char*>(g_malloc(bytes.size()));
        std::memcpy(copy, bytes.data(), bytes.size());
        cairo_surface_set_mime_data(made, CAIRO_MIME_TYPE_JPEG, copy, bytes.size(), g_free, copy);
        return made;
    }
};

bool Canvas::drawEncodedImage(std::span<const std::uint8_t> data, const Rect& rect)
{
    cairo_surface_t* target = cairo_get_target(m_context);
    const bool toPDF = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_PDF;
    // The comparison is by content, so a caller may pass the same picture from another buffer. One
    // picture is kept: drawing A, B and A again prepares A twice.
    if (const auto& last = m_lastPicture;
        last && last->bytes.size() == data.size() && std::equal(data.begin(), data.end(), last->bytes.begin())) {
        if (!toPDF || last->page != m_page) {
            // In a PDF, a picture last drawn on page 3 and now on page 4 reuses its surface and is
            // noted for page 4; a second draw on page 4 takes the branch below with a new surface.
            // Bitmaps reuse the surface every time.
            last->page = m_page;
            paintSurface(m_context, last->surface, last->width, last->height, last->orientation, rect, m_alpha);
            return true;
        }
        cairo_surface_t* own = last->newSurface();
        if (!own)
            return false;
        paintSurface(m_context, own, last->width, last->height, last->orientation, rect, m_alpha);
        cairo_surface_destroy(own);
        return true;
    }
    const auto info = imaging::probe(data);
    // Bytes the probe does not recognise are refused before anything is copied or drawn.
    if (!info)
        return false;
    auto picture = std::make_shared<DrawnPicture>();
    picture->bytes.assign(data.begin(), data.end());
    picture->page = m_page;
    // cairo embeds grey and colour JPEG streams directly; others are decoded.
    if (toPDF && info->format == imaging::ImageFormat::jpeg && (info->components == 1 || info->components == 3)) {
        // The embedded stream keeps its stored direction, so the turn is made when painting.
        // Decoded pictures keep orientation 1 and are painted as decode returns them.
        picture->orientation = info->orientation;
    } else {
        auto image = imaging::decode(data);
        if (!image || image->isEmpty())
            return false;
        picture->image = std::move(*image);
        picture->width = picture->image.width;
        picture->height = picture->image.height;
    }
    // Made after the image has been moved into place, because the surface may point straight at
    // its pixels.
    picture->surface = picture->newSurface();
    if (!picture->surface)
        return false;
    paintSurface(m_context, picture->surface, picture->width, picture->height, picture->orientation, rect, m_alpha);
    // Kept only once it has been drawn; when any step above fails, the previous picture stays.
    m_lastPicture = std::move(picture);
    return true;
}

void Canvas::drawText(std::string_view text, const TextStyle& style, const Rect& rect)
{
    if (text.empty())
        return;
    LayoutPtr layout;
    // Taking the measured layout empties the slot whether or not it fits, so a layout serves one
    // draw at most.
    if (const auto measured = std::exchange(m_measured, nullptr)) {
        cairo_matrix_t matrix;
        // The matrices must match bit for bit. Even a translate between measuring and drawing
        // brings a new layout, which costs time but changes nothing else.
        cairo_get_matrix(m_context, &matrix);
        // Height only cuts wrapped lines; those are never taken from here.
        if (measured->text == text && sameLayout(measured->style, style, measured->width, rect.width)
            && (!style.wraps || style.truncation == Truncation::none)
            && std::memcmp(&measured->matrix, &matrix, sizeof matrix) == 0)
            layout = std::move(measured->layout);
    }
    if (!layout)
        layout = makeLayout(m_context, text, style, rect.width, rect.height);
    cairo_save(m_context);
    setSource(style.color);
    // The layout's top left corner goes to rect's. There is no clip, so wrapped text without
    // truncation runs on below rect when it is too long.
    cairo_move_to(m_context, rect.x, rect.y);
    pango_cairo_show_layout(m_context, layout.get());
    cairo_restore(m_context);
}

void Canvas::drawGlyphs(const FontMetrics& face, double size, std::span<const PositionedGlyph> glyphs)
{
    if (glyphs.empty())
        return;
    FcPattern* pattern = FcPatternCreate();
    // File and index name one exact face, where a family name could match another; the index tells
    // the faces of a font collection apart. The glyph numbers mean nothing in a different face.
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(face.file().c_str()));
    FcPatternAddInteger(pattern, FC_INDEX, face.faceIndex());
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
    std::vector<cairo_glyph_t> placed;
    placed.reserve(glyphs.size());
    // Each origin is the glyph's own starting point on the baseline, in user space; nothing is
    // shaped or spaced here.
    for (const auto& g : glyphs)
        placed.push_back({g.glyph, g.origin.x, g.origin.y});
    cairo_save(m_context);
    setSource(m_fill);
    cairo_set_font_face(m_context, cairoFace);
    cairo_set_font_size(m_context, size);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting would fit metrics and outlines to the pixel grid, while the positions given are
    // exact.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(m_context, options);
    cairo_font_options_destroy(options);
    cairo_show_glyphs(m_context, placed.data(), static_cast<int>(placed.size()));
    cairo_restore(m_context);
    cairo_font_face_destroy(cairoFace);
}

void Canvas::drawTextLine(std::string_view text, const TextStyle& style, Point baselineStart)
{
    if (text.empty())
        return;
    TextStyle line = style;
    line.wraps = false;
    auto layout = makeLayout(m_context, text, line, std::nullopt, std::nullopt);
    // The distance from the layout's top to its first baseline. If that is 11 points and the text
    // should stand on y = 100, the layout is placed at y = 89.
    const double baseline = pango_layout_get_baseline(layout.get()) / double(PANGO_SCALE);
    cairo_save(m_context);
    setSource(style.color);
    cairo_move_to(m_context, baselineStart.x, baselineStart.y - baseline);
    pango_cairo_show_layout(m_context, layout.get());
    cairo_restore(m_context);
}

Size Canvas::measureText(std::string_view text, const TextStyle& style, std::optional<double> maxWidth) const
{
    if (text.empty())
        return {};
    auto layout = makeLayout(m_context, text, style, maxWidth, std::nullopt);
    PangoRectangle logical;
    // The logical rectangle counts advances and full line heights, so spaces and lines without
    // tall letters take up room as they do in layout; the ink rectangle is not asked for.
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    auto measured = std::make_shared<MeasuredText>();
    measured->text = std::string(text);
    measured->style = style;
    measured->width = maxWidth;
    cairo_get_matrix(m_context, &measured->matrix);
    measured->layout = std::move(layout);
    // Left for the next drawText, which uses it if text, style, width and transform still agree.
    // Another measurement replaces it.
    m_measured = std::move(measured);
    return {logical.width / double(PANGO_SCALE), logical.height / double(PANGO_SCALE)};
}

// ---------------------------------------------------------------------------

struct PDFContext::Impl {
    std::filesystem::path file;
    // cairo's output goes to a new file beside `file`, every write checked;
    // finish() puts it in place only when all of it reached the disk.
    std::optional<foundation::files::ReplacingWriter> output;
    std::error_code writeError;
    cairo_surface_t* surface = nullptr;
    cairo_t* context = nullptr;
    std::optional<Canvas> canvas;
    int pages = 0;
    bool finished = false;
};

PDFContext::PDFContext(const std::filesystem::path& file, Size defaultPageSize, foundation::files::Durability durability)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->file = file;
    // The output is set up before the surface, whose write callback depends on it.
    try {
        m_impl->output.emplace(file, foundation::files::FileProtection::complete, durability);
    } catch (const foundation::files::FileError& error) {
        // Drawn into nothing: isValid() and finish() tell.
        m_impl->writeError = error.code();
    }
    // The lambda captures nothing, so it can serve as a C function pointer; Impl comes in through
    // the closure and must stay at its address while the surface lives. File errors are turned
    // into a cairo status, since an exception must not pass through cairo's C code, and that
    // status makes the surface fail for good.
    const cairo_write_func_t write = [](void* closure, const unsigned char* data, unsigned int length) {
        Impl& impl = *static_cast<Impl*>(closure);
        if (!impl.output)
            return CAIRO_STATUS_WRITE_ERROR;
        try {
            impl.output->write(std::string_view(reinterpret_cast<const char*>(data), length));
            return CAIRO_STATUS_SUCCESS;
        } catch (const foundation::files::FileError& error) {
            impl.writeError = error.code();
            return CAIRO_STATUS_WRITE_ERROR;
        }
    };
    m_impl->surface = cairo_pdf_surface_create_for_stream(write, m_impl.get(), std::max(defaultPageSize.width, 1.0),
                                                          std::max(defaultPageSize.height, 1.0));
}

PDFContext::~PDFContext()
{
    // A document left unfinished is completed here and, if nothing failed, still replaces the
    // file; the result can no longer be asked for.
    if (!m_impl->finished)
        finish();
}

bool PDFContext::isValid() const
{
    // Cairo keeps its first error, so one failed write makes this false from then on. It is also
    // false after finish, which releases output and surface.
    return m_impl->output && m_impl->surface && cairo_surface_status(m_impl->surface) == CAIRO_STATUS_SUCCESS;
}

void PDFContext::setCreator(const std::string& creator)
{
    if (isValid())
        cairo_pdf_surface_set_metadata(m_impl->surface, CAIRO_PDF_METADATA_CREATOR, creator.c_str());
}

void PDFContext::setTitle(const std::string& title)
{
    if (isValid())
        cairo_pdf_surface_set_metadata(m_impl->surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
}

Canvas& PDFContext::beginPage(Size size)
{
    // Every call but the first emits the page before it; the last page is emitted by finish. The
    // same Canvas serves all pages, so transform and colours carry over. Calls must come before
    // finish.
    if (m_impl->context) {
        cairo_show_page(m_impl->context);
        // Tells drawEncodedImage that the kept picture is not on this page yet, so its surface may
        // be used again.
        ++m_impl->canvas->m_page;
    } else {
        m_impl->context = cairo_create(m_impl->surface);
        m_impl->canvas.emplace(m_impl->context);
    }
    // Cairo applies the size to the page not yet drawn on, so it is set after the previous page is
    // shown and before the caller draws.
    cairo_pdf_surface_set_size(m_impl->surface, std::max(size.width, 1.0), std::max(size.height, 1.0));
    ++m_impl->pages;
    return *m_impl->canvas;
}

int PDFContext::pageCount() const { return m_impl->pages; }

std::error_code PDFContext::writeError() const { return m_impl->writeError; }

bool PDFContext::finish()
{
    // A second call reports false even when the first succeeded, so callers keep the first result.
    if (m_impl->finished)
        return false;
    m_impl->finished = true;
    bool ok = isValid();
    if (m_impl->context) {
        cairo_show_page(m_impl->context);
        ok = ok && cairo_status(m_impl->context) == CAIRO_STATUS_SUCCESS;
    }
    if (m_impl->surface) {
        // Finishing writes the rest of the document through the callback, so output must still be
        // open here, and write errors can still appear; the status is read again afterwards for
        // that reason.
        cairo_surface_finish(m_impl->surface);
        ok = ok && cairo_surface_status(m_impl->surface) == CAIRO_STATUS_SUCCESS;
    }
    if (m_impl->context) {
        // The canvas's context ends here; Canvas references from beginPage must not be drawn on
        // any more.
        cairo_destroy(m_impl->context);
        m_impl->context = nullptr;
    }
    if (m_impl->surface) {
        cairo_surface_destroy(m_impl->surface);
        m_impl->surface = nullptr;
    }

    // One failure at any step keeps the commit from happening.
    if (ok && m_impl->output) {
        try {
            m_impl->output->commit();
        } catch (const foundation::files::FileError& error) {
            m_impl->writeError = error.code();
            ok = false;
        }
    }
    // Uncommitted, the new file goes and whatever was at `file` stays.
    m_impl->output.reset();
    return ok;
}

// ---------------------------------------------------------------------------

struct BitmapContext::Impl {
    // Holds the pixels the surface draws into, so it must outlive the surface and keep its buffer.
    imaging::Image image;
    cairo_surface_t* surface = nullptr;
    cairo_t* context = nullptr;
    std::optional<Canvas> canvas;
};

BitmapContext::BitmapContext(int pixelWidth, int pixelHeight, bool opaque) : m_impl(std::make_unique<Impl>())
{
    // Cairo's image surfaces go up to 32767 pixels a side. Outside the range nothing is created:
    // isValid is false and canvas must not be called.
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > 32767 || pixelHeight > 32767)
        return;
    m_impl->image = imaging::Image(pixelWidth, pixelHeight, !opaque);
    // A zero pixel is fully transparent in premultiplied ARGB.
    if (!opaque)
        std::fill(m_impl->image.pixels.begin(), m_impl->image.pixels.end(), 0u);
    // The surface is ARGB32 whether or not the bitmap is opaque, and it draws straight into the
    // image's pixels without a copy.
    m_impl->surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(m_impl->image.pixels.data()),
                                                          CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight, pixelWidth * 4);
    m_impl->context = cairo_create(m_impl->surface);
    m_impl->canvas.emplace(m_impl->context);
}

BitmapContext::~BitmapContext()
{
    // The context and surface go first, while the pixels they refer to still exist; the image is
    // released with m_impl afterwards.
    if (m_impl->context)
        cairo_destroy(m_impl->context);
    if (m_impl->surface)
        cairo_surface_destroy(m_impl->surface);
}

bool BitmapContext::isValid() const
{
    return m_impl->surface && cairo_surface_status(m_impl->surface) == CAIRO_STATUS_SUCCESS;
}

// Needs a context for which isValid is true, since the canvas is made only for accepted sizes.
Canvas& BitmapContext::canvas() { return *m_impl->canvas; }

imaging::Image BitmapContext::image()
{
    // Cairo may hold back drawing until it is flushed, so this comes before the pixels are read.
    // Without a surface, the image is returned as it was default-constructed.
    if (m_impl->surface)
        cairo_surface_flush(m_impl->surface);
    return m_impl->image;
}

}  // namespace quillo::graphics
