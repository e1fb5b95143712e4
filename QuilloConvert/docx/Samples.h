#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// What a page's size and style samples say about the text in a box. A sample
// counts when its point lies in the box grown by 3 points on every side (left
// and bottom edges inside, right and top edges outside). Both engines size
// and style their runs through these.
namespace quillo::convert::DocxWriter {

// The upper median of the sample sizes in the box as half-points, rounded
// half away from zero, at least 8; absent when no sample lies in the box.
std::optional<std::int64_t> halfPointSize(const Rect& box, std::span<const SizeSpot> spots);

// Run properties from the samples in the box, in this order: the family that
// more than half of them carry (`w:rFonts`, escaped), bold and italic when
// more than half are. Samples without a family still count in the halves.
// Empty without samples in the box.
std::string runStyleXML(const Rect& box, std::span<const StyleSpot> spots);

// Bold and italic of a word from the sample its glyphs were shown under: the
// sample on the word's baseline (its point in the lower half of the word's
// box, or a tenth of its height below) that lies furthest right while no
// more than a quarter of the word's height past its start. Absent when no
// sample governs it.
struct Emphasis {
    bool bold = false;
    bool italic = false;
    friend bool operator==(const Emphasis&, const Emphasis&) = default;
};
std::optional<Emphasis> wordEmphasis(const Rect& word, std::span<const StyleSpot> spots);

}  // namespace quillo::convert::DocxWriter
