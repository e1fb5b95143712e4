#pragma once

#include "QuilloConvert/docx/DocxBody.h"
#include "QuilloConvert/docx/DocxWriter.h"
#include "QuilloConvert/docx/Drawings.h"
#include "QuilloConvert/extraction/ExtractedDocument.h"
#include "QuilloConvert/port/PortEngine.h"
#include "QuilloConvert/port/PortRows.h"

#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The port engine's writer: pages parsed by PortEngine written as tables
// and paragraphs in their vertical order, one document section per page.
namespace quillo::convert::PortDocxMaker {

// The words already placed in a cell of the page, as (line, word) positions
// in the working page's portLines.
using UsedWords = std::set<std::pair<std::size_t, std::size_t>>;

// The whole "word/document.xml" and the pictures placed, numbered across
// the document, written to `out` a page at a time. Each page is parsed
// once, the pages side by side on `helpers` jobs of the shared pool besides
// the caller; they are written in order, and the body is the same for any
// number of helpers.
void document(BodyOut& out, const ExtractedDocument& document, bool detectRTL, const ImageMap& images,
              const PageProgress& onPage = {}, unsigned helpers = 0);
// The same over pages streamed as they are laid out, each with its pictures.
void streamedDocument(BodyOut& out, const DocxWriter::PageStream& stream, bool detectRTL,
                      const PageProgress& onPage = {}, unsigned helpers = 0);

// One page's paragraphs, tables and table frames: no pictures, no section.
// The frames' drawing ids come from the document's counter.
std::string pageBody(const ExtractedPage& page, bool detectRTL, DocxWriter::DrawingIds& ids);
// The same from the page's parse, for a caller that needs the parse too.
std::string pageBody(const ExtractedPage& page, const PortEngine::WorkingPage& working, bool detectRTL,
                     DocxWriter::DrawingIds& ids);

// One table, or an empty text when it has fewer than two column or row edges.
std::string tableXML(const PortTableStructure& table, const PortEngine::WorkingPage& working,
                     const ExtractedPage& page, UsedWords& usedWords, double pageHeight);
std::string borderXML(std::string_view side, const PortShape& shape);
std::string cellRunProperties(const PortRows::Segment& segment, const ExtractedPage& page, bool white,
                              double fontHeight);

// One block as one paragraph, or an empty text when it has no text.
std::string paragraphXML(const PortTextBlock& block, const PortEngine::WorkingPage& working, bool detectRTL,
                         const ExtractedPage& page, double pageHeight);
std::string segmentRunProperties(const PortRows::Segment& segment, const ExtractedPage& page, int size, bool white);
// The distance from each line's top to the next one's.
std::vector<double> linePitches(std::span<const PortLine> lines);

}  // namespace quillo::convert::PortDocxMaker
