#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace quillo::foundation::unicode {

// Pieces of text (graphemes) laid out from left to right, in the order they
// read: for each logical place, the index of its piece, found by the inverse
// of the Unicode bidirectional algorithm in a paragraph of the given base
// direction. Empty when the pieces cannot be ordered.
std::vector<std::size_t> logicalOrderOfVisual(std::span<const std::string> pieces, bool rightToLeft);

}  // namespace quillo::foundation::unicode
