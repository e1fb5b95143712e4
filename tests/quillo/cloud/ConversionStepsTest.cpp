/*
 * Checks how a conversion stage becomes the content of a stepper: the state, detail and connector
 * of each row, along with the caption, percentage and arc. The tests pass a stage, the name of the
 * target format and a list of steps to stepperContent, and compare the result with literal values.
 * No server or fixture is involved.
 */
#include "quillo/cloud/ConversionSteps.h"

#include <gtest/gtest.h>

namespace quillo::cloud {
namespace {

using Stage = CloudConvert::Stage;

std::vector<StepState> states(const StepperContent& content)
{
    std::vector<StepState> out;
    for (const auto& row : content.rows)
        out.push_back(row.state);
    return out;
}

// Collects one flag per row, the last included. That row has nothing after it to connect to, so
// its flag stays false even when the conversion has finished.
std::vector<bool> connectors(const StepperContent& content)
{
    std::vector<bool> out;
    for (const auto& row : content.rows)
        out.push_back(row.connectorDone);
    return out;
}

TEST(ConversionStepsTest, EachStageMarksItsRowsAndFillsItsBar)
{
    using S = StepState;
    struct Case {
        const char* name;
        Stage stage;
        std::vector<S> states;
        std::vector<bool> connectors;
        // Compared only with the row that is current. The finished case has no such row, so its
        // empty string is never looked at.
        std::string currentDetail;
        std::string caption;
        std::string percentage;
        bool spins;
    };
    // Percentages come from the overall fraction, not the stage's own: layout at 0.5 is 0.535
    // overall and shows 54%. Page numbers are kept within 1 and the page count, so page 0 of 12
    // reads as 1 and page 15 as 12. With no page count the detail names no page. Of these stages
    // only queued spins, as it has no progress to show.
    const Case cases[] = {
        {"uploading at 0", Stage::uploading(0), {S::current, S::pending, S::pending, S::pending},
         {false, false, false, false}, "Sending the PDF · 0%", "Uploading to the Quillo server", "0%", false},
        {"queued", Stage::queued(), {S::done, S::current, S::pending, S::pending}, {true, false, false, false},
         "Waiting for the server…", "Queued on the server", "22%", true},
        {"converting without pages", Stage::converting(Stage::Phase::reading, 0, 0, 0),
         {S::done, S::current, S::pending, S::pending}, {true, false, false, false}, "Reading the pages…",
         "Rebuilding the layout as Word", "22%", false},
        {"layout page 0 of 12", Stage::converting(Stage::Phase::layout, 0, 12, 0.5),
         {S::done, S::current, S::pending, S::pending}, {true, false, false, false}, "Laying out page 1 of 12",
         "Rebuilding the layout as Word", "54%", false},
        {"writing page 15 of 12", Stage::converting(Stage::Phase::writing, 15, 12, 1),
         {S::done, S::current, S::pending, S::pending}, {true, false, false, false}, "Writing page 12 of 12",
         "Rebuilding the layout as Word", "85%", false},
        {"downloading all", Stage::downloading(1), {S::done, S::done, S::current, S::pending},
         {true, true, false, false}, "Receiving the Word file · 100%", "Almost there", "99%", false},
        {"finished", Stage::finished(), {S::done, S::done, S::done, S::done}, {true, true, true, false}, "",
         "Converted — the server has already deleted your file", "100%", false},
    };
    const auto steps = officeConversionSteps();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = stepperContent(c.stage, "Word", steps);
        EXPECT_EQ(states(content), c.states);
        EXPECT_EQ(connectors(content), c.connectors);
        EXPECT_EQ(content.caption, c.caption);
        EXPECT_EQ(content.percentage, c.percentage);
        EXPECT_EQ(content.spins, c.spins);
        EXPECT_EQ(content.finished, c.stage.kind == Stage::Kind::finished);
        for (const auto& row : content.rows) {
            if (row.state == S::current) {
                EXPECT_EQ(row.detail, c.currentDetail);
            }
            if (row.state == S::done) {
                EXPECT_EQ(row.detail, "Done");
                EXPECT_EQ(row.symbol, "checkmark");
            }
            if (row.state == S::pending) {
                EXPECT_EQ(row.detail, "");
            }
        }
    }
}

TEST(ConversionStepsTest, ArcPercentagesAndOddStepLists)
{
    // The arc follows the stage's own fraction, so uploading(0.4) gives 0.4 and not its overall
    // 0.088. At 0 it still shows 0.02, which leaves a visible start.
    EXPECT_EQ(stepperContent(Stage::uploading(0), "Word", officeConversionSteps()).arcFraction, 0.02);
    EXPECT_EQ(stepperContent(Stage::uploading(0.4), "Word", officeConversionSteps()).arcFraction, 0.4);
    EXPECT_EQ(stageDetail(Stage::downloading(1), "Excel"), "Receiving the Excel file · 100%");
    EXPECT_EQ(roundedPercent(0.535), 54) << "halves away from zero";
    // This value tells the rounding rules apart: 12.5 becomes 13 here, while rounding halves to
    // even would give 12. For 53.5 both rules give 54.
    EXPECT_EQ(roundedPercent(0.125), 13);
    EXPECT_EQ(roundedPercent(0.994), 99);

    EXPECT_TRUE(stepperContent(Stage::queued(), "Word", {}).rows.empty());
    // Downloading belongs to the third row. A list of two ends before it, so both rows count as
    // done and no row is picked outside the list.
    const auto two = stepperContent(Stage::downloading(0.5), "Word", {{"A", "a"}, {"B", "b"}});
    EXPECT_EQ(states(two), (std::vector<StepState>{StepState::done, StepState::done})) << "none current";
}

}  // namespace
}  // namespace quillo::cloud
