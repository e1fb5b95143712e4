/*
 * Stamps flat blue JPEGs made in memory and checks the result by sampling decoded pixels at the
 * places TimestampStamper::layout reports. The layout tests compare pure geometry and need no
 * image; the drawing tests send a photo through stamped() and then compute the layout again with
 * the same pixel size and style, so the two agree only while stamping and layout share one set of
 * rules. Colours are compared with tolerances because the stamped photo has been through JPEG
 * encoding. The background blue is picked to count as neither white nor dark, which lets ink be
 * counted straight on the photo.
 */
#include "quillo/capture/TimestampStamper.h"

#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "quillo/capture/ImagePipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace quillo::capture {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono;

// Packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, the order rgbAt unpacks.
// kBlueRgb repeats these channels, so the two constants change together.
constexpr std::uint32_t kBlue = 0xFF2050A0u;
// In bytes this is 0.078 × 255 ≈ 20, 0.722 × 255 ≈ 184 and 0.651 × 255 ≈ 166, the triple the band
// check expects.
const graphics::Color kAccent{0.078, 0.722, 0.651, 1};

// 2026-01-01 (a Thursday) 09:41:07 UTC; the test programs run in UTC.
const foundation::Date kDate = foundation::Date(seconds(1767225600) + hours(9) + minutes(41) + seconds(7));

// The orientation tag is spliced into the finished JPEG and the pixels stay as stored, so width
// and height are the stored size, not the upright one.
Bytes flatPhoto(int width, int height, int orientation = 1)
{
    imaging::Image image(width, height);
    std::fill(image.pixels.begin(), image.pixels.end(), kBlue);
    Bytes jpeg = imaging::encodeJPEG(image, 0.95).value();
    if (orientation == 1)
        return jpeg;
    // An APP1 segment with one IFD entry: the orientation tag.
    const std::uint8_t exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                                 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<std::uint8_t>(orientation), 0, 0,
                                 0, 0, 0, 0};
    // The segment goes right after the two-byte start marker. Its length field 0x22 is 34 and
    // counts itself but not the FF E1 marker, which matches the 36 bytes of the array; adding an
    // entry means changing that length too.
    jpeg.insert(jpeg.begin() + 2, std::begin(exif), std::end(exif));
    return jpeg;
}

// Returned by value, so a test can alter its copy freely. Place name, note and position stay unset
// here, and tests that need those rows or a free placement set them.
TimestampStyle style()
{
    TimestampStyle s;
    s.label = "Clock-in";
    s.corner = StampCorner::bottomLeft;
    s.accentColor = kAccent;
    s.showsWeekday = true;
    s.widthFraction = 0.52;
    return s;
}

// Blocks until the stamping task ends and passes its exceptions on to the caller. The format check
// is non-fatal, so decoding is still tried after a mismatch.
imaging::Image stamped(const Bytes& photo, const TimestampStyle& s)
{
    const Bytes out = concurrency::syncWait(TimestampStamper::shared().stamp(photo, kDate, s));
    EXPECT_EQ(imaging::sniffFormat(out), imaging::ImageFormat::jpeg);
    return imaging::decode(out).value();
}

struct Rgb {
    int r, g, b;
};

Rgb rgbAt(const imaging::Image& image, double x, double y)
{
    // The casts drop the fraction, so a layout coordinate such as 41.8 reads pixel 41.
    const std::uint32_t p = image.at(static_cast<int>(x), static_cast<int>(y));
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

// Each channel has to be within the tolerance, bounds included: with the default 14, a wanted red
// of 32 accepts 18 to 46.
bool near(Rgb c, Rgb want, int tolerance = 14)
{
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}

const Rgb kBlueRgb{0x20, 0x50, 0xA0};

// Pixels of a row rectangle that are near white, and ones much darker than the photo.
struct Ink {
    int white = 0;
    int dark = 0;
};

// Clips the rectangle to the image, so rows near an edge can be passed unclipped; an empty or
// fully outside rectangle gives zero counts. The right and bottom edges are exclusive after
// truncation.
Ink inkIn(const imaging::Image& image, const graphics::Rect& r)
{
    Ink ink;
    for (int y = int(std::max(r.minY(), 0.0)); y < int(std::min(r.maxY(), double(image.height))); ++y)
        for (int x = int(std::max(r.minX(), 0.0)); x < int(std::min(r.maxX(), double(image.width))); ++x) {
            const Rgb c = rgbAt(image, x, y);
            // White needs three bright channels, while dark looks at blue alone: the photo's blue
            // is 160, well above the limit of 112, so plain background adds to neither count.
            if (c.r > 220 && c.g > 220 && c.b > 220)
                ++ink.white;
            else if (c.b < 0x70)
                ++ink.dark;
        }
    return ink;
}

TEST(StampCornerTest, RawValuesTitlesAndOrder)
{
    const char* raws[] = {"topLeft", "topRight", "bottomLeft", "bottomRight"};
    const char* titles[] = {"Top Left", "Top Right", "Bottom Left", "Bottom Right"};
    // The arrays are indexed in the order of kAllStampCorners, so this also pins that order; a new
    // corner needs an entry in both arrays.
    for (std::size_t i = 0; i < kAllStampCorners.size(); ++i) {
        EXPECT_EQ(rawValue(kAllStampCorners[i]), raws[i]);
        EXPECT_EQ(title(kAllStampCorners[i]), titles[i]);
        EXPECT_EQ(stampCornerFromRawValue(raws[i]), kAllStampCorners[i]);
    }
    EXPECT_EQ(stampCornerFromRawValue("TopLeft"), std::nullopt);  // exact matches only
    EXPECT_EQ(stampCornerFromRawValue("topLeft "), std::nullopt);
}

TEST(TimestampLayoutTest, SizesFollowTheShorterSide)
{
    // The shorter side is 3000, so the width is 0.52 × 3000 = 1560 and the margin of 90 is 3% of
    // it. The 312-point time face is a fifth of the width.
    const TimestampLayout l = TimestampStamper::layout(3000, 4000, style());
    EXPECT_DOUBLE_EQ(l.width, 1560);
    EXPECT_DOUBLE_EQ(l.margin, 90);
    EXPECT_GT(l.band.height, 0);
    // The time row is 1.25 lines of a 312-point face: well above the point size.
    EXPECT_GT(l.time.height, 312 * 1.25);
    // Line height depends on the font, so the row is held to a range, 390 to 624, and not to an
    // exact number.
    EXPECT_LT(l.time.height, 312 * 1.25 * 1.6);
    EXPECT_DOUBLE_EQ(l.height, l.band.height + l.time.height + l.date.height);
    EXPECT_EQ(l.place.height, 0);
    EXPECT_EQ(l.note.height, 0);
}

TEST(TimestampLayoutTest, RowsComeAndGoWithTheirTexts)
{
    const TimestampLayout withBand = TimestampStamper::layout(1200, 900, style());
    TimestampStyle noLabel = style();
    noLabel.label.reset();
    const TimestampLayout bare = TimestampStamper::layout(1200, 900, noLabel);
    EXPECT_EQ(bare.band.height, 0);
    // Dropping the label removes the band's height and nothing else; the other rows keep their
    // size.
    EXPECT_DOUBLE_EQ(bare.height, withBand.height - withBand.band.height);
    EXPECT_DOUBLE_EQ(bare.time.y, bare.band.y);  // the time box is the top of the stamp

    TimestampStyle more = style();
    more.placeName = "Mitte, Berlin";
    more.note = "Site visit";
    const TimestampLayout full = TimestampStamper::layout(1200, 900, more);
    // The date row is 1.4 lines high, so dividing recovers the height of one small line whatever
    // font is installed. Place and note take 1.3 lines each, which gives the 2.6 added to the
    // total.
    const double smallLine = withBand.date.height / 1.4;
    EXPECT_NEAR(full.place.height, 1.3 * smallLine, 1e-9);
    EXPECT_NEAR(full.note.height, 1.3 * smallLine, 1e-9);
    EXPECT_DOUBLE_EQ(full.place.y, full.date.y + full.date.height);
    EXPECT_DOUBLE_EQ(full.note.y, full.place.y + full.place.height);
    EXPECT_NEAR(full.height, withBand.height + 2.6 * smallLine, 1e-9);
}

TEST(TimestampLayoutTest, PlacementByPointAndCorner)
{
    struct Case {
        const char* name;
        double W, H;
        std::optional<graphics::Point> position;
        StampCorner corner;
        double widthFraction;
        // Expected origin, from the layout's own width, height and margin.
        double (*x)(double W, double sw, double m);
        double (*y)(double H, double th, double m);
    };
    const Case cases[] = {
        {"point at the top-left corner keeps the margin", 1200, 900, graphics::Point{0, 0}, StampCorner::bottomRight,
         0.52, [](double, double, double m) { return m; }, [](double, double, double m) { return m; }},
        {"point at the bottom-right corner keeps the margin", 1200, 900, graphics::Point{1, 1}, StampCorner::topLeft,
         0.52, [](double W, double sw, double m) { return W - sw - m; },
         [](double H, double th, double m) { return H - th - m; }},
        {"point in the middle centres the stamp", 1200, 900, graphics::Point{0.5, 0.5}, StampCorner::topLeft, 0.52,
         [](double W, double sw, double) { return W / 2 - sw / 2; },
         [](double H, double th, double) { return H / 2 - th / 2; }},
        {"bottom right on a landscape photo", 1600, 900, std::nullopt, StampCorner::bottomRight, 0.52,
         [](double W, double sw, double m) { return W - sw - m; },
         [](double H, double th, double m) { return H - th - m; }},
        {"top right", 900, 1600, std::nullopt, StampCorner::topRight, 0.52,
         [](double W, double sw, double m) { return W - sw - m; }, [](double, double, double m) { return m; }},
        {"too wide for the photo: the right limit wins", 1000, 1000, graphics::Point{0, 0}, StampCorner::topLeft,
         0.96, [](double W, double sw, double m) { return W - sw - m; }, [](double, double, double m) { return m; }},
    };
    // The cases with a point name a corner that would put the stamp elsewhere, so they also prove
    // that a position overrides the corner. For the middle case the width is 0.52 × 900 = 468,
    // giving x = 600 − 234 = 366.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimestampStyle s = style();
        s.position = c.position;
        s.corner = c.corner;
        s.widthFraction = c.widthFraction;
        const TimestampLayout l = TimestampStamper::layout(c.W, c.H, s);
        // The band is the top row, so its origin stands for the origin of the whole stamp.
        EXPECT_NEAR(l.band.x, c.x(c.W, l.width, l.margin), 1e-9);
        EXPECT_NEAR(l.band.y, c.y(c.H, l.height, l.margin), 1e-9);
    }
    TimestampStyle wide = style();
    wide.widthFraction = 0.96;
    wide.position = graphics::Point{0, 0};
    // Here the width is 960 and the margin 30, so the right limit is 1000 − 960 − 30 = 10. The
    // stamp starts at 10, not at 30, and keeps its margin on the right.
    const TimestampLayout l = TimestampStamper::layout(1000, 1000, wide);
    EXPECT_LT(l.band.x, l.margin);  // nearer the left edge than the margin
}

TEST(TimestampStamperTest, DateLineAndFormatter)
{
    const std::string plain = TimestampStamper::dateLine(kDate, false);
    EXPECT_EQ(plain.find('|'), std::string::npos);
    EXPECT_NE(plain.find("2026"), std::string::npos);
    // Built from the plain line, so the test fixes the weekday prefix and its separator without
    // fixing how the date itself is written.
    EXPECT_EQ(TimestampStamper::dateLine(kDate, true), "Thursday  |  " + plain);
    EXPECT_EQ(TimestampStamper::formatter("HH:mm").format(kDate), "09:41");
    EXPECT_EQ(TimestampStamper::formatter("EEEE").format(kDate), "Thursday");
}

TEST(TimestampStamperTest, DrawsBandTimeBoxAndShadowedLinesAtTheirPlaces)
{
    TimestampStyle s = style();
    s.placeName = "Mitte, Berlin";
    s.note = "Site visit";
    const int W = 800, H = 600;
    const imaging::Image out = stamped(flatPhoto(W, H), s);
    ASSERT_EQ(out.width, W);
    ASSERT_EQ(out.height, H);
    // Must use the same size and style as the stamped photo, or the sample points below miss their
    // rows.
    const TimestampLayout l = TimestampStamper::layout(W, H, s);

    // The band is the accent colour (left of its centred text), the time box
    // near white with black digits, the photo untouched around the stamp.
    EXPECT_TRUE(near(rgbAt(out, l.band.x + 3, l.band.midY()), {20, 184, 166}));
    EXPECT_TRUE(near(rgbAt(out, l.time.x + 2, l.time.midY()), {246, 248, 250}, 10));
    EXPECT_TRUE(near(rgbAt(out, l.band.maxX() + 20, l.band.midY()), kBlueRgb));
    EXPECT_TRUE(near(rgbAt(out, l.band.x + 5, l.band.y - 10), kBlueRgb));
    int black = 0;
    // The photo's own red of 32 would also pass as black, so the scan stays within the time box,
    // whose light background was checked above.
    for (int x = int(l.time.x); x < int(l.time.maxX()); ++x)
        black += rgbAt(out, x, l.time.midY()).r < 60;
    EXPECT_GT(black, 10) << "time digits";

    // Each text row stands on the photo: white glyphs with a dark shadow.
    for (const auto& [name, row] : {std::pair{"date", l.date}, {"place", l.place}, {"note", l.note}}) {
        SCOPED_TRACE(name);
        const Ink ink = inkIn(out, row);
        EXPECT_GT(ink.white, 30);
        EXPECT_GT(ink.dark, 30);
        // The wider tolerance leaves room for the soft edge of the shadow; a light or dark box
        // would still fall outside it.
        EXPECT_TRUE(near(rgbAt(out, row.x + 1, row.y + 1), kBlueRgb, 30));  // no box behind the text
    }
}

TEST(TimestampStamperTest, WithoutLabelOrOptionalRowsThePhotoShowsWhereTheyWouldBe)
{
    TimestampStyle full = style();
    full.placeName = "Somewhere";
    TimestampStyle s = style();
    s.label.reset();
    // At the top left there is photo below the date row to look at; at the bottom the stamp would
    // end near the image edge.
    s.corner = StampCorner::topLeft;
    full.corner = StampCorner::topLeft;
    const imaging::Image out = stamped(flatPhoto(800, 600), s);
    const TimestampLayout l = TimestampStamper::layout(800, 600, s);
    // The time box starts at the margin; nothing drawn below the date row.
    EXPECT_TRUE(near(rgbAt(out, l.time.x + 2, l.margin + 2), {246, 248, 250}, 10));
    const graphics::Rect below{l.date.x, l.date.maxY() + 4, l.width, 30};
    EXPECT_EQ(inkIn(out, below).white, 0);
}

TEST(TimestampStamperTest, LongTextsAreCutInsideTheStamp)
{
    TimestampStyle s = style();
    s.note = std::string(400, 'W');
    // Centred, the stamp is 0.52 × 700 = 364 wide and leaves 268 pixels of photo on each side,
    // where text running over would show.
    s.position = graphics::Point{0.5, 0.5};
    const imaging::Image out = stamped(flatPhoto(900, 700), s);
    const TimestampLayout l = TimestampStamper::layout(900, 700, s);
    EXPECT_GT(inkIn(out, l.note).white, 30);
    // The 6-pixel gap keeps glyph edges and JPEG ringing at the row's border out of the count.
    const graphics::Rect left{0, l.note.y, l.note.x - 6, l.note.height};
    const graphics::Rect right{l.note.maxX() + 6, l.note.y, 900 - l.note.maxX() - 6, l.note.height};
    EXPECT_EQ(inkIn(out, left).white, 0);
    EXPECT_EQ(inkIn(out, right).white, 0);
}

TEST(TimestampStamperTest, OutputHasTheUprightPixelSize)
{
    // Stored 640 × 480, turned a quarter by its orientation tag.
    const imaging::Image out = stamped(flatPhoto(640, 480, 6), style());
    // Width and height swap because orientation 6 is a quarter turn; the stamper must apply the
    // tag before it sizes its output.
    EXPECT_EQ(out.width, 480);
    EXPECT_EQ(out.height, 640);
}

TEST(TimestampStamperTest, UndecodableDataIsAnUnreadableImage)
{
    // Begins with the bytes of a JPEG signature, so a check of the first bytes alone would accept
    // it and the failure has to come from decoding.
    const Bytes junk = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
    try {
        concurrency::syncWait(TimestampStamper::shared().stamp(junk, kDate, style()));
        FAIL() << "no error";
    } catch (const ImagePipelineFailure& failure) {
        EXPECT_EQ(failure.code, ImagePipelineError::unreadableImage);
        EXPECT_STREQ(failure.what(), "This image could not be read.");
    }
}

}  // namespace
}  // namespace quillo::capture
