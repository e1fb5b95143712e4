#pragma once

#include "QuilloConvert/layout/TextGrouping.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The port engine's shared values. Geometry is in page points with the
// origin at the top-left corner and y growing downwards: y0 is a box's top
// edge, y1 its bottom edge (the extractor's rectangles are turned over with
// y0 = page height − maximum y).
namespace quillo::convert {

// A box as the engine computes it: never normalised, so an intersection of
// boxes that do not meet comes back inverted and callers test its extent.
struct PortBBox {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    PortBBox unionWith(const PortBBox& other) const;
    PortBBox intersection(const PortBBox& other) const;
    // Whether this box has a positive area and at least `fraction` of it
    // lies in `other` (a positive overlap on both axes is needed).
    bool isInside(const PortBBox& other, double fraction) const;

    friend bool operator==(const PortBBox&, const PortBBox&) = default;
};

// One line of the page's text.
struct PortLine {
    PortBBox bbox;             // union of the visible, non-blank characters
    double spanHeight = 1;     // tallest span: size × (ascender − descender), at least 1
    bool isImage = false;      // stands for a picture (the page parser never sets it)
    std::string text;          // word groups joined with one space
    std::int64_t sourceIndex = -1;  // the page text line overlapping most, −1 for none
    std::vector<TextWord> words;

    friend bool operator==(const PortLine&, const PortLine&) = default;

    using Group = std::vector<PortLine>;

    // Lines that share horizontal room, transitively: two x-extents join
    // when they overlap by more than `tolerance` × the wider one (and by a
    // positive amount), and groups whose outlines join are joined too.
    // Groups come in the order of their first line; each keeps input order.
    static std::vector<Group> groupColumns(std::span<const PortLine> lines, double tolerance);
    // The same on the y-extents.
    static std::vector<Group> groupRows(std::span<const PortLine> lines, double tolerance);
    // Lines whose y-extents overlap by more than half the smaller height.
    static std::vector<Group> groupTextRows(std::span<const PortLine> lines);
    // Stable, by the smallest x0 (or y0) of each group; an empty group counts as 0.
    static void sortGroupsByLeft(std::vector<Group>& groups);
    static void sortGroupsByTop(std::vector<Group>& groups);
};

enum class PortAlignment { left, right, center, justify, none };
std::string_view caseName(PortAlignment alignment);

// One paragraph block.
struct PortTextBlock {
    std::vector<PortLine> lines;  // reading order
    PortAlignment alignment = PortAlignment::left;
    double beforeSpace = 0;       // from the previous block's bottom, never negative
    double afterSpace = 0;        // left 0 by the parser
    double leftSpace = 0;         // from the working box's left edge, to 0.1
    double rightSpace = 0;        // to the working box's right edge, to 0.1
    double firstLineSpace = 0;    // first row's left edge − second row's; negative: hanging

    // Union of the lines' boxes; the zero box without lines.
    PortBBox bbox() const;

    friend bool operator==(const PortTextBlock&, const PortTextBlock&) = default;

    // The lines in reading order: text rows top to bottom, each left to right.
    static std::vector<PortLine> readingOrder(std::vector<PortLine> lines);
    // The lines cut into the page's side-by-side columns before they are
    // read, each piece in reading order: a channel that runs down between
    // lines of running text on both sides makes columns, and the lines that
    // cross it (headings over the columns) cut them into bands. The pieces
    // come band by band, top first: the columns of a band leftmost first,
    // then the lines across below it. One piece, in reading order, when the
    // page has no columns.
    static std::vector<std::vector<PortLine>> columnPieces(std::vector<PortLine> lines);
    // Lines in reading order cut into blocks where the spacing breaks from
    // the page's usual gap; every block starts aligned left with spaces 0.
    static std::vector<PortTextBlock> blocks(std::span<const PortLine> lines, double spacingFactor);
    // Decides the side spaces and the alignment (and, for left and
    // justified blocks, the first-line space) against the working box's
    // left and right edges.
    void align(double left, double right, double gapLimit, double leftTolerance, double rightTolerance,
               double centreTolerance);
    // The space above each block, measured from the working box's top.
    static void setBeforeSpaces(std::vector<PortTextBlock>& blocks, double top, double bottom);
};

// A possible rule of an unruled table whose place is known only as a band
// of white space. Borders live in the list of their PortBorders and name
// each other by position in that list; a border's identity is its position.
struct PortBorder {
    enum class Orientation { horizontal, vertical };
    enum class Position { top, bottom, left, right, inner };

    Orientation orientation = Orientation::horizontal;
    Position position = Position::inner;
    bool finalized = false;
    bool isReference = false;  // a proposal that draws no rule unless something confirms it
    double lRange = 0;         // lRange ≤ uRange
    double uRange = 0;
    std::optional<double> storedValue;
    double width = 0;          // from the stroke that settled it
    std::int64_t color = 0;
    std::optional<std::size_t> lBorder;  // crossing border at the low end (left end, top end)
    std::optional<std::size_t> uBorder;  // crossing border at the high end (right end, bottom end)

    // The range is stored smaller limit first.
    PortBorder(Orientation orientation, Position position, bool isReference, double limitA, double limitB,
               std::optional<std::size_t> lBorder, std::optional<std::size_t> uBorder);

    // The settled position, or the middle of the band; an outer top rule
    // keeps 3 points above the content below it, a bottom rule 3 below.
    double value() const;
    void settle(double at);
};

struct PortShape;

// The borders of one unruled region, owning them all.
struct PortBorders {
    std::vector<PortBorder> borders;

    std::size_t add(PortBorder border);

    // Settles the borders on the page's strokes, then on the edges of the
    // coloured fills, then the free ones on shared positions.
    void finalize(std::span<const PortShape> strokes, std::span<const PortShape> fills);
    // Carries the row cuts of one column across into its neighbour as
    // reference borders.
    void addReferenceBorders();
    void apply(std::span<const PortShape> strokes);
    // Settles as many of the given borders (one orientation) as it can on
    // whole-point positions that their bands share.
    void alignFreeBorders(std::span<const std::size_t> indices);
    // The given borders ordered by value, ascending, stable.
    std::vector<std::size_t> sortByValue(std::vector<std::size_t> indices) const;
};

}  // namespace quillo::convert
