/*
 * Checks how an extracted page becomes margins, ruled tables and a debug line, using pages made of
 * rules, colour panels and letters instead of a PDF. Extracted boxes are given as x, y, width and
 * height from the bottom left, while the working page counts from the top, so the expected values
 * include that flip. The margin and debug tests stop at parsePage; the table test runs the whole
 * of parse, because whether a grid is a table also depends on the text in it.
 */
#include "QuilloConvert/port/PortEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace quillo::convert {
namespace {

ExtractedPage pageOf(std::vector<RuleSegment> rules, std::vector<ColourPanel> panels)
{
    ExtractedPage page;
    page.size = {612, 792};
    page.rules = std::move(rules);
    page.colourPanels = std::move(panels);
    return page;
}

TEST(PortParserTest, MarginsFromTheContentBox)
{
    struct Case {
        const char* name;
        ExtractedPage page;
        PortEngine::Margins want;
    };
    // The side margins are the free space up to 72, and those above and below are half of it,
    // again up to 72. The second page has 612 − 500 = 112 free on the right, which gives 72, then
    // 20 / 2 = 10 above and 92 / 2 = 46 below. The hairline keeps its top at 10.1 and grows down
    // to 9.7, half of which is 4.85. Content past an edge gives 0, not a negative margin.
    const Case cases[] = {
        {"an empty page", pageOf({}, {}), {72, 72, 72, 72}},
        {"content (10, 20, 500, 700)", pageOf({}, {{{10, 92, 490, 680}, "CCDDEE"}}), {10, 72, 10, 46}},
        {"a hairline near the bottom is 0.4 thick", pageOf({{{100, 10, 200, 0.1}}}, {}), {72, 72, 72, 4.85}},
        {"content past the edges", pageOf({}, {{{-5, -5, 700, 900}, "CCDDEE"}}), {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto working = PortEngine::parsePage(c.page);
        EXPECT_NEAR(working.margins.left, c.want.left, 1e-9);
        EXPECT_NEAR(working.margins.right, c.want.right, 1e-9);
        EXPECT_NEAR(working.margins.top, c.want.top, 1e-9);
        EXPECT_NEAR(working.margins.bottom, c.want.bottom, 1e-9);
        EXPECT_EQ(working.workingBBox, (PortBBox{c.want.left, c.want.top, 612 - c.want.right, 792 - c.want.bottom}));
        EXPECT_TRUE(working.blocks.empty());
    }
}

// A word of 6-point-wide letters 10 high, its foot at y (measured from the bottom).
std::vector<ExtractedChar> letters(const std::string& text, double x, double y)
{
    std::vector<ExtractedChar> out;
    // Takes one byte as one letter, so the text has to be ASCII.
    for (const char c : text) {
        out.push_back({std::string(1, c), {x, y, 6, 10}});
        x += 6;
    }
    return out;
}

// A grid of rules 1 point thick at these positions, drawn bottom-up.
std::vector<RuleSegment> ruledGrid(std::vector<double> xs, std::vector<double> ys)
{
    // Positions must be ascending, since the lengths are last minus first. Each rule is centred on
    // its position: the one at 600 covers 599.5 to 600.5.
    std::vector<RuleSegment> rules;
    for (const double y : ys)
        rules.push_back({{xs.front(), y - 0.5, xs.back() - xs.front(), 1}});
    for (const double x : xs)
        rules.push_back({{x - 0.5, ys.front(), 1, ys.back() - ys.front()}});
    return rules;
}

TEST(PortParserTest, RuledGridsHoldingTextAreTablesAndDrawingsAreNot)
{
    struct Case {
        const char* name;
        std::vector<RuleSegment> rules;
        std::vector<std::vector<ExtractedChar>> words;
        std::size_t tables;
        int rows = 0, cols = 0;
    };
    std::vector<RuleSegment> chart = ruledGrid({100, 140}, {600, 660});  // a bar, its axis, a second bar's corner
    chart.push_back({{80, 590, 200, 1}});
    chart.push_back({{180, 600, 40, 1}});
    chart.push_back({{179.5, 600, 1, 40}});
    // What separates the tables from the drawings is text inside a closed cell. One word in one of
    // four cells is enough, while a caption below the box does not count, as its letters at 560 to
    // 570 lie under the rule at 600.
    const Case cases[] = {
        {"a ruled table of two rows and two columns",
         ruledGrid({100, 200, 300}, {600, 650, 700}),
         {letters("North", 110, 670), letters("12", 210, 670), letters("South", 110, 620), letters("15", 210, 620)},
         1,
         2,
         2},
        {"a ruled table with text in one cell only",
         ruledGrid({100, 200, 300}, {600, 650, 700}),
         {letters("Total", 110, 670)},
         1,
         2,
         2},
        {"a one-cell box around a line of text", ruledGrid({100, 300}, {600, 640}), {letters("Note", 110, 615)}, 1, 1, 1},
        {"a pie's two straight edges", {{{230, 600, 41, 1}}, {{229.5, 600, 1, 41}}}, {letters("Caption", 100, 560)}, 0},
        {"a box without text, a caption below", ruledGrid({100, 300}, {600, 640}), {letters("Caption", 100, 560)}, 0},
        {"a diagram of empty boxes", ruledGrid({100, 160, 220, 280}, {600, 640, 680}), {}, 0},
        {"a chart of bars and axes, its label outside", chart, {letters("Depth", 100, 570)}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtractedPage page = pageOf(c.rules, {});
        for (const auto& w : c.words)
            page.chars.insert(page.chars.end(), w.begin(), w.end());
        const auto parsed = PortEngine::parse(page);
        // Stops this test on a wrong count, because the checks below index the first table.
        ASSERT_EQ(parsed.latticeTables.size(), c.tables);
        if (c.tables == 0)
            continue;
        EXPECT_EQ(parsed.latticeTables[0].rows, c.rows);
        EXPECT_EQ(parsed.latticeTables[0].cols, c.cols);
        // Each grid that gives a table here has its lowest rule at 600, whose stroke reaches up to
        // 600.5.
        EXPECT_DOUBLE_EQ(parsed.latticeTables[0].box.y, 600.5)
            << "measured from the bottom, lines at their strokes' top edges";
    }
}

TEST(PortParserTest, DebugLineOnlyWhileTheVariableIsPresent)
{
    // The rules are 50 points apart and do not touch, so each forms a group of its own. The panel
    // counts as a shape although "zz" is no hexadecimal colour, which makes three shapes and two
    // strokes.
    const ExtractedPage page = pageOf({{{100, 600, 200, 1}}, {{100, 650, 200, 1}}}, {{{10, 10, 50, 50}, "zz"}});
    ::setenv("QUILLO_PORT_DEBUG", "", 1);
    ::testing::internal::CaptureStdout();
    PortEngine::parsePage(page);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ::unsetenv("QUILLO_PORT_DEBUG");
    EXPECT_EQ(printed, "  [port] shapes 3 cleaned 3 strokes 2 border-like 2 groups [1, 1]\n");
    ::testing::internal::CaptureStdout();
    // The second run in the same process must print nothing, so the variable has to be looked up
    // on each call and not remembered from the first.
    PortEngine::parsePage(page);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace quillo::convert
