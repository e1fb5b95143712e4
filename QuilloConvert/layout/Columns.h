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
// A line's extent, measured down the page: `top` is less than `bottom`.
struct LineExtent {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// Lines cut into the page's side-by-side columns before they are read: a
// channel at least 8 points wide that runs down between lines of running
// text on both sides makes columns, and the lines that cross it (headings
// over the columns) cut them into bands. The pieces, as indices of `lines`
// each in input order, come band by band, top first: the columns of a band
// leftmost first, then the lines across below it (by their tops). One piece
// holding every line when there are no columns; none without lines.
std::vector<std::vector<std::size_t>> channelPieces(std::span<const LineExtent> lines);

// One grouped line as text lines: one per script run when the runs stand at
// least 24 points apart, else one.
std::vector<TextLine> textLines(std::span<const ExtractedChar> line);

}  // namespace quillo::convert::Columns
