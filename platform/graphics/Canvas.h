#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/foundation/ReplacingWriter.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace quillo::imaging {
struct Image;
}

namespace quillo::graphics {

class FontMetrics;

// One glyph of a face with its origin on the baseline.
struct PositionedGlyph {
    unsigned glyph = 0;
    Point origin;
};

struct Color {
    double red = 0, green = 0, blue = 0, alpha = 1;

    // From 0xRRGGBB.
    static Color rgb(std::uint32_t value, double alpha = 1)
    {
        return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, alpha};
    }
    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    friend bool operator==(const Color&, const Color&) = default;
};

enum class FillRule { winding, evenOdd };
enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };
enum class BlendMode {
    normal, multiply, screen, overlay, darken, lighten, colorDodge, colorBurn,
    hardLight, softLight, difference, exclusion, hue, saturation, color, luminosity, clear, copy
};

// The two faces the app draws with: the brand face for its own marks, the
// system face for everything else (with fontconfig's fallback for scripts it
// lacks, Arabic among them).
enum class FontFace { system, brand };

struct Font {
    FontFace face = FontFace::system;
    std::string family;  // overrides the face when set
    double size = 12;    // points
    int weight = 400;    // 100 (thin) to 900 (black)
    bool italic = false;

    friend bool operator==(const Font&, const Font&) = default;
};

// Where text sits in its rectangle. `natural` is leading: left for left-to-right
// paragraphs, right for right-to-left ones; `left` and `right` are absolute.
enum class TextAlignment { natural, left, center, right };
enum class Truncation { none, head, middle, tail };
// The paragraph direction that neutral characters and `natural` alignment
// follow: found from the first strong character, or fixed.
enum class WritingDirection { natural, leftToRight, rightToLeft };

struct TextStyle {
    Font font;
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::natural;
    bool wraps = true;                    // wrap at word boundaries to the rectangle's width
    Truncation truncation = Truncation::none;  // with wrapping, the last line that fits is the one cut
    std::optional<int> maximumLines;      // wrapping stops after this many lines
    double lineHeightMultiple = 0;        // line height as a multiple of the font's; 0 keeps the font's own
    WritingDirection baseDirection = WritingDirection::natural;
    double letterSpacing = 0;             // points added after every character (tracking)

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A drawing surface with a top-left origin and y growing downwards, in points.
// It wraps a cairo context it does not own; bitmap and PDF contexts hand one
// out. Every state change is undone by the matching restore().
class Canvas {
public:
    explicit Canvas(cairo_t* context);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* native() const { return m_context; }

    void save();
    void restore();

    void translate(double x, double y);
    void scale(double sx, double sy);
    void rotate(double radians);  // clockwise on screen
    void concat(const AffineTransform& transform);
    AffineTransform currentTransform() const;

    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setDash(std::span<const double> lengths, double phase = 0);  // empty: solid
    void setAlpha(double alpha);  // multiplies every later fill, stroke and image
    void setBlendMode(BlendMode mode);

    void beginPath();
    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point control1, Point control2, Point end);
    void closePath();
    void addRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, double radius);
    void addEllipse(const Rect& rect);

    void fillPath(FillRule rule = FillRule::winding);
    void strokePath();
    void clip(FillRule rule = FillRule::winding);  // intersects the clip with the path
    void clipToRect(const Rect& rect);
    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);

    // Draws the picture stretched over `rect`.
    void drawImage(const imaging::Image& image, const Rect& rect);

    // Draws encoded JPEG or PNG data upright (its EXIF orientation applied)
    // stretched over `rect`. On a PDF canvas JPEG bytes are embedded as they
    // are; nothing is decoded or re-encoded. The same bytes drawn again (a
    // signature on every page, one picture on many) are neither decoded nor
    // written into the PDF again: the picture drawn last is kept while the
    // canvas lives. False when the data is not an image.
    bool drawEncodedImage(std::span<const std::uint8_t> data, const Rect& rect);

    // Draws glyphs of the face at `size` points in the fill colour, each at
    // its own origin: no shaping, no fallback face, no text of their own
    // beyond what the face's character map gives a PDF's text layer.
    void drawGlyphs(const FontMetrics& face, double size, std::span<const PositionedGlyph> glyphs);

    // Lays `text` out as one line (no wrapping) whose baseline starts at
    // `baselineStart`, shaped and bidirectionally ordered as the layout does.
    void drawTextLine(std::string_view text, const TextStyle& style, Point baselineStart);

    // Lays `text` out in `rect` (its width for wrapping, its height for the
    // lines kept when truncating) and draws it from the rectangle's top.
    void drawText(std::string_view text, const TextStyle& style, const Rect& rect);

    // The size the text takes when laid out at most `maxWidth` wide (unbounded
    // when absent).
    Size measureText(std::string_view text, const TextStyle& style, std::optional<double> maxWidth = std::nullopt) const;

private:
    void setSource(const Color& color);

    // The layout measureText made last, which drawText of the same text in
    // the same style under the same transform takes instead of making it again.
    struct MeasuredText;
    mutable std::shared_ptr<MeasuredText> m_measured;

    struct DrawnPicture;
    std::shared_ptr<DrawnPicture> m_lastPicture;
    int m_page = 0;  // pages a PDF context has begun after the first
    friend class PDFContext;

    cairo_t* m_context;
    Color m_fill = Color::black();
    Color m_stroke = Color::black();
    double m_alpha = 1;
};

// A PDF file drawn page by page, each page a new size. Pages stream to the
// file as they end, so memory stays bounded however many there are.
class PDFContext {
public:
    // The file is written beside its place and moved there by finish();
    // `isValid()` tells whether it could be started. A scratch file that is
    // read back and removed is not worth a sync: `deferred` leaves it to the
    // caller (foundation::files::synchronizeFile), or to nobody.
    PDFContext(const std::filesystem::path& file, Size defaultPageSize = {595, 842},
               foundation::files::Durability durability = foundation::files::Durability::synced);
    ~PDFContext();
    PDFContext(const PDFContext&) = delete;
    PDFContext& operator=(const PDFContext&) = delete;

    bool isValid() const;
    void setCreator(const std::string& creator);
    void setTitle(const std::string& title);

    // Ends the current page (if any) and starts one of `size` points.
    Canvas& beginPage(Size size);
    int pageCount() const;

    // Ends the last page, syncs (unless deferred) and closes the file and moves it into place;
    // false when anything failed to write (nothing is then put in place).
    bool finish();
    // The file system's reason when the file could not be made or written
    // ("No space left on device"); none while nothing failed that way.
    std::error_code writeError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// An in-memory picture to draw into, white unless made transparent.
class BitmapContext {
public:
    BitmapContext(int pixelWidth, int pixelHeight, bool opaque = true);
    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    bool isValid() const;
    Canvas& canvas();
    // The picture drawn so far (the context stays usable).
    imaging::Image image();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quillo::graphics
