/*
 * Turns laid-out pages into a PowerPoint package, written to a sink as a zip. The first page sets
 * the slide size; each page then gets its own scale, and its text boxes, tables and pictures
 * become shape XML in block order. Content types, relationships and the slide list grow in the
 * same loop, so that a slide is declared and linked under one number. The fixed master, layout and
 * theme are added around the slides, and the pictures are streamed in last from their sources.
 */
#include "QuilloConvert/service/Slides.h"

#include "QuilloConvert/docx/XML.h"
#include "platform/foundation/Zip.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace quillo::convert::service::Slides {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kNamespaces =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
constexpr std::string_view kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// EMU is the slide format's unit of length, 914400 to the inch, so 72 points at life size come out
// as 914400.
constexpr double kEmuPerPoint = 12700;
// The sizes a slide may have.
constexpr double kLeastSide = 914400;
constexpr double kMostSide = 51206400;

// Points on the page to places on the slide.
struct Scale {
    double factor = 1;  // EMU per point
    double dx = 0;      // EMU
    double dy = 0;

    // Places take the centring offset, lengths do not: at factor 12700 with dx 2000250, 10 points
    // lands on 2127250.
    long long x(double points) const { return std::llround(dx + points * factor); }
    long long y(double points) const { return std::llround(dy + points * factor); }
    // At least 1, so that a frame or column of no size still has an extent.
    long long length(double points) const { return std::max(1LL, std::llround(points * factor)); }
};

std::string n(long long value)
{
    return std::to_string(value);
}

// A graphic frame needs this element in the p namespace, shapes and pictures in a; the children
// are in a either way.
std::string xfrm(const Scale& s, const Frame& f, std::string_view prefix = "a")
{
    const std::string p(prefix);
    return "<" + p + ":xfrm><a:off x=\"" + n(s.x(f.x)) + "\" y=\"" + n(s.y(f.y)) + "\"/><a:ext cx=\"" +
           n(s.length(f.width)) + "\" cy=\"" + n(s.length(f.height)) + "\"/></" + p + ":xfrm>";
}

bool hasArabic(std::string_view text)
{
    // U+0600 to U+06FF and the presentation forms start with these bytes.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        // Read as unsigned, since a negative char would never equal 0xD8. The values compared with
        // a are UTF-8 lead bytes, which do not occur inside a character, so stepping byte by byte
        // finds no false match.
        const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
        if (a == 0xD8 || a == 0xD9 || a == 0xDA || a == 0xDB)
            return true;
        if (a == 0xEF && (b >= 0xAD && b <= 0xBB))
            return true;
    }
    return false;
}

bool hasHebrew(std::string_view text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
        // D7 90 is alef, U+05D0. Lower second bytes are points and marks, which do not make a run
        // Hebrew on their own.
        if (a == 0xD7 && b >= 0x90)
            return true;
    }
    return false;
}

// Character properties of a run, or under another tag of a paragraph's end. Arabic is looked for
// first, so a run with both scripts is marked Arabic; one with neither gets no lang.
std::string runProperties(const OfficeRun& run, const Scale& scale, std::string_view tag = "a:rPr")
{
    // Faces scale with the slide when the page had to be scaled.
    const double size = std::clamp(run.size * scale.factor / kEmuPerPoint, 1.0, 4000.0);
    std::string out = "<" + std::string(tag);
    if (hasArabic(run.text))
        out += " lang=\"ar-SA\"";
    else if (hasHebrew(run.text))
        out += " lang=\"he-IL\"";
    // sz counts hundredths of a point: a 12 point run is 1200 at life size and 2400 where the
    // factor is 25400.
    out += " sz=\"" + n(std::llround(size * 100)) + "\"";
    if (run.bold)
        out += " b=\"1\"";
    if (run.italic)
        out += " i=\"1\"";
    out += " dirty=\"0\">";
    // The schema fixes the order of the children: fill, latin, cs. Arabic and Hebrew take their
    // face from cs, so the font is named there too.
    if (!run.colour.empty())
        out += "<a:solidFill><a:srgbClr val=\"" + XML::escape(run.colour) + "\"/></a:solidFill>";
    if (!run.font.empty()) {
        const std::string face = XML::escape(run.font);
        out += "<a:latin typeface=\"" + face + "\"/><a:cs typeface=\"" + face + "\"/>";
    }
    out += "</" + std::string(tag) + ">";
    return out;
}

// With spacing false the space before and after is left out; textBody does this for a body of a
// single paragraph.
std::string paragraphXML(const OfficeParagraph& p, const Scale& scale, bool spacing)
{
    std::string out = "<a:p><a:pPr";
    std::string align = p.alignment;
    // Without an alignment the reading direction decides. A word other than center, right or both
    // ends up as l.
    if (align.empty())
        align = p.rightToLeft ? "right" : "left";
    out += " algn=\"" + std::string(align == "center" ? "ctr" : align == "right" ? "r" : align == "both" ? "just" : "l") + "\"";
    if (p.rightToLeft)
        out += " rtl=\"1\"";
    out += ">";
    // Line height is scaled like the faces in it and written in hundredths of a point: 14 points
    // at life size gives 1400.
    if (p.exactLine > 0)
        out += "<a:lnSpc><a:spcPts val=\"" + n(std::llround(std::min(p.exactLine * scale.factor / kEmuPerPoint, 1584.0) * 100)) +
               "\"/></a:lnSpc>";
    if (spacing && p.spaceBefore > 0)
        out += "<a:spcBef><a:spcPts val=\"" + n(std::llround(std::min(p.spaceBefore, 1584.0) * 100)) + "\"/></a:spcBef>";
    if (spacing && p.spaceAfter > 0)
        out += "<a:spcAft><a:spcPts val=\"" + n(std::llround(std::min(p.spaceAfter, 1584.0) * 100)) + "\"/></a:spcAft>";
    out += "</a:pPr>";
    for (const OfficeRun& run : p.runs) {
        std::string text = run.text;
        std::replace(text.begin(), text.end(), '\t', ' ');
        std::size_t start = 0;
        // A line feed becomes an a:br: "a", line feed, "b" gives run, break, run. After a final
        // line feed start equals the size, which substr accepts; the empty piece adds no run and
        // the loop ends.
        while (start <= text.size()) {
            const auto end = text.find('\n', start);
            const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!piece.empty())
                out += "<a:r>" + runProperties(run, scale) + "<a:t>" + XML::escape(piece) + "</a:t></a:r>";
            if (end == std::string::npos)
                break;
            out += "<a:br>" + runProperties(run, scale) + "</a:br>";
            start = end + 1;
        }
    }
    // The end mark repeats the last run's size and face, which gives a paragraph without text its
    // height. The copy's text is cleared, so no lang is written.
    OfficeRun last = p.runs.empty() ? OfficeRun{} : p.runs.back();
    last.text.clear();
    out += runProperties(last, scale, "a:endParaRPr") + "</a:p>";
    return out;
}

// A shape's text body (p:txBody) or a table cell's (a:txBody).
std::string textBody(std::span<const OfficeParagraph> paragraphs, const Scale& scale, bool shape)
{
    // A shape's insets are zero, so its text starts at the frame's edge and not the default
    // distance inside. A cell's margins come from its a:tcPr instead.
    std::string out = shape ? "<p:txBody><a:bodyPr wrap=\"square\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\" "
                              "rtlCol=\"0\" anchor=\"t\"><a:spAutoFit/></a:bodyPr>"
                            : "<a:txBody><a:bodyPr/>";
    out += "<a:lstStyle/>";
    for (const OfficeParagraph& p : paragraphs)
        out += paragraphXML(p, scale, paragraphs.size() > 1);
    // A text body must hold at least one paragraph, so an empty box or a covered cell gets a bare
    // one.
    if (paragraphs.empty())
        out += "<a:p><a:endParaRPr lang=\"en-US\" dirty=\"0\"/></a:p>";
    out += shape ? "</p:txBody>" : "</a:txBody>";
    return out;
}

std::string fillXML(std::string_view rgb)
{
    return rgb.empty() ? "<a:noFill/>" : "<a:solidFill><a:srgbClr val=\"" + XML::escape(rgb) + "\"/></a:solidFill>";
}

std::string textBoxXML(const OfficeTextBox& box, const Scale& scale, int id)
{
    // A band every paragraph sits on is the box's fill.
    std::string fill = box.paragraphs.empty() ? std::string() : box.paragraphs.front().fill;
    for (const auto& p : box.paragraphs)
        if (p.fill != fill)
            fill.clear();
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + n(id) + "\" name=\"Text " + n(id) +
           "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(scale, box.frame) +
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>" + fillXML(fill) + "</p:spPr>" +
           textBody(box.paragraphs, scale, true) +
           "</p:sp>";
}

std::string border(std::string_view side)
{
    const std::string s(side);
    return "<a:" + s + " w=\"6350\"><a:solidFill><a:srgbClr val=\"999999\"/></a:solidFill></a:" + s + ">";
}

std::string tableXML(const OfficeTable& table, const Scale& scale, int id)
{
    // Each row below writes exactly this many a:tc, covered places included, so that the rows
    // agree with one another.
    const std::size_t columns = table.columnCount();
    std::string out = "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + n(id) + "\" name=\"Table " + n(id) +
                      "\"/><p:cNvGraphicFramePr><a:graphicFrameLocks noGrp=\"1\"/></p:cNvGraphicFramePr><p:nvPr/>"
                      "</p:nvGraphicFramePr>" +
                      xfrm(scale, table.frame, "p") +
                      "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl>"
                      "<a:tblPr firstRow=\"1\"" +
                      std::string(table.rightToLeft ? " rtl=\"1\"" : "") + "/><a:tblGrid>";
    for (const double w : table.columnWidths)
        out += "<a:gridCol w=\"" + n(scale.length(w)) + "\"/>";
    out += "</a:tblGrid>";
    // What covers each grid place: a cell starting there, or one reaching in.
    enum class Covered { none, fromLeft, fromAbove, fromAboveLeft };
    std::vector<std::vector<Covered>> covered(table.rows.size(), std::vector<Covered>(columns, Covered::none));
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        for (const OfficeCell& cell : table.rows[r])
            for (std::size_t dr = 0; dr < static_cast<std::size_t>(cell.rows) && r + dr < table.rows.size(); ++dr)
                for (int dc = 0; dc < cell.columns; ++dc) {
                    // A cell at column 1 over two rows and two columns marks the place to its
                    // right fromLeft, the one below fromAbove and the diagonal one fromAboveLeft;
                    // its own corner stays unmarked. A negative column turns huge in the cast and
                    // is skipped like one past the grid.
                    const auto c = static_cast<std::size_t>(cell.column + dc);
                    if (c >= columns || (dr == 0 && dc == 0))
                        continue;
                    covered[r + dr][c] = dr == 0 ? Covered::fromLeft : dc == 0 ? Covered::fromAbove : Covered::fromAboveLeft;
                }
    // The a:tcPr stays open, because a fill has to follow the borders inside it. Both users below
    // close it themselves.
    const std::string cellProperties = "<a:tcPr marL=\"45720\" marR=\"45720\" marT=\"22860\" marB=\"22860\">" +
                                       border("lnL") + border("lnR") + border("lnT") + border("lnB");
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const double height = r < table.rowHeights.size() ? table.rowHeights[r] : 12;
        out += "<a:tr h=\"" + n(scale.length(height)) + "\">";
        // The cells by starting column, as a row's list may have gaps. emplace keeps the first of
        // two cells that claim the same column.
        std::map<std::size_t, const OfficeCell*> starting;
        for (const OfficeCell& cell : table.rows[r])
            if (cell.column >= 0 && static_cast<std::size_t>(cell.column) < columns)
                starting.emplace(static_cast<std::size_t>(cell.column), &cell);
        for (std::size_t c = 0; c < columns; ++c) {
            const auto at = starting.find(c);
            if (at != starting.end()) {
                const OfficeCell& cell = *at->second;
                out += "<a:tc";
                // Spans are cut at the table's edge: with 4 columns, a cell at column 3 that
                // claims 3 gets 1, and so no gridSpan. The covered marks stop at the same edges.
                const int span = std::min(cell.columns, static_cast<int>(columns - c));
                const int rows = std::min(cell.rows, static_cast<int>(table.rows.size() - r));
                if (span > 1)
                    out += " gridSpan=\"" + n(span) + "\"";
                if (rows > 1)
                    out += " rowSpan=\"" + n(rows) + "\"";
                out += ">" + textBody(cell.paragraphs, scale, false) + cellProperties +
                       (cell.fill.empty() ? std::string() : fillXML(cell.fill)) + "</a:tcPr></a:tc>";
                continue;
            }
            // A merged place still needs a cell element, marked as merged to the left, upwards or
            // both. A place no cell reaches becomes a plain empty cell.
            switch (covered[r][c]) {
            case Covered::fromLeft: out += "<a:tc hMerge=\"1\">"; break;
            case Covered::fromAbove: out += "<a:tc vMerge=\"1\">"; break;
            case Covered::fromAboveLeft: out += "<a:tc hMerge=\"1\" vMerge=\"1\">"; break;
            case Covered::none: out += "<a:tc>"; break;
            }
            out += textBody({}, scale, false) + cellProperties + "</a:tcPr></a:tc>";
        }
        out += "</a:tr>";
    }
    out += "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    return out;
}

// relationship is an id from the slide's own rels part, not a file name. The picture is stretched
// over its frame, so its pixel size plays no part here.
std::string pictureXML(const OfficePicture& picture, const Scale& scale, int id, const std::string& relationship)
{
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + n(id) + "\" name=\"Picture " + n(id) +
           "\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr><p:blipFill>"
           "<a:blip r:embed=\"" +
           relationship + "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr>" + xfrm(scale, picture.frame) +
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
}

// Opens p:cSld and p:spTree and leaves both for the user to close. The root group takes id 1.
const std::string kGroupStart =
    "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>"
    "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/>"
    "</a:xfrm></p:grpSpPr>";

std::string relationship(std::string_view id, std::string_view type, std::string_view target)
{
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(kRelationships) + "/" +
           std::string(type) + "\" Target=\"" + std::string(target) + "\"/>";
}

std::string relationships(std::string_view body)
{
    return std::string(kDeclaration) +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + std::string(body) +
           "</Relationships>";
}

const std::string& themeXML()
{
    static const std::string theme = [] {
        std::string colours;
        const std::pair<const char*, const char*> scheme[] = {
            {"dk2", "44546A"},     {"lt2", "E7E6E6"},     {"accent1", "4472C4"}, {"accent2", "ED7D31"},
            {"accent3", "A5A5A5"}, {"accent4", "FFC000"}, {"accent5", "5B9BD5"}, {"accent6", "70AD47"},
            {"hlink", "0563C1"},   {"folHlink", "954F72"}};
        for (const auto& [name, rgb] : scheme)
            colours += std::string("<a:") + name + "><a:srgbClr val=\"" + rgb + "\"/></a:" + name + ">";
        // phClr stands for the colour of whatever uses the style. Fills, lines and effects are
        // repeated below because a format scheme needs at least three of each.
        const std::string fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
        const std::string line = "<a:ln w=\"6350\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>";
        const std::string effect = "<a:effectStyle><a:effectLst/></a:effectStyle>";
        const std::string font = "<a:latin typeface=\"Liberation Sans\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>";
        return std::string(kDeclaration) +
               "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Converted\">"
               "<a:themeElements><a:clrScheme name=\"Converted\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/>"
               "</a:dk1><a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>" +
               colours + "</a:clrScheme><a:fontScheme name=\"Converted\"><a:majorFont>" + font +
               "</a:majorFont><a:minorFont>" + font + "</a:minorFont></a:fontScheme><a:fmtScheme name=\"Converted\">"
               "<a:fillStyleLst>" + fill + fill + fill + "</a:fillStyleLst><a:lnStyleLst>" + line + line + line +
               "</a:lnStyleLst><a:effectStyleLst>" + effect + effect + effect + "</a:effectStyleLst><a:bgFillStyleLst>" +
               fill + fill + fill + "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
    }();
    return theme;
}

std::string masterXML()
{
    // The layout's id shares one number range with the master's in presentation.xml, 2147483648,
    // so the two must differ.
    return std::string(kDeclaration) + "<p:sldMaster" + std::string(kNamespaces) + ">" + kGroupStart +
           "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
           "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
           "hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
           "</p:sldLayoutIdLst></p:sldMaster>";
}

std::string layoutXML()
{
    // The layout needs a named p:cSld, so the bare tag at the front of kGroupStart is cut off and
    // written anew. The cut goes by length and relies on kGroupStart beginning with exactly that
    // tag.
    return std::string(kDeclaration) + "<p:sldLayout" + std::string(kNamespaces) +
           " type=\"blank\" preserve=\"1\">" + "<p:cSld name=\"Blank\">" + kGroupStart.substr(std::string("<p:cSld>").size()) +
           "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";
}

}  // namespace

// Slide XML is built in memory, but picture bytes are fetched through the media parts while the
// archive is written. Without pages the package has no slides and a size of 720 by 540 points,
// 9144000 by 6858000 EMU.
void presentation(std::span<const OfficePage> pages, std::span<const MediaPart> media, const foundation::zip::Sink& out)
{
    const double pageWidth = pages.empty() ? 720 : pages.front().width;
    const double pageHeight = pages.empty() ? 540 : pages.front().height;
    // The slide at the first page's shape, within the sizes a slide may have.
    const double longest = std::max({pageWidth, pageHeight, 1.0});
    const double shortest = std::max(std::min(pageWidth, pageHeight), 1.0);
    // Starts at life size. A page 5000 points long would be 63500000 EMU, so the factor drops to
    // 10241.28. One of 36 by 72 points would have a short side of 457200, so it rises to 25400, as
    // far as the long side allows.
    double factor = kEmuPerPoint;
    if (longest * factor > kMostSide)
        factor = kMostSide / longest;
    if (shortest * factor < kLeastSide)
        factor = std::min(kLeastSide / shortest, kMostSide / longest);
    // The clamp matters for narrow strips: at 10 by 2000 points the long side holds the factor at
    // 25603.2, and the short side, 256032, is raised to 914400.
    const long long slideWidth = std::clamp(std::llround(pageWidth * factor), 914400LL, 51206400LL);
    const long long slideHeight = std::clamp(std::llround(pageHeight * factor), 914400LL, 51206400LL);

    std::vector<foundation::zip::Entry> entries;
    std::string contentTypes =
        std::string(kDeclaration) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/ppt/presentation.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
        "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml\"/>"
        "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml\"/>"
        "<Override PartName=\"/ppt/theme/theme1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>";
    std::string presentationRels = relationship("rId1", "slideMaster", "slideMasters/slideMaster1.xml") +
                                   relationship("rId2", "theme", "theme/theme1.xml");
    std::string slideList;
    std::vector<foundation::zip::Entry> slides;
    std::set<std::size_t> usedMedia;
    for (std::size_t s = 0; s < pages.size(); ++s) {
        const OfficePage& page = pages[s];
        // A page of another shape scaled to fit the slide and centred on it.
        Scale scale;
        // The smaller ratio fits both sides. On a 720 by 540 point slide, a 540 by 720 page gets
        // min(16933.3, 9525), comes out 5143500 wide and starts at dx 2000250, dy 0.
        scale.factor = std::min(static_cast<double>(slideWidth) / std::max(page.width, 1.0),
                                static_cast<double>(slideHeight) / std::max(page.height, 1.0));
        scale.dx = (static_cast<double>(slideWidth) - page.width * scale.factor) / 2;
        scale.dy = (static_cast<double>(slideHeight) - page.height * scale.factor) / 2;
        std::string shapes;
        std::string rels = relationship("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml");
        // Id 1 is the root group's. Numbers are spent only on shapes that are written, so blocks
        // left out make no gaps.
        int id = 2;
        // Block order is stacking order: later shapes lie over earlier ones.
        for (const OfficeBlock& block : page.blocks) {
            if (const auto* box = std::get_if<OfficeTextBox>(&block)) {
                shapes += textBoxXML(*box, scale, id++);
            } else if (const auto* table = std::get_if<OfficeTable>(&block)) {
                // A drawn box with nothing in it is no table.
                const bool holdsText = std::any_of(table->rows.begin(), table->rows.end(), [](const auto& row) {
                    return std::any_of(row.begin(), row.end(), [](const OfficeCell& cell) {
                        return cell.text().find_first_not_of(" \t\n") != std::string::npos;
                    });
                });
                if (table->columnCount() > 0 && holdsText)
                    shapes += tableXML(*table, scale, id++);
            } else if (const auto* picture = std::get_if<OfficePicture>(&block)) {
                // An index past the media is skipped, since its relationship would point to a part
                // that is not in the package.
                if (picture->media >= media.size())
                    continue;
                // Numbered from 1 across the presentation: media 0 is rIdImg1 and image1.png. A
                // picture shown twice on a slide gets one relationship, and the quotes in the
                // search keep rIdImg1 from matching rIdImg10.
                const std::string rid = "rIdImg" + n(static_cast<long long>(picture->media + 1));
                if (rels.find("\"" + rid + "\"") == std::string::npos)
                    rels += relationship(rid, "image", "../media/image" + n(static_cast<long long>(picture->media + 1)) + ".png");
                // A set over all slides, so a picture shown on several is stored once and one that
                // is never shown is left out.
                usedMedia.insert(picture->media);
                shapes += pictureXML(*picture, scale, id++, rid);
            }
        }
        const std::string number = n(static_cast<long long>(s + 1));
        slides.emplace_back("ppt/slides/slide" + number + ".xml",
                            std::string(kDeclaration) + "<p:sld" + std::string(kNamespaces) + ">" + kGroupStart + shapes +
                                "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>");
        slides.emplace_back("ppt/slides/_rels/slide" + number + ".xml.rels", relationships(rels));
        contentTypes += "<Override PartName=\"/ppt/slides/slide" + number +
                        ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>";
        // rId1 and rId2 are the master and the theme, so slide 1 is rId3. Slide ids are a separate
        // count from 256, the least the format allows.
        const std::string rid = "rId" + n(static_cast<long long>(s + 3));
        presentationRels += relationship(rid, "slide", "slides/slide" + number + ".xml");
        slideList += "<p:sldId id=\"" + n(static_cast<long long>(256 + s)) + "\" r:id=\"" + rid + "\"/>";
    }
    contentTypes += "</Types>";

    entries.emplace_back("[Content_Types].xml", contentTypes);
    entries.emplace_back("_rels/.rels",
                         relationships(relationship("rId1", "officeDocument", "ppt/presentation.xml")));
    entries.emplace_back("ppt/presentation.xml",
                         std::string(kDeclaration) + "<p:presentation" + std::string(kNamespaces) +
                             " saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
                             "</p:sldMasterIdLst><p:sldIdLst>" +
                             slideList + "</p:sldIdLst><p:sldSz cx=\"" + n(slideWidth) + "\" cy=\"" + n(slideHeight) +
                             "\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>");
    entries.emplace_back("ppt/_rels/presentation.xml.rels", relationships(presentationRels));
    entries.emplace_back("ppt/slideMasters/slideMaster1.xml", masterXML());
    entries.emplace_back("ppt/slideMasters/_rels/slideMaster1.xml.rels",
                         relationships(relationship("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                                       relationship("rId2", "theme", "../theme/theme1.xml")));
    entries.emplace_back("ppt/slideLayouts/slideLayout1.xml", layoutXML());
    entries.emplace_back("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                         relationships(relationship("rId1", "slideMaster", "../slideMasters/slideMaster1.xml")));
    entries.emplace_back("ppt/theme/theme1.xml", themeXML());
    for (auto& slide : slides)
        entries.push_back(std::move(slide));
    std::vector<std::string> mediaNames;
    // The set is walked in ascending order here and again below, which is what pairs
    // mediaNames[named++] with its picture: media 0 and 4 give image1.png and image5.png both
    // times.
    for (const std::size_t m : usedMedia)
        mediaNames.push_back("ppt/media/image" + n(static_cast<long long>(m + 1)) + ".png");
    std::vector<foundation::zip::StreamedEntry> streamed;
    streamed.reserve(entries.size() + usedMedia.size());
    // Size and CRC are handed over ahead of the bytes. The lambdas refer into entries, so that
    // vector must stay unchanged until archive has returned.
    for (const foundation::zip::Entry& entry : entries)
        streamed.push_back({entry.path, entry.data.size(), foundation::zip::crc32(entry.data),
                            [&entry](const foundation::zip::Sink& to) { to(entry.data); }});
    std::size_t named = 0;
    for (const std::size_t m : usedMedia)
        streamed.push_back({mediaNames[named++], media[m].size, media[m].crc, media[m].bytes});
    foundation::zip::archive(streamed, out);
}

// The same for pictures held in memory, with the package collected in a vector. The parts refer to
// the caller's picture data, which has to stay in place during the call.
std::vector<std::uint8_t> presentation(std::span<const OfficePage> pages, std::span<const ImageRegions::Extracted> media)
{
    std::vector<MediaPart> parts;
    parts.reserve(media.size());
    for (const ImageRegions::Extracted& picture : media)
        parts.push_back({picture.data.size(), foundation::zip::crc32(picture.data),
                         [&picture](const foundation::zip::Sink& to) { to(picture.data); }});
    std::vector<std::uint8_t> out;
    presentation(pages, parts, [&](std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); });
    return out;
}

}  // namespace quillo::convert::service::Slides
