#pragma once

#include "QuilloConvert/docx/HybridParagraphs.h"
#include "QuilloConvert/docx/WriterHelpers.h"
#include "QuilloConvert/layout/BilingualPage.h"
#include "QuilloConvert/layout/Tables.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The hybrid engine's three tables, each the whole `w:tbl` element: a ruled
// table of the page across the full text width with light grey borders; a
// run of label/value pairs as a borderless fixed two-column table whose exact
// row heights keep the page's vertical rhythm; a bilingual page's two columns
// as a borderless fixed table of one row per band.
namespace quillo::convert::DocxWriter {

// Columns in fiftieths of a percent of the table's box; rows as high as their
// bands (when above 4 points); cells shaded by the panel under their middle
// (white text on a dark one), sized and styled from the samples in them.
std::string gridTableXML(const DetectedTable& table, bool detectRTL, const PageLook& look);

// Label and value columns from where the labels and values start and end on
// a page `pageWidth` wide; each row as high as the distance to the next.
// Empty without rows, or when the first row has no value.
std::string pairTableXML(std::span<const PairRow> rows, bool detectRTL, const PageLook& look, double pageWidth);

// The upper median of the lines' sample sizes; without any, the size of a
// text `fallbackHeight` points high.
std::int64_t pairFontSize(std::span<const TextLine> lines, std::span<const SizeSpot> sizeSpots, double fallbackHeight);

// Widths in twentieths from the content's extent when it is wider than 100
// points, else in percent from the left column's share.
std::string columnsTableXML(const BilingualPage::Layout& layout);

// The paragraphs of one side of a band, `spacingAfter` below the last line;
// sizes near the band height `bandHeight` snap to it and stay within 2.8 × it.
std::string bilingualCellXML(const BilingualPage::Cell& cell, const std::optional<std::string_view>& defaultAlignment,
                             std::int64_t spacingAfter, double bandHeight);

}  // namespace quillo::convert::DocxWriter
