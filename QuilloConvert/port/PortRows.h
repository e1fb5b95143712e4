#pragma once

#include "QuilloConvert/layout/TextGrouping.h"

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

// A line's words cut into runs that belong together, and the tab stops that
// keep the runs where they stood on the page.
namespace quillo::convert::PortRows {

struct Segment {
    Rect box;          // union of the words' boxes, in their (bottom-up) coordinates
    std::string text;  // the words in visual order, joined by one space
    bool rtl = false;
    friend bool operator==(const Segment&, const Segment&) = default;
};

// Left to right; words further apart than max(0.6 × the tallest word, 4 points) split.
std::vector<Segment> segments(std::vector<TextWord> words);
// One segment of the words as given; `words` must not be empty.
Segment segment(std::span<const TextWord> words);
// "<w:tabs>…</w:tabs>" of the stops (twentieths of a point), left before
// right at one position; empty when there are none.
std::string tabsXML(const std::set<std::int64_t>& left, const std::set<std::int64_t>& right);

}  // namespace quillo::convert::PortRows
