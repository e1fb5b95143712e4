/*
 * Checks how the size and style samples lying near a box are turned into one half-point size and
 * one piece of run-property XML. Both functions first drop the samples outside the box, then
 * decide differently: the size is a median, while family, bold and italic each need more than half
 * of the samples left. Without samples there is no size, and the style text is empty.
 */
#include "QuilloConvert/docx/Samples.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

// Spans x 100 to 150 and y 100 to 110; grown by 3 it spans 97 to 153 and 97 to 113, the numbers
// the edge cases sit on.
const Rect kBox{100, 100, 50, 10};

// Puts all the values at one point well inside the box, so that only the choice among sizes is
// tested.
std::vector<SizeSpot> sizes(std::initializer_list<double> values)
{
    std::vector<SizeSpot> out;
    for (double v : values)
        out.push_back({{120, 105}, v});
    return out;
}

TEST(SamplesTest, HalfPointSizeIsTheUpperMedianOfTheSamplesNearTheBox)
{
    struct Case {
        const char* name;
        std::vector<SizeSpot> spots;
        std::optional<std::int64_t> want;
    };
    // The samples come unsorted: 12, 9, 10 sort to 9, 10, 12, whose middle 10 gives 20 half
    // points. The minimum applies after doubling (3 gives 6, raised to 8), and so does rounding
    // (10.25 gives 20.5, then 21).
    const Case cases[] = {
        {"three samples", sizes({12, 9, 10}), 20},
        {"upper middle of two", sizes({9, 12}), 24},
        {"at least 8", sizes({3}), 8},
        {"halves away from zero", sizes({10.25}), 21},
        {"none", {}, std::nullopt},
        // The area is the box grown by 3: left and bottom edges in, right and top out.
        {"on the grown left edge", {{{97, 105}, 11}}, 22},
        {"on the grown bottom edge", {{{120, 97}, 11}}, 22},
        {"on the grown right edge", {{{153, 105}, 11}}, std::nullopt},
        {"on the grown top edge", {{{120, 113}, 11}}, std::nullopt},
        {"outside beside inside", {{{20, 20}, 30}, {{120, 105}, 9}}, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocxWriter::halfPointSize(kBox, c.spots), c.want);
    }
}

TEST(SamplesTest, RunStyleFollowsTheMajorityOfTheSamples)
{
    auto spot = [](bool bold, bool italic, std::optional<std::string> family) {
        return StyleSpot{{120, 105}, bold, italic, std::move(family)};
    };
    struct Case {
        const char* name;
        std::vector<StyleSpot> spots;
        std::string want;
    };
    // A majority is counted over all samples near the box, including those without a family: two
    // of five name ArialMT and none names another, yet no font is written. Exactly half is not
    // enough either. The elements come in the order fonts, bold, italic, as the WordprocessingML
    // schema expects, each toggle with its complex-script twin.
    const Case cases[] = {
        {"three of five carry the family",
         {spot(false, false, "ArialMT"), spot(false, false, "ArialMT"), spot(false, false, "ArialMT"),
          spot(false, false, {}), spot(false, false, {})},
         R"(<w:rFonts w:ascii="ArialMT" w:hAnsi="ArialMT"/>)"},
        {"two of five with a family",
         {spot(false, false, "ArialMT"), spot(false, false, "ArialMT"), spot(false, false, {}),
          spot(false, false, {}), spot(false, false, {})},
         ""},
        {"three of five bold",
         {spot(true, false, {}), spot(true, false, {}), spot(true, false, {}), spot(false, false, {}),
          spot(false, false, {})},
         "<w:b/><w:bCs/>"},
        {"half italic is not enough", {spot(false, true, {}), spot(false, false, {})}, ""},
        {"all three, in order", {spot(true, true, "Times")}, R"(<w:rFonts w:ascii="Times" w:hAnsi="Times"/><w:b/><w:bCs/><w:i/><w:iCs/>)"},
        {"escaped family", {spot(false, false, "A&B")}, R"(<w:rFonts w:ascii="A&amp;B" w:hAnsi="A&amp;B"/>)"},
        {"no samples", {}, ""},
        {"samples outside only", {StyleSpot{{0, 0}, true, true, "Times"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocxWriter::runStyleXML(kBox, c.spots), c.want);
    }
}

}  // namespace
}  // namespace quillo::convert
