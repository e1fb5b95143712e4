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
    return std::abs(box.midX() - pageWidth / 2) < 0.06 * pageWidth && box.minX() > 0.08 * pageWidth &&
           box.maxX() < 0.92 * pageWidth && layout::width(box) < 0.7 * pageWidth;
}

std::int64_t fallbackHalfPoints(double height)
{
    return std::max<std::int64_t>(10, clampedInteger(std::round(2 * 0.84 * height)));
}

std::string proseParagraphXML(std::span<const TextLine> lines, bool detectRTL, std::int64_t spaceBefore,
                              const PageLook& look, double pageWidth)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += lines[i].text();
    }
    if (isBlank(text))
        return {};
    const bool rtl = detectRTL && isRightToLeftText(text);
    const Rect first = lines.front().box();

    std::optional<std::string> fill;
    for (const ColourPanel& panel : look.panels)
        if (layout::holds(panel.rect, layout::centre(first))) {
            fill = panel.hex;
            break;
        }
    const std::int64_t size =
        halfPointSize(first, look.sizes).value_or(fallbackHalfPoints(lines.front().medianCharHeight()));
    const bool centred =
        pageWidth > 0 && std::all_of(lines.begin(), lines.end(), [&](const TextLine& l) { return isCentred(l.box(), pageWidth); });

    std::string pitch;
    if (lines.size() >= 2) {
        std::vector<double> offsets;
        for (const double d : lineCentreOffsets(lines, lines.subspan(1)))
            if (d > 2)
                offsets.push_back(d);
        std::sort(offsets.begin(), offsets.end());
        if (!offsets.empty()) {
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
        const double leftGap = left - 14.2, rightGap = (pageWidth - 14.2) - right;
        const double leading = rtl ? rightGap : leftGap, trailing = rtl ? leftGap : rightGap;
        std::string attributes;
        if (leading > 8 && leading < 0.6 * pageWidth)
            attributes += "w:left=\"" + std::to_string(twips(leading)) + "\" ";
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

    // The paragraph's style, and where its words' emphasis differs, one run
    // per stretch of words shown bold or italic alike.
    const std::string lineStyle = runStyleXML(first, look.styles);
    std::string rest;
    if (fill && isDarkColour(*fill))
        rest += "<w:color w:val=\"FFFFFF\"/>";
    else if (lines.front().colourHex)
        rest += "<w:color w:val=\"" + *lines.front().colourHex + "\"/>";
    const std::string sz = std::to_string(size);
    rest += "<w:sz w:val=\"" + sz + "\"/><w:szCs w:val=\"" + sz + "\"/>";
    if (rtl)
        rest += "<w:rtl/>";
    std::vector<std::pair<std::string, std::optional<Emphasis>>> stretches;
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t k = 0; k < lines[i].words.size(); ++k) {
            const TextWord& word = lines[i].words[k];
            const auto emphasis = wordEmphasis(word.box(), look.styles);
            const std::string piece = (i > 0 || k > 0 ? " " : "") + word.text();
            if (!stretches.empty() && stretches.back().second == emphasis)
                stretches.back().first += piece;
            else
                stretches.emplace_back(piece, emphasis);
        }
    const bool mixed = std::any_of(stretches.begin(), stretches.end(), [&](const auto& s) {
        return s.second && stretches.front().second && *s.second != *stretches.front().second;
    });
    if (!mixed) {
        out += "<w:r><w:rPr>" + lineStyle + rest + "</w:rPr><w:t xml:space=\"preserve\">" + XML::escape(text)
            + "</w:t></w:r></w:p>";
        return out;
    }
    // The family as the paragraph has it; emphasis by stretch.
    std::string family = lineStyle;
    for (const std::string_view tag : {"<w:b/><w:bCs/>", "<w:i/><w:iCs/>"})
        if (const auto at = family.find(tag); at != std::string::npos)
            family.erase(at, tag.size());
    for (const auto& [piece, emphasis] : stretches) {
        std::string emphasisXML;
        if (emphasis && emphasis->bold)
            emphasisXML += "<w:b/><w:bCs/>";
        if (emphasis && emphasis->italic)
            emphasisXML += "<w:i/><w:iCs/>";
        out += "<w:r><w:rPr>" + family + emphasisXML + rest + "</w:rPr><w:t xml:space=\"preserve\">" + XML::escape(piece)
            + "</w:t></w:r>";
    }
    out += "</w:p>";
    return out;
}

}  // namespace quillo::convert::DocxWriter
