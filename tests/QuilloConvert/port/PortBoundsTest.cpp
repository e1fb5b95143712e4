#include "QuilloConvert/port/PortDocxMaker.h"
#include "QuilloConvert/port/PortDocxRules.h"

#include "tests/QuilloConvert/layout/Characters.h"
#include "tests/QuilloConvert/port/PortFixtures.h"

#include <gtest/gtest.h>

// Pages made to break what a naive engine assumes: more words on a line
// than a packed word number holds, line tops chained less than the sort
// tolerance apart, and more shapes than the quadratic steps should see.
namespace quillo::convert {
namespace {

using test::port::gridStrokes;
using test::port::line;
using test::port::occurrences;
using test::port::workingPage;

using test::port::kHeight;

TEST(PortBoundsTest, ALineOfFiveThousandWordsLosesNoneInItsCell)
{
    // Words 0.1 wide, 0.02 apart, in a cell 700 wide: line 0 holds 5000 of
    // them, line 1 one more, whose number a packed line × 4096 + word would share.
    PortLine crowded;
    for (int i = 0; i < 5000; ++i)
        crowded.words.push_back({{{"q", {80 + i * 0.12, kHeight - 110, 0.1, 8}}}});
    crowded.bbox = {80, 102, 80 + 5000 * 0.12, 110};
    crowded.text = "crowded";
    PortLine second;
    second.words.push_back({test::layout::row("second", 80, kHeight - 130, 5, 8)});
    second.bbox = {80, 122, 110, 130};
    second.text = "second";
    const PortEngine::WorkingPage w = workingPage({crowded, second});

    auto strokes = gridStrokes({72, 772}, {95, 140});
    PortShape::sortReadingOrder(strokes);
    PortTableStructure table(strokes, 2, 6);
    table.finish({});
    PortDocxMaker::UsedWords used;
    const std::string xml = PortDocxMaker::tableXML(table, w, ExtractedPage{}, used, kHeight);
    EXPECT_EQ(used.size(), 5001u);
    EXPECT_EQ(occurrences(xml, "q"), 5000);
    EXPECT_EQ(occurrences(xml, ">second<"), 1);
}

TEST(PortBoundsTest, LineTopsChainedCloserThanTheToleranceKeepEveryLine)
{
    // Tops 0.9 apart, each further left: "by top when more than 2 apart, else
    // by left" orders neighbours one way and the chain's ends the other.
    PortTextBlock block;
    block.alignment = PortAlignment::none;
    for (int i = 0; i < 300; ++i)
        block.lines.push_back(line(400 - i, 100 + i * 0.9, 410 - i, 108 + i * 0.9, 8, "L" + std::to_string(i) + "."));
    const std::string xml = PortDocxMaker::paragraphXML(block, workingPage({}), false, ExtractedPage{}, kHeight);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(occurrences(xml, ">L" + std::to_string(i) + ".<"), 1) << i;

    std::vector<PortBBox> boxes;
    for (const PortLine& l : block.lines)
        boxes.push_back(l.bbox);
    std::vector<PortShape> shapes{test::port::stroke(0, 100, 600, 101)};
    EXPECT_EQ(PortShape::classify(shapes, boxes, {0, 0, 612, kHeight}, 6, 2).size(), 1u);
}

TEST(PortBoundsTest, ShapesPastThePerPageCapAreLeftOut)
{
    std::vector<PortShape> fills;
    for (std::size_t i = 0; i < PortConstants::maxShapesPerPage + 500; ++i)
        fills.push_back(test::port::fill(static_cast<double>(i % 50) * 12, static_cast<double>(i / 50) * 12,
                                         static_cast<double>(i % 50) * 12 + 10, static_cast<double>(i / 50) * 12 + 10,
                                         static_cast<std::int64_t>(i)));
    EXPECT_EQ(PortShape::classify(fills, {}, {0, 0, 1e6, 1e6}, 6, 2).size(), PortConstants::maxShapesPerPage);
}

}  // namespace
}  // namespace quillo::convert
