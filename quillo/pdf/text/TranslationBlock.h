#pragma once

#include "platform/foundation/Uuid.h"
#include "platform/graphics/Geometry.h"
#include "quillo/pdf/text/FoundTextLine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillo::pdf {

// One paragraph of one page: where it sits (fractions of the page, top-left
// origin), the text to translate, the size and colours the page shows there,
// and the translation, which the user may edit.
struct TranslationBlock {
    foundation::Uuid id = foundation::Uuid::random();
    std::int64_t pageIndex = 0;
    graphics::Rect frame;
    std::vector<pdf::FoundTextLine> lines;  // reading order; never empty when built
    std::string sourceText;                 // trimmed, single spaces
    std::string translatedText;
    bool isEdited = false;
    std::uint32_t colorHex = 0x111111;
    std::uint32_t backgroundHex = 0xFFFFFF;
    double relativeSize = 0;  // the median of the lines' sizes, relative to the page's shorter side
    std::int64_t lineCount = 0;

    // The paragraphs of one page's lines in reading order. Blank lines are
    // dropped, and so are lines with a non-finite box or size: a crafted text
    // layer must not reach the renderer's fitting with them.
    static std::vector<TranslationBlock> blocks(const std::vector<pdf::FoundTextLine>& lines, std::int64_t pageIndex);

    // Worth sending for translation: at least two letters making up more
    // than 0.4 of the text, and one word only when longer than three characters.
    bool isTranslatable() const;
    bool isTranslated() const { return !translatedText.empty(); }

    friend bool operator==(const TranslationBlock& a, const TranslationBlock& b) { return a.id == b.id; }
};

// The reading order of two lines: a comes first when it sits on a higher row,
// or on the same row (vertical centres closer than half the taller line)
// further left.
bool readsBefore(const pdf::FoundTextLine& a, const pdf::FoundTextLine& b);
// Whether `next` continues the paragraph that ends with `previous`: close
// below it, overlapping it across, of a like size, and alike in ink and in
// the ground it is printed on.
bool continuesParagraph(const pdf::FoundTextLine& previous, const pdf::FoundTextLine& next);

}  // namespace quillo::pdf
