/*
 * Makes the bench's test PDFs together with the ground truth that conversions are measured
 * against. render() walks a Spec's lines in order: lineOrigin() finds where a line starts, then
 * either drawWords() places its glyphs one by one or the canvas shapes the line as a whole. The
 * truth comes from splitting the Spec's own text, not from what reached the page. Positions are
 * worked out in page points with y up and flipped against kPage.height where they are handed to
 * the canvas.
 */
#include "QuilloConvert/bench/SampleMaker.h"

#include "QuilloConvert/layout/Characters.h"
#include "platform/foundation/Unicode.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/FontMetrics.h"
#include "platform/imaging/Image.h"

#include <cmath>

namespace quillo::convert {

// The base class is initialised before the members, so the message reads `location` before it is
// moved into m_location.
SampleFailure::SampleFailure(SampleError code, std::filesystem::path location)
    : std::runtime_error("Could not write " + location.filename().string()), m_code(code), m_location(std::move(location))
{
}

namespace SampleMaker {

namespace {

constexpr graphics::Size kPage{595, 842};

// Characters beyond U+FFFF become a surrogate pair, the others one unit. U+1F600 less 0x10000 is
// 0xF600: its upper bits, 0x3D, give 0xD83D and its lower ten bits, 0x200, give 0xDE00.
std::u16string utf16(std::string_view text)
{
    std::u16string out;
    for (const char32_t c : foundation::unicode::decodeUtf8(text)) {
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace

std::size_t Sample::wordCount() const
{
    std::size_t n = 0;
    for (const auto& line : lines)
        n += line.size();
    return n;
}

// The keys must stay the ones fromJson() asks for, or stored truths can no longer be read back.
foundation::Json Sample::toJson() const { return {{"name", name}, {"lines", lines}}; }

Sample Sample::fromJson(const foundation::Json& json)
{
    return {foundation::required<std::string>(json, "name"),
            foundation::required<std::vector<std::vector<std::string>>>(json, "lines")};
}

const std::vector<Spec>& specs()
{
    // Each entry fills the Spec constructor in order: name, lines, font, size, word spacing,
    // columns, typesetter, image. The list is built on the first call and shared by later ones, so
    // references into it stay good.
    static const std::vector<Spec> list{
        {"plain",
         {"The quick brown fox jumps over the lazy dog", "Receipt for services rendered in March",
          "Reference QLX order 4417203 and account 90215538"},
         "Helvetica", 12, 1.0, 1, false, false},
        {"tight", {"Total amount due on this invoice is 1200 AED", "Payment received in full with thanks"}, "Helvetica",
         12, 0.45, 1, false, false},
        {"loose", {"Widely spaced heading text", "Second line of the same document"}, "Helvetica", 12, 2.4, 1, false,
         false},
        {"mixed-size", {"INVOICE", "Issued to Marta Velkova on 14 March 2025", "Line items follow below with totals"},
         "Helvetica", 14, 1.0, 1, false, false},
        {"two-column",
         {"First column line one", "First column line two", "First column line three", "Second column line one",
          "Second column line two", "Second column line three"},
         "Helvetica", 12, 1.0, 2, false, false},
        {"arabic", {"إيصال دفع رسوم الخدمة", "المبلغ الإجمالي"}, "GeezaPro", 14, 1.0, 1, true, false},
        {"arabic-mixed", {"إيصال Receipt رقم 7305512"}, "GeezaPro", 14, 1.0, 1, true, false},
    };
    return list;
}

std::vector<std::string> words(std::string_view line) { return layout::spaceSeparatedWords(line); }

// `position` must be below the number of lines, as it is in render(). For the two-column sample,
// position 4 of 6 lines falls in row 2 of the second column: x is 483 / 2 + 56 = 297.5 and y is
// 786 - 12 * 1.6 * 2 = 747.6.
graphics::Point lineOrigin(const Spec& spec, std::size_t position)
{
    const std::size_t columns = static_cast<std::size_t>(std::max(spec.columns, 1));
    // Rounded up, so that the first column takes the odd line: 7 lines in 2 columns give 4 and 3.
    // Rounding down would send the last line to a third column.
    const std::size_t perColumn = (spec.lines.size() + columns - 1) / columns;
    std::size_t row = position + 1, column = 0;
    if (columns > 1) {
        row = position % perColumn + 1;
        column = position / perColumn;
    }
    return {483.0 / static_cast<double>(columns) * static_cast<double>(column) + 56,
            786 - spec.fontSize * 1.6 * static_cast<double>(row)};
}

Font font(const std::string& fontName, double size) { return {graphics::FontMetrics::named(fontName, false, false), size}; }

std::vector<unsigned> glyphs(std::string_view text, const Font& font)
{
    if (!font.face)
        return {};
    std::vector<unsigned> out;
    for (const char16_t unit : utf16(text)) {
        // Surrogates are never in a character map, so a character beyond the
        // basic plane has no glyphs, as with every unmapped unit.
        const unsigned g = font.face->glyph(unit);
        // One unmapped unit empties the whole result, so a caller gets either a complete run of
        // glyphs or none.
        if (g == 0)
            return {};
        out.push_back(g);
    }
    return out;
}

// Without a face glyphs() returns nothing, so the loop does not reach the null pointer and the
// width is 0.
double width(std::string_view text, const Font& font)
{
    double sum = 0;
    for (const unsigned g : glyphs(text, font))
        sum += font.face->glyphAdvance(g) * font.size;
    return sum;
}

void drawWords(std::span<const std::string> words, const Font& font, graphics::Canvas& canvas, double x, double y,
               double wordSpacing)
{
    // The gap between words is measured in this width: with a space 3 points wide, a wordSpacing
    // of 2.4 moves the pen 7.2 points. A font without a space glyph gives 0, and the words touch.
    const double space = width(" ", font);
    double pen = x;
    std::vector<graphics::PositionedGlyph> placed;
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (w > 0)
            pen += wordSpacing * space;
        // Going by grapheme keeps a base letter and its combining marks together. The pen moves on
        // after the whole character, by the sum of its glyphs' advances.
        for (const auto character : foundation::unicode::graphemes(words[w])) {
            const auto ids = glyphs(character, font);
            double advance = 0;
            for (const unsigned g : ids) {
                // Turns the baseline from y up to the canvas's distance from the top: y 766.8
                // becomes 842 - 766.8 = 75.2.
                placed.push_back({g, {pen, kPage.height - y}});
                advance += font.face->glyphAdvance(g) * font.size;
            }
            pen += advance;
        }
    }
    if (font.face)
        canvas.drawGlyphs(*font.face, font.size, placed);
}

Sample render(const Spec& spec, const std::filesystem::path& location)
{
    graphics::PDFContext pdf(location, kPage);
    // Checked before any drawing, so an unwritable location is reported before a page is begun.
    if (!pdf.isValid())
        throw SampleFailure(SampleError::cannotWrite, location);
    const Font glyphFont = font(spec.fontName, spec.fontSize);
    graphics::TextStyle lineStyle;
    lineStyle.font.family = graphics::installedFamily(spec.fontName);
    lineStyle.font.size = spec.fontSize;
    lineStyle.wraps = false;

    auto& canvas = pdf.beginPage(kPage);
    canvas.setFillColor(graphics::Color::black());
    if (spec.includeImage) {
        // The rectangle's bottom edge is at y 746 and its top at 786, so on the canvas it starts
        // 842 - 746 - 40 = 56 points from the top.
        imaging::Image picture(24, 24);
        std::fill(picture.pixels.begin(), picture.pixels.end(), 0xFF3366CCu);  // red 0.2, green 0.4, blue 0.8
        // Page rectangle x 56, y 746 (y up), 40 × 40.
        canvas.drawImage(picture, {56, kPage.height - 746 - 40, 40, 40});
    }

    Sample sample{spec.name, {}};
    for (std::size_t p = 0; p < spec.lines.size(); ++p) {
        // Split once and used twice: drawWords() reads the words, then they are moved into the
        // truth. The move therefore has to come after the drawing. With the typesetter the line is
        // drawn from its unsplit text, and wordSpacing has no effect.
        auto lineWords = words(spec.lines[p]);
        const graphics::Point origin = lineOrigin(spec, p);
        if (spec.useTypesetter)
            canvas.drawTextLine(spec.lines[p], lineStyle, {origin.x, kPage.height - origin.y});
        else
            drawWords(lineWords, glyphFont, canvas, origin.x, origin.y, spec.wordSpacing);
        sample.lines.push_back(std::move(lineWords));
    }
    // A file that fails while being finished is no sample either.
    if (!pdf.finish())
        throw SampleFailure(SampleError::cannotWrite, location);
    return sample;
}

}  // namespace SampleMaker

}  // namespace quillo::convert
