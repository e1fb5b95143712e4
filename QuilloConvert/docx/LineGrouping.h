#pragma once

#include "QuilloConvert/docx/RunLooks.h"
#include "QuilloConvert/docx/WriterHelpers.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

// A page's text lines sorted into label/value rows, runs of such rows and
// prose, in page order, before the hybrid engine writes them; and prose
// lines joined into paragraphs. Pure functions over the lines as given.
namespace quillo::convert::DocxWriter {

// The line cut at its widest gap between neighbouring words (the leftmost of
// equally wide ones) when that gap is 24 points or more: (label, value), both
// in the line's colour. Absent for a line of one word or narrower gaps.
std::optional<std::pair<TextLine, TextLine>> splitLabelValue(const TextLine& line);

// Lines that split and whose values start within 40 points of the first
// value's start form rows; a line that does not split continues the last
// value when it starts right of that start less 15 points and lies less than
// 1.5 line heights below it. Three or more rows make a pair run; fewer go
// back to the prose, label lines before value lines.
std::vector<Run> pairRuns(std::span<const TextLine> lines);

// Consecutive lines joined while each lies less than 2.2 line heights below
// the one before (a dropped capital left out of both), starts within 0.6 of
// its height (on the left, or, when both read right to left, on the right;
// a left-to-right line may start up to four heights further in than the
// line after it, a paragraph's first line set in, when it reaches as far
// right and is no list item), is of its height (within
// `sizeTolerance` of it: 0.06 where the boxes come from the fonts, more for
// heights measured from a rendering's ink, which vary with each line's
// letters) and of the same colour, and lies no further below it than the page's
// leading allows (the smallest step between such lines that recurs,
// plus a quarter line height): a heading in a larger face, or a line after
// the wider space that ends a paragraph, starts a paragraph of its own, and
// so does a line that begins with a list label ("ii.", "b)", "3.", a bullet)
// and one after a line that stops short of the edge of the lines it would
// join (the right edge; the left one where both read right to left) with
// room for the line's first word and half its height (a line that was
// ended, not wrapped). Where `glyphs` show the
// lines' fonts, a line set in none of the fonts of the line before starts
// a paragraph too (a bold heading, a line in another face).
inline constexpr double kFontSizeTolerance = 0.06;
inline constexpr double kInkSizeTolerance = 0.12;  // of lines read by recognition
std::vector<std::vector<TextLine>> paragraphs(std::span<const TextLine> lines, const PageGlyphs& glyphs = {},
                                              double sizeTolerance = kFontSizeTolerance);
// Words broken over two lines of a paragraph joined: a line that reaches the
// paragraph's right edge (within half its height) and ends in a letter and
// a hyphen, before a line that starts in lowercase, takes that line's first
// word, without the hyphen unless the page writes the joined word with one
// elsewhere (a compound broken at its own hyphen). Lines left empty go.
void joinHyphenatedLineEnds(std::vector<std::vector<TextLine>>& paragraphs);

}  // namespace quillo::convert::DocxWriter
