#pragma once

#include "quillo/record/Achievement.h"

#include "platform/foundation/Date.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The usage record as one printable A4 page: the pages kept off paper, the
// time saved, the earned stamps and a dated footer. Drawing touches no Qt and
// no shared state, so a sheet can be drawn on any thread.
namespace quillo::record::sheet {

inline constexpr graphics::Size kPageSize{595, 842};
inline constexpr double kMargin = 56;
inline constexpr double kStampRadius = 44;
inline constexpr double kFirstRowCentre = 276;
inline constexpr double kRowPitch = 122;
// Five rows at 122 points would put the last discs over the footer rule at
// y 786; with more than twelve stamps the rows close up to 114, which keeps the
// fifth row's discs (centres at 732) above it.
inline constexpr double kTightRowPitch = 114;

// What the sheet shows, copied from the record when an export starts.
struct Inputs {
    std::int64_t pagesOffPaper = 0;
    std::int64_t minutesSaved = 0;
    std::map<std::string, foundation::Date, std::less<>> earned;
};

// The centre of the `index`th of `count` earned stamps (three to a row).
graphics::Point stampCentre(int index, int count, double pageWidth = kPageSize.width);
// The y of the lower dashed rule, with the footnote 22 points under it; none
// when the stamps need four rows or more.
std::optional<double> lowerRuleY(int count, double pageHeight = kPageSize.height);

// Draws the whole sheet into a page of `size` (595 x 842); `today` dates the
// footer. Nothing fails: a symbol the table lacks is left out of its stamp.
void drawRecordSheet(const Inputs& inputs, graphics::Canvas& canvas, graphics::Size size, foundation::Date today);
// One earned stamp, tilted by stampTilt, centred on `centre`.
void drawSheetStamp(const Achievement& achievement, std::optional<foundation::Date> earnedOn,
                    graphics::Canvas& canvas, graphics::Point centre, double radius);
// The width of one unwrapped line in the system face.
double textWidth(std::string_view text, double fontSize, int weight);

// A symbol drawn at three times its point size in one colour, with the size
// it takes in points.
struct SymbolImage {
    imaging::Image image;
    graphics::Size size;
};
// None when the symbol table has no such name.
std::optional<SymbolImage> tintedSymbol(std::string_view name, const graphics::Color& color, double pointSize);

}  // namespace quillo::record::sheet
