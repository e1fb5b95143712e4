/*
 * Builds the WordprocessingML runs of a line, turning the gaps between its pieces into tabs or
 * spaces and gathering in TabStops the stops that the paragraph must declare for those tabs to
 * land.
 */
#include "QuilloConvert/port/PortWriting.h"

#include "QuilloConvert/docx/Drawings.h"
#include "QuilloConvert/docx/XML.h"

#include <cstdio>

namespace quillo::convert::port {

std::string str(std::int64_t value) { return std::to_string(value); }

std::string hexColour(std::int64_t color)
{
    // Six digits and the terminator fit, as the mask keeps the value at FFFFFF or below;
    // 0xFF123456 gives 123456.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(color & 0xFFFFFF));
    return hex;
}

std::string runProperties(std::string_view style, std::int64_t halfPoints, bool white, bool rtl)
{
    std::string out = "<w:rPr>";
    out += style;
    if (white)
        out += "<w:color w:val=\"FFFFFF\"/>";
    // szCs is the size of complex-script text, so Arabic and Hebrew get the same size; 24
    // half-points are 12 points.
    out += "<w:sz w:val=\"" + str(halfPoints) + "\"/><w:szCs w:val=\"" + str(halfPoints) + "\"/>";
    if (rtl)
        out += "<w:rtl/>";
    out += "</w:rPr>";
    return out;
}

void appendPlacedPieces(std::string& runs, std::span<const PortRows::Segment> pieces, double left, double right,
                        double previousEnd, TabStops& stops,
                        const std::function<std::string(const PortRows::Segment&)>& runProperties,
                        const std::function<std::string(const PortRows::Segment&)>& textRuns)
{
    const double width = right - left;
    for (std::size_t s = 0; s < pieces.size(); ++s) {
        const PortRows::Segment& piece = pieces[s];
        const std::string rpr = runProperties(piece);
        const double start = piece.box.minX() - left;
        // With the right edge at 540, a last piece ending at 536 takes the right tab, even if it
        // nearly touches the piece before it.
        if (s + 1 == pieces.size() && (start - previousEnd > 2 || s > 0) && right - piece.box.maxX() < 6 && width > 20) {
            stops.right.insert(DocxWriter::twips(width));
            runs += "<w:r>" + rpr + "<w:tab/></w:r>";
        } else if (start - previousEnd > 2) {
            stops.left.insert(DocxWriter::twips(start));
            runs += "<w:r>" + rpr + "<w:tab/></w:r>";
        } else if (s > 0) {
            runs += "<w:r>" + rpr + "<w:t xml:space=\"preserve\"> </w:t></w:r>";
        }
        const std::string own = textRuns ? textRuns(piece) : std::string();
        // Runs from textRuns go in unescaped, so the callback must escape its own text.
        runs += own.empty() ? "<w:r>" + rpr + "<w:t xml:space=\"preserve\">" + XML::escape(piece.text) + "</w:t></w:r>" : own;
        previousEnd = piece.box.maxX() - left;
    }
}

}  // namespace quillo::convert::port
