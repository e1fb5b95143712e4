#pragma once

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Formatters.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Geometry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::capture {

// Where a time stamp sits when no point is chosen. The order is the order of
// kAllStampCorners.
enum class StampCorner { topLeft, topRight, bottomLeft, bottomRight };

inline constexpr std::array<StampCorner, 4> kAllStampCorners{StampCorner::topLeft, StampCorner::topRight,
                                                             StampCorner::bottomLeft, StampCorner::bottomRight};

std::string_view rawValue(StampCorner corner);
// Exact matches of the raw values only.
std::optional<StampCorner> stampCornerFromRawValue(std::string_view raw);
std::string title(StampCorner corner);

// The look and content of one stamp.
struct TimestampStyle {
    std::optional<std::string> label;  // text of the coloured band on top; no band when absent
    StampCorner corner = StampCorner::bottomLeft;  // used when `position` is absent
    graphics::Color accentColor;                   // fill of the label band
    bool showsWeekday = true;                      // the date line starts with the weekday
    std::optional<std::string> placeName;          // no place line when absent
    std::optional<std::string> note;               // no note line when absent
    double widthFraction = 0.52;                   // of the photo's shorter side
    std::optional<graphics::Point> position;       // centre, as fractions of width and height from the top left
};

// The rectangles of one stamp on a W × H photo, in pixels from the top left.
// Rows that the style leaves out have a height of zero.
struct TimestampLayout {
    double margin = 0;
    double width = 0;   // sw
    double height = 0;  // th
    graphics::Rect band, time, date, place, note;
};

// Burns a time stamp into a photo: an optional coloured label band, the time
// of day in large digits on a light box, and below it the date, the place and
// a note in white shadowed text standing on the picture. An actor without
// state: stamps run one at a time on its own queue.
class TimestampStamper {
public:
    TimestampStamper();
    TimestampStamper(const TimestampStamper&) = delete;
    TimestampStamper& operator=(const TimestampStamper&) = delete;

    static TimestampStamper& shared();

    // JPEG (quality 0.92) of the upright photo with the stamp, at the photo's
    // pixel size. Throws ImagePipelineFailure: unreadableImage when the data
    // does not decode, encodeFailed when encoding gives nothing. Texts too
    // long for the stamp are cut with an ellipsis.
    concurrency::Task<std::vector<std::uint8_t>> stamp(std::vector<std::uint8_t> photo, foundation::Date date,
                                                       TimestampStyle style);

    // A new formatter with that pattern in the device's locale and time zone.
    static foundation::DateFormatter formatter(std::string_view pattern);

    // Where the rows of a stamp go on a photo of that size.
    static TimestampLayout layout(double width, double height, const TimestampStyle& style);
    // The date line: the medium date, after the weekday and "  |  " when asked.
    static std::string dateLine(foundation::Date date, bool showsWeekday);

private:
    concurrency::SerialExecutor m_executor{"TimestampStamper"};
};

}  // namespace quillo::capture
