#include "QuilloConvert/docx/Drawings.h"

#include "QuilloConvert/layout/Measures.h"

namespace quillo::convert::DocxWriter {

namespace {

std::string str(std::int64_t value) { return std::to_string(value); }

// The anchor's opening up to and including its `wp:docPr`.
void appendAnchorOpening(std::string& out, std::int64_t stacking, bool behindText, std::int64_t x, std::int64_t y,
                         const std::string& extent, std::int64_t id, std::string_view name)
{
    out += "<wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"";
    out += str(stacking);
    out += behindText ? "\" behindDoc=\"1\"" : "\" behindDoc=\"0\"";
    out += " locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
           "<wp:positionH relativeFrom=\"page\"><wp:posOffset>";
    out += str(x);
    out += "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>";
    out += str(y);
    out += "</wp:posOffset></wp:positionV><wp:extent " + extent + "/><wp:wrapNone/><wp:docPr id=\"";
    out += str(id);
    out += "\" name=\"";
    out += name;
    out += "\"/>";
}

}  // namespace

std::int64_t twips(double points) { return clampedInteger(points * 20); }
std::int64_t emu(double points) { return clampedInteger(points * 12700); }

std::string sectionXML(double width, double height, bool defaultSize, const std::optional<Margins>& margins)
{
    const std::string w = defaultSize ? "11900" : str(twips(width));
    const std::string h = defaultSize ? "16840" : str(twips(height));
    auto margin = [&](double Margins::*side) { return margins ? str(twips((*margins).*side)) : std::string("284"); };
    return "<w:sectPr><w:pgSz w:w=\"" + w + "\" w:h=\"" + h + "\"/><w:pgMar w:top=\"" + margin(&Margins::top) +
           "\" w:right=\"" + margin(&Margins::right) + "\" w:bottom=\"" + margin(&Margins::bottom) +
           "\" w:left=\"" + margin(&Margins::left) +
           "\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";
}

std::string pictureAnchorXML(std::int64_t number, const ImageRegions::Extracted& picture, double pageHeight,
                             DrawingIds& ids)
{
    const Rect& box = picture.box;
    const std::string n = str(number);
    const std::int64_t id = ids.next();
    const std::string extent = "cx=\"" + str(emu(layout::width(box))) + "\" cy=\"" + str(emu(layout::height(box))) + "\"";
    std::string out = "<w:r><w:drawing>";
    appendAnchorOpening(out, number + 100, true, emu(box.minX()), emu(pageHeight - box.maxY()), extent, id,
                        "Picture " + n);
    out += "<a:graphic xmlns:a=\"";
    out += kDrawingNamespace;
    out += "\"><a:graphicData uri=\"";
    out += kPictureNamespace;
    out += "\"><pic:pic xmlns:pic=\"";
    out += kPictureNamespace;
    out += "\"><pic:nvPicPr><pic:cNvPr id=\"" + str(id) + "\" name=\"image" + n +
           ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg" + n +
           "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " +
           extent +
           "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
           "</a:graphic></wp:anchor></w:drawing></w:r>";
    return out;
}

std::string tableFrameXML(std::string_view content, std::int64_t stacking, const Rect& box, double pageHeight,
                          DrawingIds& ids)
{
    const std::string extent =
        "cx=\"" + str(emu(layout::width(box) + 12)) + "\" cy=\"" + str(emu(layout::height(box) + 12)) + "\"";
    std::string out = "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>";
    appendAnchorOpening(out, stacking, false, emu(box.minX() - 4), emu(pageHeight - box.maxY() - 4), extent, ids.next(),
                        "Table Frame " + str(stacking));
    out += "<a:graphic xmlns:a=\"";
    out += kDrawingNamespace;
    out += "\"><a:graphicData uri=\"";
    out += kShapeNamespace;
    out += "\"><wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " + extent +
           "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></wps:spPr>"
           "<wps:txbx><w:txbxContent>";
    out += content;
    out += "<w:p/></w:txbxContent></wps:txbx><wps:bodyPr wrap=\"square\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\""
           " anchor=\"t\"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>"
           "</mc:Choice></mc:AlternateContent></w:r>";
    return out;
}

}  // namespace quillo::convert::DocxWriter
