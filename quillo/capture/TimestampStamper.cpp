/*
 * Draws a time stamp onto a decoded photo and encodes the result as JPEG. One layout function
 * turns the photo's size and the style into stacked rows; the public layout query and the drawing
 * both go through it, so they share the same arithmetic. Row heights come from measured text,
 * which is why even the query needs a canvas. The photo is painted first, then the filled label
 * band and time box, then the shadowed lines on the bare picture. Stamping runs on the stamper's
 * serial executor, while the date formatters are shared by the whole process.
 */
#include "quillo/capture/TimestampStamper.h"

#include "platform/foundation/Localized.h"
#include "platform/imaging/Image.h"
#include "quillo/capture/ImagePipeline.h"

#include <algorithm>
#include <cmath>

namespace quillo::capture {

namespace {

struct CornerText {
    std::string_view raw;
    std::string_view key;
    std::string_view english;
};

// Indexed by the enumerator's value without a bounds check, so the rows must keep the order of
// StampCorner: bottomLeft is 2 and picks the third row.
constexpr std::array<CornerText, 4> kCornerTexts{{
    {"topLeft", "timestamp.corner.topLeft", "Top Left"},
    {"topRight", "timestamp.corner.topRight", "Top Right"},
    {"bottomLeft", "timestamp.corner.bottomLeft", "Bottom Left"},
    {"bottomRight", "timestamp.corner.bottomRight", "Bottom Right"},
}};

const CornerText& textOf(StampCorner corner) { return kCornerTexts[static_cast<std::size_t>(corner)]; }

constexpr double kTextInset = 4;
constexpr std::string_view kPushpin = "\xF0\x9F\x93\x8D ";  // U+1F4CD and a space

// The three fonts of a stamp sw points wide, all of the system face.
struct StampFonts {
    graphics::Font time, label, small;
};

// Sizes follow the stamp's width, so a stamp looks alike at any resolution: 520 points wide gives
// 104 for the time, 44.2 for the label and 35.36 for the small lines.
StampFonts fontsFor(double stampWidth)
{
    return {{graphics::FontFace::system, {}, 0.2 * stampWidth, 700},
            {graphics::FontFace::system, {}, 0.085 * stampWidth, 600},
            {graphics::FontFace::system, {}, 0.068 * stampWidth, 500}};
}

graphics::TextStyle lineStyle(const graphics::Font& font, graphics::Color color)
{
    graphics::TextStyle style;
    style.font = font;
    style.color = color;
    style.alignment = graphics::TextAlignment::center;
    // Without wrapping, a long text stays on one line and is cut at its end; a second line would
    // not fit the row heights, which are measured for one.
    style.wraps = false;
    style.truncation = graphics::Truncation::tail;
    return style;
}

// The height of one line of the font, as laid out.
double lineHeight(const graphics::Canvas& canvas, const graphics::Font& font)
{
    // A capital and a descender stand in for the real text, so a row's height does not depend on
    // what is written in it. The colour plays no part in measuring.
    return canvas.measureText("Hg", lineStyle(font, graphics::Color::black())).height;
}

// Everything scales with the shorter side s. On a 1500 × 1000 photo with the default fraction
// 0.52, s is 1000, the stamp 520 wide and the margin 30, so a right corner puts x at 1500 - 520 -
// 30 = 950.
TimestampLayout layoutOn(const graphics::Canvas& canvas, double W, double H, const TimestampStyle& style)
{
    TimestampLayout out;
    const double s = std::min(W, H);
    const double sw = style.widthFraction * s;
    const StampFonts fonts = fontsFor(sw);
    const double smallLine = lineHeight(canvas, fonts.small);
    // Rows the style leaves out get height 0; the offsets below then close up without a special
    // case for each combination.
    const double lb = style.label ? 1.6 * lineHeight(canvas, fonts.label) : 0;
    const double tr = 1.25 * lineHeight(canvas, fonts.time);
    const double dr = 1.4 * smallLine;
    const double pr = style.placeName ? 1.3 * smallLine : 0;
    const double nr = style.note ? 1.3 * smallLine : 0;
    const double th = lb + tr + dr + pr + nr;
    const double m = 0.03 * s;

    double x = 0, y = 0;
    if (style.position) {
        // A chosen centre is pulled back inside the margins. With W 1000, width 520 and margin 30,
        // a centre at 0.9 asks for x = 640 and gets 450. The far edge is applied last, so it wins
        // when the stamp does not fit, and x or y may then fall below the margin.
        x = std::min(W - sw - m, std::max(m, W * style.position->x - sw / 2));
        y = std::min(H - th - m, std::max(m, H * style.position->y - th / 2));
    } else {
        switch (style.corner) {
        case StampCorner::topLeft: x = m; y = m; break;
        case StampCorner::topRight: x = W - sw - m; y = m; break;
        case StampCorner::bottomLeft: x = m; y = H - th - m; break;
        case StampCorner::bottomRight: x = W - sw - m; y = H - th - m; break;
        }
    }
    out.margin = m;
    out.width = sw;
    out.height = th;
    // The rows share x and width and follow each other without gaps, so their heights add up to
    // th.
    out.band = {x, y, sw, lb};
    out.time = {x, y + lb, sw, tr};
    out.date = {x, y + lb + tr, sw, dr};
    out.place = {x, y + lb + tr + dr, sw, pr};
    out.note = {x, y + lb + tr + dr + pr, sw, nr};
    return out;
}

// The rectangle a one-line text is drawn in: the row inset by 4 points across
// and centred vertically.
graphics::Rect textRect(const graphics::Canvas& canvas, std::string_view text, const graphics::TextStyle& style,
                        const graphics::Rect& row)
{
    // A row narrower than both insets gives width 0, not a negative one.
    const double width = std::max(row.width - 2 * kTextInset, 0.0);
    const double textHeight = canvas.measureText(text, style, width).height;
    // A 40-point text in a 60-point row gets dy 10 and keeps its 40 points. A text taller than its
    // row starts at the row's top instead of rising above it.
    const double dy = std::max((row.height - textHeight) / 2, 0.0);
    return {row.x + kTextInset, row.y + dy, width, std::max(row.height - 2 * dy, 0.0)};
}

void drawLine(graphics::Canvas& canvas, std::string_view text, const graphics::TextStyle& style,
              const graphics::Rect& row)
{
    canvas.drawText(text, style, textRect(canvas, text, style, row));
}

// One pass of a box blur of radius r along rows (or columns) of premultiplied
// pixels; every channel is blurred alike, which is right for premultiplied data.
void boxBlur(imaging::Image& image, int r, bool horizontal)
{
    if (r <= 0)
        return;
    const int length = horizontal ? image.width : image.height;
    const int lines = horizontal ? image.height : image.width;
    // The line is copied first because the results overwrite the image while later sums still need
    // the unblurred values.
    std::vector<std::uint32_t> line(static_cast<std::size_t>(length));
    const double window = 2.0 * r + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> std::uint32_t& { return horizontal ? image.at(i, l) : image.at(l, i); };
        for (int i = 0; i < length; ++i)
            line[static_cast<std::size_t>(i)] = at(i);
        double sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, double sign) {
            if (i < 0 || i >= length)
                return;  // outside counts as transparent
            const std::uint32_t p = line[static_cast<std::size_t>(i)];
            for (int c = 0; c < 4; ++c)
                sum[c] += sign * static_cast<double>((p >> (8 * c)) & 0xFF);
        };
        // Starts with the window centred on pixel 0; the part left of the edge adds nothing.
        for (int i = -r; i <= r; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            std::uint32_t p = 0;
            // The divisor stays the full window even near the edges, so the shape fades out there.
            // Bytes are handled by position, whichever channel they hold.
            for (int c = 0; c < 4; ++c)
                p |= static_cast<std::uint32_t>(std::clamp(std::lround(sum[c] / window), 0L, 255L)) << (8 * c);
            at(i) = p;
            // Slides the window to the next pixel, so the cost does not grow with r. With r = 2 at
            // i = 5 it covers 3 to 7; dropping 3 and adding 8 leaves 4 to 8.
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

// White text with a soft black shadow below it, straight on the photo.
void drawShadowedLine(graphics::Canvas& canvas, std::string_view text, const graphics::Font& font,
                      const graphics::Rect& row)
{
    // An empty bitmap or row has nothing to show, so both are left before any measuring.
    if (text.empty() || row.isEmpty())
        return;
    const double blur = 0.25 * font.size;
    const double offset = 0.06 * font.size;
    const graphics::TextStyle shadowStyle = lineStyle(font, {0, 0, 0, 0.7});
    const graphics::Rect rect = textRect(canvas, text, shadowStyle, row);

    // The shadow is the text's shape, blurred: three box passes come close to
    // a Gaussian whose spread is half the blur radius.
    const int pad = static_cast<int>(std::ceil(blur)) + 2;
    // The padding on both sides gives the blur room to spread beyond the text's own rectangle.
    const int w = static_cast<int>(std::ceil(rect.width)) + 2 * pad;
    const int h = static_cast<int>(std::ceil(rect.height)) + 2 * pad;
    graphics::BitmapContext shadow(w, h, false);
    // Without a bitmap for the shadow the line is still written, only without its shadow.
    if (shadow.isValid()) {
        shadow.canvas().drawText(text, shadowStyle, {double(pad), double(pad), rect.width, rect.height});
        imaging::Image blurred = shadow.image();
        const double sigma = blur / 2;
        // Three passes of a box w wide have the variance (w² - 1) / 4, so w = sqrt(4σ² + 1)
        // matches the wanted spread, and r is half of it, rounded. A 40-point font gives blur 10,
        // sigma 5, w about 10.05 and r = 5.
        const int r = static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1) / 2));
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(blurred, r, true);
            boxBlur(blurred, r, false);
        }
        // Taking the padding off again puts the blurred shape exactly under the text before the
        // offset moves it down.
        canvas.drawImage(blurred, {rect.x - pad, rect.y - pad + offset, double(w), double(h)});
    }
    canvas.drawText(text, lineStyle(font, graphics::Color::white()), rect);
}

struct Formatters {
    foundation::DateFormatter time = foundation::DateFormatter::withPattern("HH:mm:ss");
    foundation::DateFormatter date =
        foundation::DateFormatter::withStyles(foundation::DateStyle::mediumStyle, foundation::DateStyle::none);
    foundation::DateFormatter weekday = foundation::DateFormatter::withPattern("EEEE");
};

// Made once, on first use, and only read afterwards.
const Formatters& formatters()
{
    static const Formatters shared;
    return shared;
}

}  // namespace

std::string_view rawValue(StampCorner corner) { return textOf(corner).raw; }

// The comparison is case-sensitive: "topLeft" is found, "topleft" gives none.
std::optional<StampCorner> stampCornerFromRawValue(std::string_view raw)
{
    for (StampCorner c : kAllStampCorners)
        if (textOf(c).raw == raw)
            return c;
    return std::nullopt;
}

std::string title(StampCorner corner) { return foundation::localized(textOf(corner).key, textOf(corner).english); }

TimestampStamper::TimestampStamper() = default;

TimestampStamper& TimestampStamper::shared()
{
    static TimestampStamper stamper;
    return stamper;
}

foundation::DateFormatter TimestampStamper::formatter(std::string_view pattern)
{
    return foundation::DateFormatter::withPattern(pattern);
}

std::string TimestampStamper::dateLine(foundation::Date date, bool showsWeekday)
{
    const Formatters& f = formatters();
    if (!showsWeekday)
        return f.date.format(date);
    return f.weekday.format(date) + "  |  " + f.date.format(date);
}

TimestampLayout TimestampStamper::layout(double width, double height, const TimestampStyle& style)
{
    // One pixel is enough, since the canvas only measures text here. This runs on the caller's
    // thread, not on the stamper's queue.
    graphics::BitmapContext scratch(1, 1);
    return layoutOn(scratch.canvas(), width, height, style);
}

concurrency::Task<std::vector<std::uint8_t>> TimestampStamper::stamp(std::vector<std::uint8_t> photo,
                                                                    foundation::Date date, TimestampStyle style)
{
    // Decoding, drawing and encoding all happen after this hop. The parameters are taken by value,
    // so they live in the coroutine and outlast the caller's own copies.
    co_await concurrency::on(m_executor);
    const auto image = imaging::decode(photo);
    if (!image || image->isEmpty())
        throw ImagePipelineFailure(ImagePipelineError::unreadableImage);
    // Decoded data has one point per pixel.
    const double W = image->width, H = image->height;
    graphics::BitmapContext context(image->width, image->height, true);
    if (!context.isValid())
        throw ImagePipelineFailure(ImagePipelineError::renderFailed);
    graphics::Canvas& canvas = context.canvas();
    canvas.drawImage(*image, {0, 0, W, H});

    const TimestampLayout l = layoutOn(canvas, W, H, style);
    // The fonts must come from the layout's own width, because the rows were measured with exactly
    // these sizes.
    const StampFonts fonts = fontsFor(l.width);
    if (style.label) {
        canvas.setFillColor(style.accentColor);
        canvas.fillRect(l.band);
        drawLine(canvas, *style.label, lineStyle(fonts.label, graphics::Color::white()), l.band);
    }
    // Slightly see-through, so a trace of the photo shows behind the black digits.
    canvas.setFillColor({1, 1, 1, 0.94});
    canvas.fillRect(l.time);
    drawLine(canvas, formatters().time.format(date), lineStyle(fonts.time, graphics::Color::black()), l.time);
    drawShadowedLine(canvas, dateLine(date, style.showsWeekday), fonts.small, l.date);
    if (style.placeName)
        drawShadowedLine(canvas, std::string(kPushpin) + *style.placeName, fonts.small, l.place);
    if (style.note)
        drawShadowedLine(canvas, *style.note, fonts.small, l.note);

    const auto jpeg = imaging::encodeJPEG(context.image(), 0.92);
    // An empty result counts as a failure too, so the caller does not receive a JPEG without
    // bytes.
    if (!jpeg || jpeg->empty())
        throw ImagePipelineFailure(ImagePipelineError::encodeFailed);
    co_return *jpeg;
}

}  // namespace quillo::capture
