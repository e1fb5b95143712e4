#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"
#include "QuilloConvert/extraction/ImageRegions.h"
#include "QuilloConvert/layout/BilingualPage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// What both engines place at fixed positions on a page (pictures behind the
// text, tables in frameless text boxes) and the section that gives each page
// its size and margins. Drawings are anchored to the page: x from its left
// edge, y down from its top edge, in EMU (12,700 per point); boxes are page
// points with y upwards. Every length is truncated toward zero.
namespace quillo::convert::DocxWriter {

// The namespaces the drawings use beside those of the document element.
inline constexpr std::string_view kDrawingNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kPictureNamespace = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr std::string_view kShapeNamespace = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";

// Where "word/document.xml" starts: the declaration, the document element
// with every prefix either engine writes, and the body's opening.
inline constexpr std::string_view kDocumentOpening =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" mc:Ignorable=\"wps\"><w:body>";
inline constexpr std::string_view kDocumentClosing = "</w:body></w:document>";

// The ids of one document's drawings. Every `wp:docPr` and `pic:cNvPr` id of
// a conversion comes from the one counter, whichever engine or page places
// the drawing, so a reader finds each id once. Stacking (`relativeHeight`)
// is separate and may repeat.
class DrawingIds {
public:
    std::int64_t next() { return ++m_last; }

private:
    std::int64_t m_last = 0;
};

// Page margins in points.
struct Margins {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    friend bool operator==(const Margins&, const Margins&) = default;
};

// Points as twentieths and as EMU, truncated toward zero and clamped to 64 bits.
std::int64_t twips(double points);
std::int64_t emu(double points);

// `w:sectPr` for a page of width × height points, or for A4 (11,900 × 16,840
// twentieths) when `defaultSize` is set, marked landscape when wider than
// high; margins of 284 twentieths each when none are given.
std::string sectionXML(double width, double height, bool defaultSize, const std::optional<Margins>& margins);

// One run holding picture `number` (from 1; relationship "rIdImg<number>")
// in the line of text, at the picture's size.
std::string pictureInlineXML(std::int64_t number, const ImageRegions::Extracted& picture, DrawingIds& ids);

// One run holding picture `number` (from 1; relationship "rIdImg<number>")
// at the picture's box, stacked at number + 100: behind the text, or, beside
// text, in front with the text kept above and below it.
std::string pictureAnchorXML(std::int64_t number, const ImageRegions::Extracted& picture, double pageHeight,
                             DrawingIds& ids, bool besideText = false);

// Whether a character of the page's text (other than white space) stands on
// the picture: a background, whose text goes over it.
bool carriesText(const ImageRegions::Extracted& picture, const ExtractedPage& page);

// One run holding a frameless text box of `content` (body XML, followed by
// the empty paragraph a text box ends with), 4 points out from the box on
// the left and top and 12 points wider and taller, stacked at `stacking`.
std::string tableFrameXML(std::string_view content, std::int64_t stacking, const Rect& box, double pageHeight,
                          DrawingIds& ids);

// The page's colour panels, largest first, clipped to the page, that are
// worth a band of their own: over 2 % of the page, wider than 40 and taller
// than 24 points, and not inside a band already kept (with 2 points to spare).
std::vector<ColourPanel> canvasPanels(const ExtractedPage& page);

// The typographic width in points of `text` as one line at `halfPoints`,
// the wider of its Arabic and its Latin measuring face; 0 when neither measures.
double measuredWidth(std::string_view text, std::int64_t halfPoints);

// A canvas page as one paragraph of drawings: a rounded band per panel,
// stacked from `firstId` − 1,500, under one borderless text box per line
// (stacked from `firstId`, skipped lines counted), each line at its place,
// sized from the samples or its height, a line repeating an overlapping one
// left out. Right-to-left lines end where they end on the page and are
// tightened to the width they take there. Empty without lines.
struct CanvasPage {
    std::span<const BilingualPage::ResolvedLine> lines;
    std::int64_t firstId = 0;
    std::span<const ColourPanel> panels;
    std::span<const SizeSpot> sizes;
    std::span<const StyleSpot> styles;
    Size pageSize;
};
std::string canvasXML(const CanvasPage& canvas, DrawingIds& ids);

// The paragraph that holds a page's anchored drawings, up to its runs.
inline constexpr std::string_view kHolderParagraphOpening =
    "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"14\" w:lineRule=\"exact\"/></w:pPr>";

}  // namespace quillo::convert::DocxWriter
