#pragma once

#include "QuilloConvert/layout/TextGrouping.h"

#include <span>
#include <vector>

// Side-by-side text columns found from how a page's characters fill the
// horizontal axis, so that lines never run across a gutter.
namespace quillo::convert::Columns {

// The characters cut at the accepted gutters, leftmost column first, each in
// input order; one column holding the input when there is no split.
std::vector<std::vector<ExtractedChar>> split(std::span<const ExtractedChar> chars, double pageWidth);
// The lines of the leftmost column, top first, then those of the next one.
// With `normalizingArabic`, presentation forms are normalised first.
std::vector<TextLine> lines(const ExtractedPage& page, bool normalizingArabic);
// One grouped line as text lines: one per script run when the runs stand at
// least 24 points apart, else one.
std::vector<TextLine> textLines(std::span<const ExtractedChar> line);

}  // namespace quillo::convert::Columns
