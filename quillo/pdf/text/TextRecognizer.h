#pragma once

#include "platform/graphics/Geometry.h"

#include <string>
#include <vector>

namespace quillo::imaging {
struct Image;
}

namespace quillo::pdf {

// One line that recognition read off a picture: the string of its best
// candidate and its box as fractions of the picture, origin top-left.
struct RecognizedLine {
    std::string string;
    graphics::Rect frame;
};

// What the page text finder needs of text recognition: the lines of one
// picture, at the accurate level with language correction, in the
// recogniser's order. Throws when recognition cannot run.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;
    virtual std::vector<RecognizedLine> recognizeLines(const imaging::Image& image) = 0;
};

}  // namespace quillo::pdf
