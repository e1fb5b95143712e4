#pragma once

#include "QuilloConvert/extraction/ImageRegions.h"
#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The word-processing body the converter writes, read back as what the
// spreadsheet and presentation files are made of: each page (a section of
// the body) with its text boxes, tables and pictures where they stand.
namespace quillo::convert::service {

// Points from the page's top left corner, y down.
using Frame = graphics::Rect;

struct OfficeRun {
    std::string text;
    std::string font;     // "" when the run names none
    double size = 11;     // points
    bool bold = false;
    bool italic = false;
    std::string colour;   // "RRGGBB", "" for the default
    friend bool operator==(const OfficeRun&, const OfficeRun&) = default;
};

struct OfficeParagraph {
    std::vector<OfficeRun> runs;
    bool rightToLeft = false;
    std::string alignment;  // "left", "center", "right", "both" or "" (the direction's start)
    std::string fill;       // "RRGGBB" shading, "" for none
    double spaceBefore = 0;
    double spaceAfter = 0;
    double indent = 0;      // from the start of the line, points
    double exactLine = 0;   // an exact line height in points, 0 when the lines set their own

    std::string text() const;  // the runs' texts, a tab as a space
    double largestSize() const;
    friend bool operator==(const OfficeParagraph&, const OfficeParagraph&) = default;
};

struct OfficeCell {
    std::vector<OfficeParagraph> paragraphs;
    int column = 0;   // the first grid column it covers
    int columns = 1;  // grid columns it spans
    int rows = 1;     // rows it spans
    std::string fill;
    std::string text() const;  // its paragraphs' texts, a line feed between two
    friend bool operator==(const OfficeCell&, const OfficeCell&) = default;
};

struct OfficeTable {
    Frame frame;
    std::vector<double> columnWidths;  // points, the grid's columns in the body's order
    std::vector<double> rowHeights;    // points
    // The cells that start in each row, by column; a cell covered by one
    // above it is left out.
    std::vector<std::vector<OfficeCell>> rows;
    // The columns run right to left: the first column is the rightmost.
    // The cells are then in that (logical) order, whatever order the body
    // wrote them in.
    bool rightToLeft = false;
    std::size_t columnCount() const { return columnWidths.size(); }
    friend bool operator==(const OfficeTable&, const OfficeTable&) = default;
};

struct OfficeTextBox {
    Frame frame;
    std::vector<OfficeParagraph> paragraphs;
    friend bool operator==(const OfficeTextBox&, const OfficeTextBox&) = default;
};

struct OfficePicture {
    Frame frame;
    std::size_t media = 0;  // the body's picture, from 0
    friend bool operator==(const OfficePicture&, const OfficePicture&) = default;
};

using OfficeBlock = std::variant<OfficeTextBox, OfficeTable, OfficePicture>;

struct OfficePage {
    double width = 612;
    double height = 792;
    std::vector<OfficeBlock> blocks;  // in the body's order
    friend bool operator==(const OfficePage&, const OfficePage&) = default;
};

// The pages of a body as the converter writes it: one per section, text
// in the flow stacked down the page from its top margin (each paragraph a
// box of its own), a frame's content where the frame is anchored, and each
// picture where it stood on its page (the body's picture n from 0 is
// media[n]), or where the body puts it when media lacks it. Empty when the
// body is not well-formed.
std::vector<OfficePage> officePages(std::string_view documentXML, std::span<const ImageRegions::Extracted> media = {});

// The text without the marks that only steer bidirectional display
// (U+200E, U+200F, U+061C, U+202A to U+202E, U+2066 to U+2069).
std::string withoutDirectionMarks(std::string_view text);

}  // namespace quillo::convert::service
