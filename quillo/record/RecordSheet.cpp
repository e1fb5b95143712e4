/*
 * Draws the usage record from top to bottom: white ground, headline figure, time saved, stamp
 * count, stamps in rows of three, an optional footnote and a dated line. drawRecordSheet sets the
 * order and takes its positions from stampCentre and lowerRuleY, which are plain arithmetic and
 * need no canvas. drawSheetStamp draws one stamp in coordinates of its own and gets its picture
 * from tintedSymbol. Nothing is kept between calls.
 */
#include "quillo/record/RecordSheet.h"

#include "quillo/design/Symbols.h"
#include "quillo/record/Record.h"
#include "quillo/record/StampTilt.h"

#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/Unicode.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace quillo::record::sheet {

namespace {

using graphics::Canvas;
using graphics::Color;
using graphics::Point;
using graphics::Rect;
using graphics::TextStyle;

const Color kNavy = Color::rgb(0x0F172A);
const Color kTeal = Color::rgb(0x0D9488);
const Color kSlate = Color::rgb(0x334155);
const Color kGrey = Color::rgb(0x94A3B8);
const Color kRuleGrey = Color::rgb(0xCBD5E1);

constexpr int kRegular = 400;
constexpr int kSemibold = 600;
constexpr int kHeavy = 800;
constexpr double kSymbolScale = 3;

TextStyle style(double size, int weight, const Color& color, double letterSpacing = 0)
{
    // One line, left-aligned at its origin.
    TextStyle s;
    s.font.size = size;
    s.font.weight = weight;
    s.color = color;
    s.wraps = false;
    s.alignment = graphics::TextAlignment::left;
    s.letterSpacing = letterSpacing;
    return s;
}

// A text with the top-left corner of its first line at `origin`.
void drawTextAt(Canvas& canvas, std::string_view text, const TextStyle& s, Point origin)
{
    canvas.drawText(text, s, {origin.x, origin.y, 10000, s.font.size * 3});
}

// One line centred in the stamp's 88-point text box, cut at its end.
TextStyle centred(double size, int weight, const Color& color)
{
    TextStyle s = style(size, weight, color);
    s.alignment = graphics::TextAlignment::center;
    s.wraps = true;
    s.maximumLines = 1;
    s.truncation = graphics::Truncation::tail;
    return s;
}

// Runs from margin to margin, x 56 to 539 on a 595-point page. Without the save and restore pair
// the dash would carry over to the stamp rings, which set a colour and a width but no dash.
void dashedRule(Canvas& canvas, double y, double pageWidth)
{
    static constexpr std::array<double, 2> kDash{4, 3};
    canvas.save();
    canvas.setStrokeColor(kRuleGrey);
    canvas.setLineWidth(1);
    canvas.setDash(kDash, 0);
    canvas.beginPath();
    canvas.moveTo({kMargin, y});
    canvas.lineTo({pageWidth - kMargin, y});
    canvas.strokePath();
    canvas.restore();
}

std::string formatted(foundation::Date date, std::string_view skeleton)
{
    return foundation::DateFormatter::withTemplate(skeleton).format(date);
}

}  // namespace

// On a 595-point page a column is 161 wide, so index 4 of 5 falls in column 1, row 1: x 56 + 161 +
// 80.5 = 297.5, y 276 + 122 = 398. The pitch depends on `count`, so all stamps of one sheet must
// be placed with the same one.
Point stampCentre(int index, int count, double pageWidth)
{
    const double column = (pageWidth - 2 * kMargin) / 3;
    const double pitch = count > 12 ? kTightRowPitch : kRowPitch;
    return {kMargin + column * (index % 3) + column / 2, kFirstRowCentre + pitch * (index / 3)};
}

std::optional<double> lowerRuleY(int count, double pageHeight)
{
    // Rounds up to whole rows, four stamps giving (4 + 2) / 3 = 2, and keeps the room of one row
    // even for no stamps.
    const int rows = count <= 3 ? 1 : (count + 2) / 3;
    // This lies 44 points under the lowest disc: a single row ends at 276 + 44 = 320 and the rule
    // is at 364.
    const double z = 242 + kRowPitch * rows;
    // With a height of 842 the limit is 702: nine stamps give 608 and pass, ten give 730 and get
    // no rule.
    if (z < pageHeight - 140)
        return z;
    return std::nullopt;
}

double textWidth(std::string_view text, double fontSize, int weight)
{
    graphics::BitmapContext scratch(1, 1);
    return scratch.canvas().measureText(text, style(fontSize, weight, kNavy)).width;
}

// Measures the glyph first, to size the bitmap, then draws it. A 17-point symbol is set at 51; if
// it measures 50.2 by 51 pixels, the bitmap is 51 by 51 and the reported size 17 by 17 points. The
// result is also none when the bitmap cannot be made.
std::optional<SymbolImage> tintedSymbol(std::string_view name, const Color& color, double pointSize)
{
    const auto codepoint = design::symbolCodepoint(name);
    if (!codepoint)
        return std::nullopt;
    const std::string glyph = foundation::unicode::encodeUtf8(std::u32string(1, *codepoint));
    TextStyle s = style(pointSize * kSymbolScale, 500, color);
    s.font.family = std::string(design::kSymbolFontFamily);
    graphics::BitmapContext measuring(1, 1);
    const graphics::Size pixels = measuring.canvas().measureText(glyph, s);
    const int width = static_cast<int>(std::ceil(pixels.width));
    const int height = static_cast<int>(std::ceil(pixels.height));
    graphics::BitmapContext bitmap(std::max(width, 1), std::max(height, 1), false);
    if (!bitmap.isValid())
        return std::nullopt;
    bitmap.canvas().drawText(glyph, s, {0, 0, double(width), double(height)});
    return SymbolImage{bitmap.image(), {width / kSymbolScale, height / kSymbolScale}};
}

void drawSheetStamp(const Achievement& achievement, std::optional<foundation::Date> earnedOn, Canvas& canvas,
                    Point centre, double radius)
{
    const Color ink = achievement.isMajor ? kNavy : kTeal;
    canvas.save();
    // From here on the stamp's centre is the origin. Moving before turning makes the stamp lean
    // about its own centre; the other order would swing it about the page's origin.
    canvas.translate(centre.x, centre.y);
    canvas.rotate(stampTilt(achievement.id) * std::numbers::pi / 180);

    canvas.setStrokeColor(ink);
    canvas.setLineWidth(2);
    canvas.beginPath();
    canvas.addEllipse({-radius, -radius, 2 * radius, 2 * radius});
    canvas.strokePath();
    // `radius` has to exceed 6 for the second ring to have a size; 44 gives 38.
    const double inner = radius - 6;
    canvas.setLineWidth(1);
    canvas.beginPath();
    canvas.addEllipse({-inner, -inner, 2 * inner, 2 * inner});
    canvas.strokePath();

    if (const auto symbol = tintedSymbol(achievement.symbol, ink, 17))
        canvas.drawImage(symbol->image, {-symbol->size.width / 2, 19 - radius, symbol->size.width, symbol->size.height});

    // The text boxes are fixed numbers that fit a radius of 44: 88 wide, with the date's box
    // ending at y 37, just short of the inner ring. Another radius moves the rings and the symbol
    // but not the text.
    canvas.drawText(achievement.title, centred(9, kSemibold, ink), {-44, 4, 88, 20});
    if (earnedOn) {
        const TextStyle date = centred(8, kRegular, Color{ink.red, ink.green, ink.blue, 0.7});
        canvas.drawText(formatted(*earnedOn, "dMMM"), date, {-44, 17, 88, 20});
    }
    canvas.restore();
}

void drawRecordSheet(const Inputs& inputs, Canvas& canvas, graphics::Size size, foundation::Date today)
{
    canvas.setFillColor(Color::white());
    canvas.fillRect({0, 0, size.width, size.height});

    drawTextAt(canvas, foundation::localized("record.sheet.eyebrow", "YOUR Quillo RECORD"),
               style(11, kHeavy, kGrey, 2), {kMargin, 64});

    const std::string digits = std::to_string(inputs.pagesOffPaper);
    drawTextAt(canvas, digits, style(46, kSemibold, kNavy), {kMargin, 90});
    const std::string label = inputs.pagesOffPaper == 1
                                  ? foundation::localized("record.pagesOffPaper.one", "page kept off paper")
                                  : foundation::localized("record.pagesOffPaper.other", "pages kept off paper");
    // The size and weight given to textWidth must be those the digits are drawn with, or the
    // 10-point gap after them is wrong.
    drawTextAt(canvas, label, style(14, kRegular, kSlate), {kMargin + textWidth(digits, 46, kSemibold) + 10, 116});
    drawTextAt(canvas, Record::timeSaved(inputs.minutesSaved), style(13, kRegular, kSlate), {kMargin, 148});
    dashedRule(canvas, 178, size.width);

    std::vector<const Achievement*> earned;
    // Walking the catalogue and not the map gives the stamps the catalogue's order, and an earned
    // id the catalogue lacks is neither counted nor drawn.
    for (const Achievement& entry : Achievements::all())
        if (inputs.earned.find(entry.id) != inputs.earned.end())
            earned.push_back(&entry);
    const int count = static_cast<int>(earned.size());
    drawTextAt(canvas,
               foundation::format(foundation::localized("record.stamps.count", "%lld of %lld stamps"), count,
                                  Achievements::all().size()),
               style(10, kHeavy, kGrey, 1.4), {kMargin, 204});
    for (int i = 0; i < count; ++i) {
        // Always found, since the list holds only ids that are in this map.
        const auto date = inputs.earned.find(earned[i]->id);
        drawSheetStamp(*earned[i], date->second, canvas, stampCentre(i, count, size.width), kStampRadius);
    }

    if (const auto z = lowerRuleY(count, size.height)) {
        dashedRule(canvas, *z, size.width);
        TextStyle footnote = style(10, kRegular, kGrey);
        footnote.wraps = true;
        canvas.drawText(foundation::localized("record.sheet.footnote",
                                              "Kept on this computer, never uploaded. Estimates are Quillo's own, and "
                                              "the app shows how each is worked out."),
                        footnote, {kMargin, *z + 22, size.width - 2 * kMargin, 200});
    }
    drawTextAt(canvas,
               foundation::format(foundation::localized("record.sheet.madeWith", "Made with Quillo · %@"),
                                  formatted(today, "dMMMMy")),
               style(10, kRegular, kGrey), {kMargin, size.height - 56});
}

}  // namespace quillo::record::sheet
