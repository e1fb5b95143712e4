#pragma once

#include "QuilloConvert/port/PortShape.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quillo::convert {

struct PortCellBorders {
    PortShape top;
    PortShape bottom;
    PortShape left;
    PortShape right;
    friend bool operator==(const PortCellBorders&, const PortCellBorders&) = default;
};

// How many rows and columns a cell's block spans: (1, 1) for a plain cell,
// 0 in either number for a cell covered by an earlier cell's block.
struct PortCellSpan {
    int rows = 1;
    int cols = 1;
    bool isAnchor() const { return rows > 0 && cols > 0; }
    friend bool operator==(const PortCellSpan&, const PortCellSpan&) = default;
};

struct PortCellStructure {
    PortBBox bbox;        // between neighbouring grid lines
    PortBBox mergedBBox;  // the whole block for an anchor cell, else bbox
    std::optional<PortCellBorders> borders;  // a side without a border holds placeholderShape()
    std::optional<PortShape> shading;
    PortCellSpan mergedCells;

    // The first fill covering 90 % of the cell inside its borders.
    void pickShading(std::span<const PortShape> fills);
    friend bool operator==(const PortCellStructure&, const PortCellStructure&) = default;
};

// The stroke standing for a side without a border.
PortShape placeholderShape();

// One grid line: its snapped position and the strokes lying on it.
struct PortStrokeLine {
    double key = 0;
    std::vector<PortShape> strokes;
    friend bool operator==(const PortStrokeLine&, const PortStrokeLine&) = default;
};
// Grid lines in the order they were first made; keys are looked up exactly.
using PortStrokeMap = std::vector<PortStrokeLine>;

// A table rebuilt from its drawn (or derived) lines: rows top to bottom,
// cells left to right, every row as long as the first.
struct PortTableStructure {
    enum class Side { top, bottom, left, right };

    std::vector<std::vector<PortCellStructure>> cells;
    PortStrokeMap hStrokes;  // key = snapped y
    PortStrokeMap vStrokes;  // key = snapped x

    PortTableStructure() = default;
    // Strokes snapped onto shared lines, the outer frame closed, plain cells laid out.
    PortTableStructure(std::span<const PortShape> strokes, double snap, double outerSnap);

    static std::pair<PortStrokeMap, PortStrokeMap> strokeMaps(std::span<const PortShape> strokes, double snap,
                                                             double outerSnap);
    static void addStroke(const PortShape& stroke, PortStrokeMap& map, double snap);
    static void completeEdge(PortStrokeMap& map, Side side, const PortBBox& bounds, double tolerance);
    static std::vector<std::vector<PortCellStructure>> grid(const PortStrokeMap& hStrokes,
                                                           const PortStrokeMap& vStrokes);

    std::vector<double> columnEdges() const;
    std::vector<double> rowEdges() const;
    PortBBox bbox() const;  // the zero box without cells

    // Spans, borders and shading of the cells as drawn.
    void finish(std::span<const PortShape> shadings);
    void computeSpans();
    void normaliseSpan(std::size_t row, std::size_t column);

    // The ruled tables of a page's classified shapes.
    static std::vector<PortTableStructure> latticeTables(std::span<const PortShape> shapes, double margin,
                                                         double snap, double outerSnap);

    // The unruled table of a region's lines, its rules settled on the
    // page's strokes and fills; nothing when no grid comes out.
    static std::optional<PortTableStructure> streamTable(std::span<const PortLine> lines,
                                                         std::span<const PortShape> strokes,
                                                         std::span<const PortShape> shadings, const PortBBox& bounds);
    // Top, bottom, left and right borders around the text, added to `borders`.
    static std::array<std::size_t, 4> outerBorders(PortBorders& borders, const PortBBox& text,
                                                   const PortBBox& bounds);
    // The inner borders between the lines' columns and rows, cut
    // recursively, appended to `borders`; returns their positions in the
    // order made. A row deeper than PortConstants::maxCutDepth is not cut.
    static std::vector<std::size_t> cutBorders(PortBorders& borders, std::span<const PortLine> lines,
                                               std::size_t top, std::size_t bottom, std::size_t left,
                                               std::size_t right, int depth = 0);

    friend bool operator==(const PortTableStructure&, const PortTableStructure&) = default;
};

}  // namespace quillo::convert
