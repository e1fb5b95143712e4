#pragma once

#include "QuilloConvert/bench/Scoring.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Geometry.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::graphics {
class Canvas;
class FontMetrics;
}

namespace quillo::convert {

enum class SampleError { cannotWrite };

// A sample PDF that could not be made at `location`. The text names the
// file only: "Could not write plain.pdf".
class SampleFailure : public std::runtime_error {
public:
    SampleFailure(SampleError code, std::filesystem::path location);
    SampleError code() const { return m_code; }
    const std::filesystem::path& location() const { return m_location; }

private:
    SampleError m_code;
    std::filesystem::path m_location;
};

// One-page A4 PDFs whose text, fonts, word gaps and columns are known, and
// their ground truth, for measuring what a conversion recovers.
namespace SampleMaker {

struct Spec {
    Spec(std::string name, std::vector<std::string> lines, std::string fontName, double fontSize, double wordSpacing,
         int columns, bool useTypesetter, bool includeImage)
        : name(std::move(name)), lines(std::move(lines)), fontName(std::move(fontName)), fontSize(fontSize),
          wordSpacing(wordSpacing), columns(columns), useTypesetter(useTypesetter), includeImage(includeImage)
    {
    }
    std::string name;
    std::vector<std::string> lines;  // top to bottom; words apart by spaces
    std::string fontName;            // a platform font name ("Helvetica", "GeezaPro")
    double fontSize;
    double wordSpacing;  // word gap in widths of the font's space, when drawn glyph by glyph
    int columns;         // at least 1; lines fill the first column, then the next
    bool useTypesetter;  // each line shaped as one line of text instead of glyph by glyph
    bool includeImage;   // a small blue picture at the top left
};

// The ground truth: the page's lines as words. Stored as JSON with exactly
// the keys "name" and "lines".
struct Sample {
    std::string name;
    Scoring::Lines lines;

    std::size_t wordCount() const;
    foundation::Json toJson() const;
    static Sample fromJson(const foundation::Json& json);  // throws foundation::DecodingError
    friend bool operator==(const Sample&, const Sample&) = default;
};

// The bench's seven samples: plain, tight, loose, mixed-size, two-column,
// arabic and arabic-mixed.
const std::vector<Spec>& specs();

// Draws the sample into a one-page PDF at `location` and returns its truth.
// Throws SampleFailure when no PDF can be made there.
Sample render(const Spec& spec, const std::filesystem::path& location);

// The line's words: its text split at spaces, empty pieces left out.
std::vector<std::string> words(std::string_view line);
// Where line `position` (0-based) starts, in page points with y up: rows of
// 1.6 font sizes below y 786, columns 483 ÷ columns wide from x 56.
graphics::Point lineOrigin(const Spec& spec, std::size_t position);

// A face at a size, as the glyph-by-glyph drawing uses it.
struct Font {
    std::shared_ptr<graphics::FontMetrics> face;  // null when the family has no face
    double size = 12;
};
Font font(const std::string& fontName, double size);

// The face's glyphs for the text's UTF-16 code units; none at all when a
// unit has no glyph of its own.
std::vector<unsigned> glyphs(std::string_view text, const Font& font);
// The glyphs' advances summed, in points.
double width(std::string_view text, const Font& font);
// The words on one baseline (page points, y up, on a page 842 points high):
// `wordSpacing` space widths between words, every glyph of a character at
// the same pen position, characters without glyphs skipped in place.
void drawWords(std::span<const std::string> words, const Font& font, graphics::Canvas& canvas, double x, double y,
               double wordSpacing);

}  // namespace SampleMaker

}  // namespace quillo::convert
