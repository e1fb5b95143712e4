/*
 * Checks how form fields are guessed from a page's text lines, with positions in fractions of the
 * page and y growing downward. Lines are grouped into rows, a label or a run of leaders gives a
 * candidate with a frame, a label and a name, and overlapping or surplus candidates are dropped.
 * Tests of the guessing pass lines straight to candidates through detect, while the last test goes
 * through a fake finder to cover the asynchronous path and its failure.
 */
#include "quillo/pdf/forms/FormFieldDetector.h"

#include "platform/concurrency/Spawn.h"
#include "quillo/pdf/text/PageTextLines.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillo::pdf {
namespace {

using graphics::Rect;
using Candidate = FormFieldDetector::Candidate;

FoundTextLine line(std::string text, double x, double y, double width, double height = 0.015)
{
    FoundTextLine l;
    l.string = std::move(text);
    l.rect = { x, y, width, height };
    return l;
}

class FakeLines final : public PageTextLines {
public:
    std::vector<FoundTextLine> found;
    bool fails = false;
    std::int64_t askedPage = -1;

    concurrency::Task<std::vector<FoundTextLine>> lines(std::filesystem::path, std::int64_t pageIndex,
        std::optional<std::string>) override
    {
        askedPage = pageIndex;
        // Thrown inside the coroutine, so the failure travels through the task to whoever awaits
        // it.
        if (fails)
            throw std::runtime_error("unreadable");
        co_return found;
    }
};

// first is where the numbers in names such as field_7 start.
std::vector<Candidate> detect(const std::vector<FoundTextLine>& lines, std::int64_t first = 1)
{
    return FormFieldDetector::candidates(lines, first);
}

TEST(FormFieldDetectorTest, LabelLineAloneInItsRow)
{
    const auto c = detect({ line("Name:", 0.10, 0.30, 0.10) });
    ASSERT_EQ(c.size(), 1u);
    // The label ends at 0.20 and the field starts 0.008 after it, running to 0.94. It reaches
    // 0.0018 past the line at the top and at the bottom: 0.015 + 2 × 0.0018 = 0.0186.
    test::expectNear(c[0].frame, { 0.208, 0.30 - 0.0018, 0.732, 0.0186 });
    EXPECT_EQ(c[0].style.label, "Name");
    EXPECT_EQ(c[0].style.name, "name");
    EXPECT_FALSE(c[0].style.isRTL);
    EXPECT_EQ(c[0].style.shape, FormFieldStyle::Shape::text);
    EXPECT_TRUE(c[0].style.drawsBox);
    EXPECT_EQ(c[0].style.exportValue, "");
}

TEST(FormFieldDetectorTest, LabelLinePlacement)
{
    struct Case {
        const char* name;
        std::vector<FoundTextLine> lines;
        std::size_t count;
        double end;  // right edge of the first candidate
    };
    // The field ends 0.006 before the next text: 0.5 gives 0.494. With the next text at 0.313 it
    // would run from 0.208 to 0.307, and a width of 0.099 is too small. In the case without room
    // the line ends at 0.85, which leaves 0.082 between 0.858 and 0.94.
    const Case cases[] = {
        { "ends before the next text", { line("Name:", 0.10, 0.30, 0.10), line("Date", 0.5, 0.30, 0.05) }, 1, 0.494 },
        { "gap too narrow", { line("Name:", 0.10, 0.30, 0.10), line("x", 0.313, 0.30, 0.05) }, 0, 0 },
        { "own leaders on the line", { line("Address ......", 0.10, 0.30, 0.30) }, 1, 0.94 },
        { "own leaders leave no room", { line("Address ......", 0.10, 0.30, 0.75) }, 0, 0 },
        { "label without end mark", { line("Name", 0.10, 0.30, 0.10) }, 0, 0 },
        { "label too long", { line(std::string(61, 'a') + ":", 0.10, 0.30, 0.10) }, 0, 0 },
        { "label of one letter", { line("A:", 0.10, 0.30, 0.10) }, 0, 0 },
        { "label of nine words", { line("a b c d e f g h i:", 0.10, 0.30, 0.10) }, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = detect(c.lines);
        ASSERT_EQ(got.size(), c.count);
        if (c.count) {
            EXPECT_NEAR(got[0].frame.maxX(), c.end, 1e-9);
        }
    }
}

TEST(FormFieldDetectorTest, LeaderLines)
{
    {
        SCOPED_TRACE("low lines alone");
        const auto c = detect({ line("_____", 0.3, 0.5, 0.2) }, 7);
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].style.label, "");
        EXPECT_EQ(c[0].style.name, "field_7");
        // The box is 1.8 times the line's height and centred on the line: the middle is 0.5 +
        // 0.015 / 2 = 0.5075, with half of 0.027 above it.
        test::expectNear(c[0].frame, { 0.3, 0.5075 - 0.9 * 0.015, 0.2, 1.8 * 0.015 });
    }
    {
        SCOPED_TRACE("three low lines are too short");
        EXPECT_TRUE(detect({ line("___", 0.3, 0.5, 0.2) }).empty());
    }
    {
        SCOPED_TRACE("dots after a label with a spaced colon");
        const auto c = detect({ line("Date of birth :", 0.1, 0.5, 0.15), line("..........", 0.3, 0.5, 0.3) });
        // The label line and the dots make one field together, placed on the dots, although the
        // label's colon could have given a field by itself.
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].style.label, "Date of birth");
        EXPECT_EQ(c[0].style.name, "date_of_birth");
        EXPECT_NEAR(c[0].frame.x, 0.3, 1e-9);
    }
    {
        SCOPED_TRACE("a long text before the leaders gives no label");
        const auto c = detect({ line("one two three four five six seven eight nine", 0.02, 0.5, 0.3),
            line("\xE2\x80\xA6\xE2\x80\xA6\xE2\x80\xA6\xE2\x80\xA6", 0.4, 0.5, 0.3) });  // ellipses
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].style.label, "");
    }
    {
        SCOPED_TRACE("a thin leader line gets a box of 0.0216");
        const auto c = detect({ line("........", 0.3, 0.5, 0.2, 0.005) });
        ASSERT_EQ(c.size(), 1u);
        EXPECT_NEAR(c[0].frame.height, 0.0216, 1e-9);
        EXPECT_NEAR(c[0].frame.midY(), 0.5025, 1e-9);
    }
}

TEST(FormFieldDetectorTest, ArabicLabelPutsTheFieldToItsLeft)
{
    const auto c = detect({ line("\xD8\xA7\xD9\x84\xD8\xA7\xD8\xB3\xD9\x85:", 0.80, 0.3, 0.1) }, 5);  // الاسم:
    ASSERT_EQ(c.size(), 1u);
    // This mirrors the left-to-right case: the field ends 0.008 before the label's left edge at
    // 0.80 and starts 0.06 from the page's left edge, as the other ends 0.06 from the right one.
    EXPECT_NEAR(c[0].frame.x, 0.06, 1e-9);
    EXPECT_NEAR(c[0].frame.maxX(), 0.792, 1e-9);
    EXPECT_TRUE(c[0].style.isRTL);
    EXPECT_EQ(c[0].style.name, "field_5");
    EXPECT_EQ(c[0].style.label, "\xD8\xA7\xD9\x84\xD8\xA7\xD8\xB3\xD9\x85");
}

TEST(FormFieldDetectorTest, NamesAreMadeUnique)
{
    const auto c = detect({ line("Date:", 0.1, 0.1, 0.1), line("Date:", 0.1, 0.3, 0.1), line("Date:", 0.1, 0.5, 0.1) });
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].style.name, "date");
    EXPECT_EQ(c[1].style.name, "date_2");
    EXPECT_EQ(c[2].style.name, "date_3");
}

TEST(FormFieldDetectorTest, OverlapsAndTheLimit)
{
    Candidate a { { 0.1, 0.1, 0.4, 0.1 }, FormFieldStyle(FormFieldStyle::Shape::text, 1, false) };
    Candidate mostlyOver { { 0.15, 0.1, 0.4, 0.1 }, FormFieldStyle(FormFieldStyle::Shape::text, 2, false) };
    Candidate touching { { 0.5, 0.1, 0.4, 0.1 }, FormFieldStyle(FormFieldStyle::Shape::text, 3, false) };
    // mostlyOver shares 0.35 of its 0.4 width with a and goes. touching starts at 0.5, where a
    // ends, and stays; its overlap with mostlyOver does not count against it, as that one is
    // dropped. Names are not renumbered.
    const auto kept = FormFieldDetector::finish({ a, mostlyOver, touching });
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].style.name, "field_1");
    EXPECT_EQ(kept[1].style.name, "field_3");

    std::vector<FoundTextLine> many;
    for (int i = 0; i < 60; ++i)
        many.push_back(line("Item " + std::to_string(i) + ":", 0.1, 0.03 + i * 0.016, 0.1, 0.01));
    const auto c = detect(many);
    ASSERT_EQ(c.size(), FormFieldDetector::kMostCandidates);
    EXPECT_EQ(c.front().style.label, "Item 0");
    EXPECT_EQ(c.back().style.label, "Item 39");
}

TEST(FormFieldDetectorTest, Clamping)
{
    struct Case {
        const char* name;
        Rect in;
        Rect want;
    };
    // Size is limited before position: the tall one is first cut to a height of 0.2 and then moved
    // up to 0.78, so that it ends at 0.98. The far right one moves the same way, 0.98 − 0.6 =
    // 0.38.
    const Case cases[] = {
        { "too wide", { 0.05, 0.5, 0.95, 0.02 }, { 0.05, 0.5, 0.9, 0.02 } },
        { "too far right", { 0.5, 0.5, 0.6, 0.02 }, { 0.38, 0.5, 0.6, 0.02 } },
        { "too far left", { 0.0, 0.5, 0.3, 0.02 }, { 0.02, 0.5, 0.3, 0.02 } },
        { "too small", { 0.5, 0.5, 0.01, 0.001 }, { 0.5, 0.5, 0.04, 0.014 } },
        { "too tall and low", { 0.5, 0.9, 0.1, 0.5 }, { 0.5, 0.78, 0.1, 0.2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::expectNear(FormFieldDetector::clamp(c.in), c.want);
    }
}

TEST(FormFieldDetectorTest, RowsCompareWithTheirFirstLine)
{
    // b is within tolerance of a, c of b but not of a: c starts a new row.
    const auto rows = FormFieldDetector::rows({ line("c", 0.1, 0.118, 0.1, 0.02), line("b", 0.5, 0.108, 0.1, 0.02),
        line("a", 0.3, 0.1, 0.1, 0.02) });
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 2u);
    EXPECT_EQ(rows[0][0].string, "a");
    EXPECT_EQ(rows[0][1].string, "b");
    EXPECT_EQ(rows[1][0].string, "c");
}

TEST(FormFieldDetectorTest, DetectAsksTheFinderAndSwallowsItsFailure)
{
    FakeLines finder;
    FormFieldDetector detector(finder);
    finder.found = { line("Name:", 0.10, 0.30, 0.10) };
    const auto found = concurrency::syncWait(detector.detect("form.pdf", 2, 1, std::nullopt));
    EXPECT_EQ(finder.askedPage, 2);
    EXPECT_EQ(found.size(), 1u);

    // The line is still in found, so the empty result comes from the failure. The detector asks
    // this same finder at each call, so changes made here reach it.
    finder.fails = true;
    EXPECT_TRUE(concurrency::syncWait(detector.detect("form.pdf", 0, 1, std::nullopt)).empty());
    finder.fails = false;
    finder.found.clear();
    EXPECT_TRUE(concurrency::syncWait(detector.detect("form.pdf", 0, 1, std::nullopt)).empty());
}

}  // namespace
}  // namespace quillo::pdf
