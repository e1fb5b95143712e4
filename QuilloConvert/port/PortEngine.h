#pragma once

#include "QuilloConvert/docx/Drawings.h"
#include "QuilloConvert/extraction/ExtractedDocument.h"
#include "QuilloConvert/port/PortTableStructure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The port engine's analysis: one extracted page rebuilt as ruled tables,
// unruled tables on shaded panels, paragraph blocks, margins and shadings.
namespace quillo::convert::PortEngine {

// Page margins in points, as the section writer takes them.
using Margins = DocxWriter::Margins;

struct WorkingPage {
    std::vector<PortTableStructure> lattice;  // ruled tables
    std::vector<PortTableStructure> stream;   // unruled tables accepted on shadings
    std::vector<PortTextBlock> blocks;        // the text outside tables, in reading order
    std::vector<TextLine> textLines;          // the page's own lines, targets of PortLine::sourceIndex
    std::vector<PortLine> portLines;          // every text line, in extraction order
    double height = 0;
    Margins margins;                          // each 0 … 72 points
    PortBBox workingBBox;                     // (left, top, W − right, H − bottom)
    std::vector<PortShape> shadings;          // fills typed as shading
};

// Never fails; a page without text or drawing gives 72-point margins and
// nothing else. With QUILLO_PORT_DEBUG set (to anything) prints one line of
// shape counts on standard output.
WorkingPage parsePage(const ExtractedPage& page);

// How many pages parsePage has parsed in this process (for the bench's
// check that a conversion parses each page once).
std::int64_t pagesParsed();

// A plain summary with y measured up from the page's bottom edge.
struct ParsedCell {
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    Rect box;
    std::optional<std::string> shading;  // "RRGGBB"
    friend bool operator==(const ParsedCell&, const ParsedCell&) = default;
};
struct PortParsedTable {
    Rect box;
    int rows = 0;
    int cols = 0;
    std::vector<ParsedCell> cells;  // anchor cells only

    PortParsedTable(const PortTableStructure& table, double pageHeight);
    friend bool operator==(const PortParsedTable&, const PortParsedTable&) = default;
};
struct PortParsedBlock {
    Rect box;
    int lineCount = 0;
    std::string alignment;
    double beforeSpace = 0;
    double firstLineIndent = 0;
    friend bool operator==(const PortParsedBlock&, const PortParsedBlock&) = default;
};
struct ParsedPage {
    std::vector<PortParsedTable> latticeTables;
    std::vector<PortParsedTable> streamTables;
    std::vector<PortParsedBlock> blocks;
};
ParsedPage parse(const ExtractedPage& page);

// The line's box lies 75 % inside one of the tables' boxes.
bool isInsideTable(const PortLine& line, std::span<const PortTableStructure> tables);

}  // namespace quillo::convert::PortEngine
