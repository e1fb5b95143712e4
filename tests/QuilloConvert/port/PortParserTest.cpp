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

TEST(PortParserTest, RulesMakeLatticeTables)
{
    // A 2 × 2 grid of rules 1 point thick, drawn bottom-up.
    std::vector<RuleSegment> rules;
    for (double y : {600.0, 650.0, 700.0})
        rules.push_back({{100, y - 0.5, 200, 1}});
    for (double x : {100.0, 200.0, 300.0})
        rules.push_back({{x - 0.5, 600, 1, 100}});
    const auto parsed = PortEngine::parse(pageOf(rules, {}));
    ASSERT_EQ(parsed.latticeTables.size(), 1u);
    EXPECT_EQ(parsed.latticeTables[0].rows, 2);
    EXPECT_EQ(parsed.latticeTables[0].cols, 2);
    EXPECT_DOUBLE_EQ(parsed.latticeTables[0].box.y, 600.5) << "measured from the bottom, lines at their strokes' top edges";
}

TEST(PortParserTest, DebugLineOnlyWhileTheVariableIsPresent)
{
    const ExtractedPage page = pageOf({{{100, 600, 200, 1}}, {{100, 650, 200, 1}}}, {{{10, 10, 50, 50}, "zz"}});
    ::setenv("QUILLO_PORT_DEBUG", "", 1);
    ::testing::internal::CaptureStdout();
    PortEngine::parsePage(page);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ::unsetenv("QUILLO_PORT_DEBUG");
    EXPECT_EQ(printed, "  [port] shapes 3 cleaned 3 strokes 2 border-like 2 groups [1, 1]\n");
    ::testing::internal::CaptureStdout();
    PortEngine::parsePage(page);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace quillo::convert
