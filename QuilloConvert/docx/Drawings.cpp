/*
 * Writes the drawing markup of a body: section properties, pictures anchored to the page or set in
 * line, text boxes that frame a table, and canvas pages on which each line of text is a box of its
 * own over coloured bands. Boxes arrive in points with y growing upwards and leave as offsets from
 * the top of the page, so each vertical position is the page height less the box's top edge. The
 * caller's id source is handed through every drawing, so that ids run on across calls. The markup
 * is built from strings and relies on the enclosing document to declare the w, wp, wps, mc and r
 * prefixes.
 */
#include "QuilloConvert/docx/Drawings.h"

#include "QuilloConvert/docx/HybridParagraphs.h"
#include "QuilloConvert/docx/Samples.h"
#include "QuilloConvert/docx/WriterHelpers.h"
#include "QuilloConvert/docx/XML.h"
#include "QuilloConvert/layout/Measures.h"
#include "QuilloConvert/layout/TextGrouping.h"
#include "platform/foundation/Unicode.h"
#include "platform/graphics/FontMetrics.h"

#include <algorithm>
#include <cmath>

namespace quillo::convert::DocxWriter {

namespace {

std::string str(std::int64_t value) { return std::to_string(value); }

// The anchor's opening up to and including its `wp:docPr`.
// Behind the text, or (when not) over it with no wrapping unless `wrapped`:
// then text keeps above and below it.
void appendAnchorOpening(std::string& out, std::int64_t stacking, bool behindText, std::int64_t x, std::int64_t y,
                         const std::string& extent, std::int64_t id, std::string_view name, bool wrapped = false)
{
    // The name goes in unescaped, so it must hold no XML special characters; the callers here pass
    // fixed words and a number.
    out += "<wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"";
    out += str(stacking);
    out += behindText ? "\" behindDoc=\"1\"" : "\" behindDoc=\"0\"";
    out += " locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
           "<wp:positionH relativeFrom=\"page\"><wp:posOffset>";
    out += str(x);
    out += "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>";
    out += str(y);
    // The schema fixes the order of an anchor's children: position, extent, wrapping, then
    // wp:docPr. The wrapping cannot be appended later by a caller.
    out += "</wp:posOffset></wp:positionV><wp:extent " + extent + (wrapped ? "/><wp:wrapTopAndBottom/>" : "/><wp:wrapNone/>")
        + "<wp:docPr id=\"";
    out += str(id);
    out += "\" name=\"";
    out += name;
    out += "\"/>";
}

// The `cx` and `cy` attributes of a width and height in points.
std::string extentOf(double width, double height)
{
    return "cx=\"" + str(emu(width)) + "\" cy=\"" + str(emu(height)) + "\"";
}

// A drawing's graphic up to its data, whose kind `uri` names.
std::string graphicOpening(std::string_view uri)
{
    // Declares the a prefix on the element itself. The caller must close both a:graphicData and
    // a:graphic.
    std::string out = "<a:graphic xmlns:a=\"";
    out += kDrawingNamespace;
    out += "\"><a:graphicData uri=\"";
    out += uri;
    out += "\">";
    return out;
}

// One run holding a page-anchored shape in front of the text, `shape` being
// the children of its `wps:wsp`.
std::string shapeRun(std::int64_t stacking, std::int64_t x, std::int64_t y, const std::string& extent, std::int64_t id,
                     std::string_view name, std::string_view shape)
{
    // There is no mc:Fallback, so a reader that does not know the wps shapes shows nothing in this
    // place.
    std::string out = "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>";
    appendAnchorOpening(out, stacking, false, x, y, extent, id, name);
    out += graphicOpening(kShapeNamespace) + "<wps:wsp>";
    out += shape;
    out += "</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice></mc:AlternateContent></w:r>";
    return out;
}

std::string framelessShapeProperties(const std::string& extent)
{
    // Both the fill and the outline are switched off, so that only the box's content shows.
    return "<wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " + extent +
           "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></wps:spPr>";
}

}  // namespace

// One inch, 72 points, is 1440 twentieths here and 914400 EMU below. Both go through the same
// clamp to a whole number.
std::int64_t twips(double points) { return clampedInteger(points * 20); }
std::int64_t emu(double points) { return clampedInteger(points * 12700); }

std::string sectionXML(double width, double height, bool defaultSize, const std::optional<Margins>& margins)
{
    // The default size overrides the given width and height, and such a section is not marked
    // landscape whatever they are.
    const std::string w = defaultSize ? "11900" : str(twips(width));
    const std::string h = defaultSize ? "16840" : str(twips(height));
    // Takes a side as a pointer to member, so one function serves all four. Without margins, each
    // side is 284 twentieths, or 14.2 points.
    auto margin = [&](double Margins::*side) { return margins ? str(twips((*margins).*side)) : std::string("284"); };
    const bool landscape = !defaultSize && width > height;
    // The landscape text begins by closing the height's quote and leaves its own value open, so
    // the quote that follows closes whichever attribute came last.
    return "<w:sectPr><w:pgSz w:w=\"" + w + "\" w:h=\"" + h + (landscape ? "\" w:orient=\"landscape" : "")
        + "\"/><w:pgMar w:top=\"" + margin(&Margins::top) +
           "\" w:right=\"" + margin(&Margins::right) + "\" w:bottom=\"" + margin(&Margins::bottom) +
           "\" w:left=\"" + margin(&Margins::left) +
           "\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";
}

bool carriesText(const ImageRegions::Extracted& picture, const ExtractedPage& page)
{
    // The box is drawn in by 1, so a character whose centre lies right on the picture's edge does
    // not count as inside it.
    const Rect inside = layout::grown(picture.box.standardized(), -1);
    return std::any_of(page.chars.begin(), page.chars.end(), [&](const ExtractedChar& c) {
        return !TextGrouping::isWhitespace(c.value) && layout::holds(inside, layout::centre(c.box));
    });
}

std::string pictureAnchorXML(std::int64_t number, const ImageRegions::Extracted& picture, double pageHeight,
                             DrawingIds& ids, bool besideText)
{
    const Rect& box = picture.box;
    const std::string n = str(number);
    // One id serves both wp:docPr and pic:cNvPr, so each picture takes a single number from the
    // source.
    const std::int64_t id = ids.next();
    const std::string extent = extentOf(layout::width(box), layout::height(box));
    std::string out = "<w:r><w:drawing>";
    // Beside text the picture is in front and keeps lines above and below it; otherwise it lies
    // behind the text, which runs over it. Higher numbers stack above lower ones. On a page 842
    // points high, a box whose top edge is at 742 is placed 100 points down, 1,270,000 EMU.
    appendAnchorOpening(out, number + 100, !besideText, emu(box.minX()), emu(pageHeight - box.maxY()), extent, id,
                        "Picture " + n, besideText);
    out += graphicOpening(kPictureNamespace) + "<pic:pic xmlns:pic=\"";
    out += kPictureNamespace;
    // The number must be the one the package gives this picture, since rIdImg and the number name
    // the relationship to its image part.
    out += "\"><pic:nvPicPr><pic:cNvPr id=\"" + str(id) + "\" name=\"image" + n +
           ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg" + n +
           "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " +
           extent +
           "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
           "</a:graphic></wp:anchor></w:drawing></w:r>";
    return out;
}

std::string pictureInlineXML(std::int64_t number, const ImageRegions::Extracted& picture, DrawingIds& ids)
{
    const Rect& box = picture.box;
    const std::string n = str(number);
    const std::int64_t id = ids.next();
    const std::string extent = extentOf(layout::width(box), layout::height(box));
    // An inline drawing flows with its paragraph, so it needs no page height, position or
    // stacking; the graphic is the same as the anchored one's.
    std::string out = "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent " + extent
        + "/><wp:docPr id=\"" + str(id) + "\" name=\"Picture " + n + "\"/>";
    out += graphicOpening(kPictureNamespace) + "<pic:pic xmlns:pic=\"";
    out += kPictureNamespace;
    out += "\"><pic:nvPicPr><pic:cNvPr id=\"" + str(id) + "\" name=\"image" + n +
           ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg" + n +
           "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " +
           extent +
           "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
           "</a:graphic></wp:inline></w:drawing></w:r>";
    return out;
}

std::string tableFrameXML(std::string_view content, std::int64_t stacking, const Rect& box, double pageHeight,
                          DrawingIds& ids)
{
    // The frame is 12 points larger each way and starts 4 points left of and above the table,
    // which leaves 8 to spare at the right and bottom. A table from 50 to 350 gets a frame from 46
    // to 358.
    const std::string extent = extentOf(layout::width(box) + 12, layout::height(box) + 12);
    std::string shape = "<wps:cNvSpPr txBox=\"1\"/>" + framelessShapeProperties(extent) + "<wps:txbx><w:txbxContent>";
    // Inserted as it stands, so the content must be finished block-level markup.
    shape += content;
    // Word needs a paragraph after a table that ends a text box, hence the empty one.
    shape += "<w:p/></w:txbxContent></wps:txbx><wps:bodyPr wrap=\"square\" lIns=\"0\" tIns=\"0\" rIns=\"0\""
             " bIns=\"0\" anchor=\"t\"><a:noAutofit/></wps:bodyPr>";
    return shapeRun(stacking, emu(box.minX() - 4), emu(pageHeight - box.maxY() - 4), extent, ids.next(),
                    "Table Frame " + str(stacking), shape);
}

std::vector<ColourPanel> canvasPanels(const ExtractedPage& page)
{
    const double W = page.size.width, H = page.size.height;
    if (!(W * H > 0))
        return {};
    std::vector<ColourPanel> panels = page.colourPanels;
    // Larger panels must come first, because a panel is compared below only with those already
    // kept. The sort works on a copy; the page is unchanged.
    sortLargestFirst(panels);
    std::vector<ColourPanel> kept;
    for (const ColourPanel& panel : panels) {
        const Rect r = panel.rect.standardized();
        const double x0 = std::max(r.minX(), 0.0), y0 = std::max(r.minY(), 0.0);
        const double x1 = std::min(r.maxX(), W), y1 = std::min(r.maxY(), H);
        if (!(x1 > x0 && y1 > y0))
            continue;
        const Rect clip{x0, y0, x1 - x0, y1 - y0};
        // The clipped panel must cover over 2% of the page. On a page of 612 by 792 that is about
        // 9,694 square points, so 200 by 48 is dropped and 200 by 50 kept. The side limits also
        // drop long thin strips.
        if (!(clip.width * clip.height > 0.02 * W * H && clip.width > 40 && clip.height > 24))
            continue;
        // A panel within 2 points of lying inside a kept one is dropped, whatever its colour.
        const bool inside = std::any_of(kept.begin(), kept.end(), [&](const ColourPanel& k) {
            const Rect g = layout::grown(k.rect, 2);
            return clip.minX() >= g.minX() && clip.minY() >= g.minY() && clip.maxX() <= g.maxX() &&
                   clip.maxY() <= g.maxY();
        });
        if (!inside)
            kept.push_back({clip, panel.hex});
    }
    return kept;
}

double measuredWidth(std::string_view text, std::int64_t halfPoints)
{
    // Takes the wider of the two faces, so the estimate leans towards too wide. Dividing by 2.0
    // keeps odd half-point sizes: 21 is measured at 10.5.
    double widest = 0;
    for (const char* face : {"GeezaPro", "ArialMT"})
        widest = std::max(widest, graphics::lineWidth(text, face, halfPoints / 2.0));
    return widest;
}

namespace {

// Counts characters rather than bytes: an Arabic letter takes two bytes in UTF-8, so the byte
// length would be about twice too high.
std::size_t codePoints(std::string_view text) { return foundation::unicode::decodeUtf8(text).size(); }

}  // namespace

std::string canvasXML(const CanvasPage& canvas, DrawingIds& ids)
{
    // Without lines nothing is written, not even the panels.
    if (canvas.lines.empty())
        return {};
    const double W = canvas.pageSize.width, H = canvas.pageSize.height;
    std::string out(kHolderParagraphOpening);

    for (std::size_t k = 0; k < canvas.panels.size(); ++k) {
        const Rect& r = canvas.panels[k].rect;
        const std::string extent = extentOf(layout::width(r), layout::height(r));
        const std::string shape =
            "<wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " + extent +
            "/></a:xfrm><a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 12000\"/></a:avLst>"
            "</a:prstGeom><a:solidFill><a:srgbClr val=\"" + canvas.panels[k].hex +
            "\"/></a:solidFill><a:ln><a:noFill/></a:ln></wps:spPr><wps:bodyPr/>";
        // Bands stack 1500 below the text frames, so any number up to 1500 stays under every line.
        // With panels present, firstId must be at least 1500, as relativeHeight cannot be
        // negative.
        out += shapeRun(canvas.firstId - 1500 + static_cast<std::int64_t>(k), emu(r.minX()), emu(H - r.maxY()), extent,
                        ids.next(), "Band " + str(static_cast<std::int64_t>(k)), shape);
    }

    std::vector<std::int64_t> found;
    for (const auto& line : canvas.lines)
        if (const auto size = halfPointSize(line.box, canvas.sizes))
            found.push_back(*size);
    sortAscending(found);
    // With an even count this takes the upper of the two middle sizes: 20, 22, 24, 26 gives 24.
    // Only sizes that were sampled count, not the estimates made below.
    const std::optional<std::int64_t> median =
        found.empty() ? std::nullopt : std::optional<std::int64_t>(found[found.size() / 2]);
    const std::int64_t quarter = median.value_or(0) / 4;

    std::vector<std::pair<std::string, Rect>> written;
    for (std::size_t i = 0; i < canvas.lines.size(); ++i) {
        const BilingualPage::ResolvedLine& line = canvas.lines[i];
        const std::string text = foundation::unicode::trimmingWhitespaceAndNewlines(line.text);  // White_Space
        if (text.empty())
            continue;
        const std::string key = BilingualPage::matchKey(text);
        // The same text over an intersecting box is taken as drawn twice and written once. Keys
        // under 6 characters are exempt, so short repeats such as numbers in neighbouring boxes
        // all stay.
        const bool repeated = codePoints(key) >= 6 && std::any_of(written.begin(), written.end(), [&](const auto& w) {
                                  return w.first == key && w.second.intersects(line.box);
                              });
        if (repeated)
            continue;
        written.emplace_back(key, line.box);

        const bool rtl = isRightToLeftText(text);
        const double boxWidth = layout::width(line.box), boxHeight = layout::height(line.box);
        std::int64_t size = 0;
        if (const auto sampled = halfPointSize(line.box, canvas.sizes)) {
            size = *sampled;
        } else {
            // No sampled size, so one is estimated from the glyph height, or from the box when
            // that is not positive.
            size = fallbackHalfPoints(line.glyphHeight > 0 ? line.glyphHeight : boxHeight);
            if (median) {
                const std::int64_t d = std::abs(size - *median);
                // An estimate near the page's median is replaced by it. For a median of 24 the
                // tolerance is 6, so 19 becomes 24 and 17 stays. A quarter of a median of 11 or
                // less would be at most 2, so there a difference of up to 3 is accepted.
                if ((*median <= 11 && d < 4) || (*median >= 12 && d <= quarter))
                    size = *median;
            }
        }

        const double w = boxWidth * 1.22 + 14;
        // The frame is wider than the line, so it is pinned on the side where reading starts. A
        // right-to-left line from 300 to 400 gets a frame 136 wide, from 268 to 404.
        const double x = rtl ? line.box.maxX() + 4 - w : line.box.minX() - 2;
        // The inner minimum pulls the frame back from the right edge of the page; the outer
        // maximum comes last, so a frame wider than the page starts at 0.
        const double left = std::max(0.0, std::min(x, W - w));
        const std::string extent = extentOf(w, boxHeight * 1.6 + 2);

        std::int64_t spacing = 0;
        const std::size_t count = codePoints(text);
        if (rtl && count > 1 && boxWidth > 10) {
            // Right-to-left text expected to overrun its box is tightened, by at most 1.5 points a
            // gap, and is not stretched when it is short. Measured at 100 with 8% added, against a
            // box of 98, it is 10 too wide; 11 characters have 10 gaps, so each loses 1 point,
            // written as -20. The count test above keeps the division from being by zero.
            const double e = measuredWidth(text, size) * 1.08 - boxWidth;
            if (e > 0.5)
                spacing = -clampedInteger(std::round(std::min(e / double(count - 1), 1.5) * 20));
        }

        std::string shape = "<wps:cNvSpPr txBox=\"1\"/>" + framelessShapeProperties(extent) +
                            "<wps:txbx><w:txbxContent><w:p><w:pPr>";
        if (rtl)
            shape += "<w:bidi/>";
        // In a bidi paragraph Word reads left alignment as the leading side, which is the right,
        // so the text meets the edge the frame was pinned to.
        shape += "<w:spacing w:after=\"0\"/>";
        if (rtl)
            shape += "<w:jc w:val=\"left\"/>";
        shape += "</w:pPr><w:r><w:rPr>" + runStyleXML(line.box, canvas.styles);
        if (line.colourHex)
            shape += "<w:color w:val=\"" + *line.colourHex + "\"/>";
        if (spacing != 0)
            shape += "<w:spacing w:val=\"" + str(spacing) + "\"/>";
        // Word takes the size of complex scripts such as Arabic from w:szCs, so both are set.
        // Colour, spacing, size and w:rtl follow the schema's order for run properties.
        shape += "<w:sz w:val=\"" + str(size) + "\"/><w:szCs w:val=\"" + str(size) + "\"/>";
        if (rtl)
            shape += "<w:rtl/>";
        shape += "</w:rPr><w:t xml:space=\"preserve\">" + XML::escape(text) +
                 "</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr wrap=\"none\" lIns=\"0\" tIns=\"0\" rIns=\"0\""
                 " bIns=\"0\" anchor=\"t\"><a:noAutofit/></wps:bodyPr>";
        // The position among all lines, not those written, so skipped lines leave gaps in the
        // stacking and names while the order holds.
        const auto index = static_cast<std::int64_t>(i);
        out += shapeRun(canvas.firstId + index, emu(left), emu(H - line.box.maxY() - 2), extent, ids.next(),
                        "Text Frame " + str(index), shape);
    }
    out += "</w:p>";
    return out;
}

}  // namespace quillo::convert::DocxWriter

namespace quillo::convert::ImageRegions {

std::vector<Extracted> pictures(const pdfdoc::Page& pdfPage, const ExtractedPage& page)
{
    const bool visibleText = std::any_of(page.chars.begin(), page.chars.end(), [](const ExtractedChar& c) {
        return !TextGrouping::isWhitespace(c.value);
    });
    // Text and no image areas leave nothing to cut, so the page is not rendered at all. Without
    // visible text, the flag passed below asks for the whole page.
    if (visibleText && page.images.empty())
        return {};
    return crops(pdfPage, page.images, !visibleText, 2);
}

}  // namespace quillo::convert::ImageRegions
