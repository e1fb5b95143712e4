/*
 * Turns lines of page text into WordprocessingML strings, one paragraph at a time. The paragraph
 * step settles what holds for the whole text (direction, shading, size, centring, pitch, indents)
 * and writes the paragraph properties. It then hands the base look and the per-character looks to
 * the run step, which cuts the words into stretches shown alike and writes them as runs. The run
 * step can also be called by itself and then measures the looks from the page's glyphs. Nothing is
 * kept between calls: everything comes from the arguments.
 */
#include "QuilloConvert/docx/HybridParagraphs.h"

#include "QuilloConvert/docx/Drawings.h"
#include "QuilloConvert/docx/Samples.h"
#include "QuilloConvert/docx/WriterHelpers.h"
#include "QuilloConvert/docx/XML.h"
#include "QuilloConvert/layout/Measures.h"

#include <algorithm>
#include <cmath>

namespace quillo::convert::DocxWriter {

namespace {

// Only ASCII white space counts, so a no-break space in UTF-8 is text; an empty string is blank.
bool isBlank(std::string_view text)
{
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
            return false;
    return true;
}

}  // namespace

bool isCentred(const Rect& box, double pageWidth)
{
    // The width limit matters because a full line of body text also has its middle at the page's
    // middle. On a page 600 wide the middle must lie within 36 of 300, the box between 48 and 552,
    // and the width below 420. A page width of zero is never centred.
    return std::abs(box.midX() - pageWidth / 2) < 0.06 * pageWidth && box.minX() > 0.08 * pageWidth &&
           box.maxX() < 0.92 * pageWidth && layout::width(box) < 0.7 * pageWidth;
}

std::int64_t fallbackHalfPoints(double height)
{
    // A height of 12 gives 20.16, so 20 half-points or 10 points; a height of 5 gives 8 and is
    // lifted to 10.
    return std::max<std::int64_t>(10, clampedInteger(std::round(2 * 0.84 * height)));
}

// The first line stands for the whole paragraph in shading, font family and fallback colour, while
// centring, pitch and indents look at all the lines.
std::string proseParagraphXML(std::span<const TextLine> lines, bool detectRTL, std::int64_t spaceBefore,
                              const PageLook& look, double pageWidth)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += lines[i].text();
    }
    // An empty span of lines also ends here, so the front() calls below have a line to read.
    if (isBlank(text))
        return {};
    const bool rtl = detectRTL && isRightToLeftText(text);
    const Rect first = lines.front().box();

    std::optional<std::string> fill;
    // Where panels overlap, the first in the list that holds the line's centre wins.
    for (const ColourPanel& panel : look.panels)
        if (layout::holds(panel.rect, layout::centre(first))) {
            fill = panel.hex;
            break;
        }
    const std::vector<CharLook> looks = charLooks(lines, look.glyphs);
    // Measured characters come first, then the size samples at the first line, and the text height
    // only when neither gives a size.
    const std::int64_t size = commonHalfPoints(looks).value_or(
        halfPointSize(first, look.sizes).value_or(fallbackHalfPoints(lines.front().medianCharHeight())));
    const bool centred =
        pageWidth > 0 && std::all_of(lines.begin(), lines.end(), [&](const TextLine& l) { return isCentred(l.box(), pageWidth); });

    std::string pitch;
    if (lines.size() >= 2) {
        std::vector<double> offsets;
        // Offsets of 2 or less are dropped, so pieces standing on the same row do not pull the
        // pitch down.
        for (const double d : lineCentreOffsets(lines, lines.subspan(1)))
            if (d > 2)
                offsets.push_back(d);
        std::sort(offsets.begin(), offsets.end());
        if (!offsets.empty()) {
            // The middle offset, the upper one of an even count, keeps one wide gap from setting
            // the pitch: 12, 12, 14 and 30 give 14.
            const double m = offsets[offsets.size() / 2];
            if (m > 5 && m < 60)
                pitch = " w:line=\"" + std::to_string(twips(m)) + "\" w:lineRule=\"exact\"";
        }
    }

    std::string indent;
    if (pageWidth > 0 && !centred) {
        double left = INFINITY, right = -INFINITY;
        for (const TextLine& line : lines) {
            const Rect box = line.box();
            left = std::min(left, box.minX());
            right = std::max(right, box.maxX());
        }
        // Gaps are counted from 14.2 inside each page edge. On a page 600 wide, text from 72 to
        // 500 has a left gap of 57.8 and a right gap of 85.8.
        const double leftGap = left - 14.2, rightGap = (pageWidth - 14.2) - right;
        // Word takes w:left as the starting side of a bidi paragraph, so right-to-left text puts
        // its right gap there.
        const double leading = rtl ? rightGap : leftGap, trailing = rtl ? leftGap : rightGap;
        std::string attributes;
        if (leading > 8 && leading < 0.6 * pageWidth)
            attributes += "w:left=\"" + std::to_string(twips(leading)) + "\" ";
        // A single line's end does not show where the text wraps, so the trailing indent needs at
        // least two lines.
        if (lines.size() >= 2 && trailing > 8 && trailing < 0.4 * pageWidth)
            attributes += "w:right=\"" + std::to_string(twips(trailing)) + "\" ";
        if (!attributes.empty())
            indent = "<w:ind " + attributes + "/>";
    }

    // Paragraph and run properties in their schema order.
    std::string out = "<w:p><w:pPr>";
    if (fill)
        out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + *fill + "\"/>";
    if (rtl)
        out += "<w:bidi/>";
    out += "<w:spacing w:before=\"" + std::to_string(spaceBefore) + "\" w:after=\"0\"" + pitch + "/>";
    out += indent;
    if (centred)
        out += "<w:jc w:val=\"center\"/>";
    out += "</w:pPr>";

    // The paragraph's style, and where its characters' look differs, one run
    // per stretch of characters shown alike.
    std::optional<std::string> colour = lines.front().colourHex;
    out += lookRunsXML(lines, {runStyleXML(first, look.styles), size, fill && isDarkColour(*fill), colour, rtl, false},
                       look, looks);
    out += "</w:p>";
    return out;
}

// Works in two passes: the characters are first gathered into stretches of equal keys, then the
// stretches are written as one run or as several. When given, looks must hold one entry per
// character, in the order of lines, words and characters.
std::string lookRunsXML(std::span<const TextLine> lines, const RunBase& base, const PageLook& look,
                        std::span<const CharLook> looks)
{
    const std::int64_t size = base.halfPoints;
    const bool rtl = base.rtl;
    // Declared outside the block below because looks goes on viewing its storage until the
    // function returns.
    std::vector<CharLook> measured;
    if (looks.empty()) {
        measured = charLooks(lines, look.glyphs);
        looks = measured;
    }
    const std::string& lineStyle = base.family;
    const bool onDark = base.white;
    // All that can set one run apart from its neighbour; characters with equal keys share a
    // stretch.
    struct Key {
        std::optional<Emphasis> emphasis;
        std::int64_t halfPoints = 0;
        std::optional<std::string> colour;
        Baseline baseline = Baseline::normal;
        bool underline = false;
        bool strike = false;
        bool operator==(const Key&) const = default;
    };
    auto keyOf = [&](const CharLook& c, const std::optional<Emphasis>& emphasis) {
        Key key{emphasis, size, std::nullopt, c.baseline, c.underline, c.strike};
        // Raised and lowered text keeps the paragraph's size: the baseline
        // shift makes it small.
        if (c.size && c.baseline == Baseline::normal) {
            const std::int64_t own = clampedInteger(std::round(2 * *c.size));
            // A difference of one half-point is taken as measuring noise: with a common size of
            // 20, a character of 21 stays at 20 and one of 22 keeps 22.
            if (std::abs(own - size) > 1)
                key.halfPoints = std::max<std::int64_t>(2, own);
        }
        // White on a dark panel overrides measured colours; a character without a measured size
        // takes the base colour.
        if (onDark)
            key.colour = "FFFFFF";
        else if (c.size)
            key.colour = c.colour;
        else
            key.colour = base.colour;
        return key;
    };
    std::vector<std::pair<std::string, Key>> stretches;
    auto append = [&](std::string piece, const Key& key) {
        if (!stretches.empty() && stretches.back().second == key)
            stretches.back().first += piece;
        else
            stretches.emplace_back(std::move(piece), key);
    };
    // Index into looks, moved on once per character; the space before a word only peeks at that
    // word's first entry.
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t k = 0; k < lines[i].words.size(); ++k) {
            const TextWord& word = lines[i].words[k];
            const auto emphasis = wordEmphasis(word.box(), look.styles);
            if (i > 0 || k > 0 || base.leadingSpace) {
                // The space between words carries what the words on both
                // sides carry; between two looks, the plainer one's (the next
                // word's when both are as plain), without marks that would
                // cross it.
                const Key before = stretches.empty() ? Key{emphasis, size, std::nullopt, Baseline::normal, false, false}
                                                     : stretches.back().second;
                const Key next = word.chars.empty() ? before : keyOf(looks[at], emphasis);
                // Between equal looks the space keeps everything, so an underline runs unbroken
                // across the words.
                Key space = before;
                if (before != next) {
                    auto marks = [&](const Key& key) {
                        return (key.halfPoints != size) + key.colour.has_value() + (key.baseline != Baseline::normal)
                            + key.underline + key.strike;
                    };
                    // Fewer marks is plainer: after an underlined word (1 mark) a plain one (0)
                    // gives the space its look, while in the opposite order the space stays with
                    // the plain word before it.
                    if (marks(next) <= marks(before))
                        space = next;
                    space.baseline = Baseline::normal;
                    space.underline = space.strike = false;
                }
                append(" ", space);
            }
            for (const ExtractedChar& c : word.chars)
                append(c.value, keyOf(looks[at++], emphasis));
        }
    if (stretches.empty())
        return {};
    // An absent emphasis counts as agreeing with any other, so stretches kept apart for that alone
    // do not make the text mixed.
    const bool mixed = std::any_of(stretches.begin(), stretches.end(), [&](const auto& s) {
        const Key& a = s.second;
        const Key& b = stretches.front().second;
        return (a.emphasis && b.emphasis && *a.emphasis != *b.emphasis) || a.halfPoints != b.halfPoints
            || a.colour != b.colour || a.baseline != b.baseline || a.underline != b.underline || a.strike != b.strike;
    });
    const bool emphasisMixed = std::any_of(stretches.begin(), stretches.end(), [&](const auto& s) {
        return s.second.emphasis && stretches.front().second.emphasis && *s.second.emphasis != *stretches.front().second.emphasis;
    });
    // The family as the paragraph has it; emphasis by stretch when it varies.
    std::string family = lineStyle;
    // Bold and italic leave the shared family here and runXML adds them back per stretch; left in,
    // they would apply to every run.
    if (emphasisMixed)
        for (const std::string_view tag : {"<w:b/><w:bCs/>", "<w:i/><w:iCs/>"})
            if (const auto found = family.find(tag); found != std::string::npos)
                family.erase(found, tag.size());
    // The properties are appended in the order the schema sets for run properties, so a new one
    // has to go in at its own place.
    auto runXML = [&](const std::string& piece, const Key& key) {
        std::string rPr = family;
        if (emphasisMixed && key.emphasis && key.emphasis->bold)
            rPr += "<w:b/><w:bCs/>";
        if (emphasisMixed && key.emphasis && key.emphasis->italic)
            rPr += "<w:i/><w:iCs/>";
        if (key.strike)
            rPr += "<w:strike/>";
        if (key.colour)
            rPr += "<w:color w:val=\"" + *key.colour + "\"/>";
        const std::string sz = std::to_string(key.halfPoints);
        rPr += "<w:sz w:val=\"" + sz + "\"/><w:szCs w:val=\"" + sz + "\"/>";
        if (key.underline)
            rPr += "<w:u w:val=\"single\"/>";
        if (key.baseline != Baseline::normal)
            rPr += std::string("<w:vertAlign w:val=\"") + (key.baseline == Baseline::superscript ? "superscript" : "subscript")
                + "\"/>";
        if (rtl)
            rPr += "<w:rtl/>";
        // Without xml:space, Word would drop spaces at the ends of a run, and a stretch may begin
        // or end with one or be nothing else.
        return "<w:r><w:rPr>" + rPr + "</w:rPr><w:t xml:space=\"preserve\">" + XML::escape(piece) + "</w:t></w:r>";
    };
    std::string out;
    if (!mixed) {
        std::string text;
        for (const auto& stretch : stretches)
            text += stretch.first;
        // The first stretch's key serves for all, as they differ at most in an absent emphasis,
        // and the family still carries bold and italic here.
        out += runXML(text, stretches.front().second);
    } else {
        for (const auto& [piece, key] : stretches)
            out += runXML(piece, key);
    }
    return out;
}

}  // namespace quillo::convert::DocxWriter
