#pragma once

#include "QuilloConvert/extraction/DocumentProfile.h"
#include "QuilloConvert/layout/BilingualPage.h"
#include "QuilloConvert/layout/PageImage.h"
#include "QuilloConvert/layout/Tables.h"

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quillo::pdfdoc {
class Page;
}

// Pages whose text layer cannot be trusted to read right, chiefly Arabic
// ones, rebuilt from what text recognition reads on their rendering, with the
// file's own characters wherever they match: page lines, ruled tables refilled
// and re-cut from the alignment of their words, lines repaired, and canvas
// pages of positioned lines. Pure functions; each call builds its own matcher.
namespace quillo::convert::TableText {

// For n words, the n − 1 distances minX(next) − maxX(word); negative where boxes overlap.
std::vector<double> wordGaps(std::span<const VisionWords::Word> words);
// A row's words by minX, cut after every gap wider than 3.5 times the
// median positive gap (at least 22 points).
std::vector<std::vector<VisionWords::Word>> segments(std::span<const VisionWords::Word> row);
// Whether the box shows ink: more than 1.5 % dark samples among every
// second pixel of every second row. True without a raster.
bool hasInk(const Rect& box, const std::optional<PageRaster>& raster, const Rect& pageBounds);
// Top first; within 2 points of height, left first. A stable insertion
// sort: the rule is no strict weak order when heights chain.
std::vector<BilingualPage::ResolvedLine> readingOrder(std::vector<BilingualPage::ResolvedLine> lines);

// The page's lines from the recognised words, with file text through the
// matcher, and the file's runs that recognition missed where the page shows
// ink, in reading order. `image` gives the raster and bounds; without one the
// bounds are the page's size and every run passes the ink test.
std::vector<BilingualPage::ResolvedLine> pageLines(std::span<const VisionWords::Word> words, const ExtractedPage& page,
                                                   const ExtractedPage& normalised,
                                                   BilingualPage::FileTextMatcher& matcher,
                                                   std::span<const Rect> excluding, const PageImage* image);

// One row band of a ruled table as the recognised words show it.
struct RowInfo {
    struct Gap {  // a stretch without words at least 16 points wide
        double lo = 0;
        double hi = 0;
        friend bool operator==(const Gap&, const Gap&) = default;
    };
    DetectedTable::Band band;
    std::vector<Gap> gaps;
    bool isBanner = false;  // the band's middle lies on a coloured panel
    friend bool operator==(const RowInfo&, const RowInfo&) = default;
};

// The widths between neighbouring column edges, left to right.
std::vector<double> columnWidths(const DetectedTable& table);
// The table's rows, as recognised words fill them, grouped between banner
// rows and each group cut along its channels; empty with fewer than two rows holding words.
std::vector<DetectedTable> splitTable(const DetectedTable& table, std::span<const VisionWords::Word> words,
                                      std::span<const ColourPanel> panels);
// One group of rows cut at the channels clear in 70 % of them.
std::optional<DetectedTable> table(std::span<const RowInfo> group, const DetectedTable& parent);

struct Refilled {
    std::vector<DetectedTable> tables;
    std::vector<BilingualPage::ResolvedLine> lines;  // the rest of the page; empty when nothing was refilled
};
// On a page with more than 20 Arabic letters, the ruled tables with their
// cells read from recognition (re-cut when their columns are implausible) and
// the page's other lines; otherwise the tables as they are and no lines.
Refilled refillTables(std::vector<DetectedTable> tables, const ExtractedPage& page, const PageImage& image);
Refilled refillTables(std::vector<DetectedTable> tables, const ExtractedPage& page, const pdfdoc::Page& pdfPage);

// The line with the recognised text when recognition confirms fewer than 80 %
// of its words (`repaired` then counts it); the line unchanged otherwise.
BilingualPage::ResolvedLine repairLine(const BilingualPage::ResolvedLine& line,
                                       std::span<const std::vector<VisionWords::Word>> rows, std::size_t& repaired);
// The line with the text of the recognised words on it; absent when none is.
std::optional<BilingualPage::ResolvedLine> rereadLine(const BilingualPage::ResolvedLine& line,
                                                      std::span<const std::vector<VisionWords::Word>> rows);

// The share of keys found inside some file key; 1 without keys.
double contiguity(std::span<const std::string> keys, std::span<const std::string> fileKeys);
// Whether an Arabic page of a document that keeps its positions is read from
// its own text layer, recognition confirming that layer: nothing on it is
// then refilled or placed from recognition.
bool keepsItsLayer(const ExtractedPage& page, const PageImage& image, ProductionQuality quality);
// An Arabic page whose text layer is suspect as repaired positioned lines;
// absent when canvas mode does not apply.
std::optional<std::vector<BilingualPage::ResolvedLine>> canvasTable(const ExtractedPage& page, const PageImage& image,
                                                                    ProductionQuality quality);
std::optional<std::vector<BilingualPage::ResolvedLine>> canvasTable(const ExtractedPage& page,
                                                                    const pdfdoc::Page& pdfPage,
                                                                    ProductionQuality quality);
// A page without visible characters as lines of recognised words alone.
std::optional<std::vector<BilingualPage::ResolvedLine>> imagePageLines(const ExtractedPage& page,
                                                                       const PageImage& image);
std::optional<std::vector<BilingualPage::ResolvedLine>> imagePageLines(const ExtractedPage& page,
                                                                       const pdfdoc::Page& pdfPage);

}  // namespace quillo::convert::TableText
