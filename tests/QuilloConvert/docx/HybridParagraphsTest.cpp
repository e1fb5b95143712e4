/*
 * Checks the WordprocessingML that DocxWriter::proseParagraphXML returns for lines of positioned
 * text. Each test builds its lines with textLine, sends them through the paragraph helper with
 * whatever size samples, style samples and colour panels should act on them, and compares the XML
 * in whole or in part. Input positions are in points with y growing upwards, while indents and
 * spacing come out in twentieths of a point and font sizes in half points. The layout and emphasis
 * tests also wrap the result in a document and look for faults, so a matching fragment in
 * malformed XML still fails.
 */
#include "QuilloConvert/docx/HybridParagraphs.h"

#include "tests/QuilloConvert/docx/DocumentChecks.h"
#include "tests/QuilloConvert/docx/PackageChecks.h"
#include "tests/QuilloConvert/docx/LineFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using test::docx::textLine;
using testing::HasSubstr;
using testing::Not;

constexpr double kPage = 595;

// The look stands before the space here, the reverse of proseParagraphXML, so a test can give a
// look and leave the space at 0. With the default look there are no samples or panels, and the
// font size has to come from the line height.
std::string paragraph(const std::vector<TextLine>& lines, bool detectRTL = false, DocxWriter::PageLook look = {},
                      std::int64_t space = 0)
{
    return DocxWriter::proseParagraphXML(lines, detectRTL, space, look, kPage);
}

TEST(HybridParagraphsTest, LeftLineFromTheTemplate)
{
    // Both samples lie at (80, 705), inside "Dear", which runs from x 72 to 102 on a line at 700
    // with height 10. Samples act by position, so moving the line means moving them too.
    const std::vector<SizeSpot> sizes{{{80, 705}, 11}};
    const std::vector<StyleSpot> styles{{{80, 705}, true, false, "Liberation Serif"}};
    const std::string xml =
        paragraph({textLine({{"Dear", 72, 30}, {"reader", 106, 40}}, 700, 10, "1F3A5C")}, false, {sizes, styles, {}}, 400);
    // The left indent is (72 - 14.2) * 20 = 1156, and the sampled 11 points are written as 22 half
    // points. The line height of 10 alone would give 17, so 22 shows that the sample takes
    // precedence.
    EXPECT_EQ(xml, R"(<w:p><w:pPr><w:spacing w:before="400" w:after="0"/><w:ind w:left="1156" /></w:pPr><w:r><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/><w:b/><w:bCs/><w:color w:val="1F3A5C"/><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr><w:t xml:space="preserve">Dear reader</w:t></w:r></w:p>)");
}

TEST(HybridParagraphsTest, LayoutCases)
{
    // The panel is left, bottom, width, height: it covers y 600 to 800 across the page, and so the
    // line at 700.
    const std::vector<ColourPanel> dark{{{0, 600, 595, 200}, "1A1A1A"}};
    struct Case {
        const char* name;
        std::vector<TextLine> lines;
        bool detectRTL;
        std::vector<ColourPanel> panels;
        // A Matcher<std::string> can hold HasSubstr, Not and AllOf alike, which lets one table mix
        // them.
        testing::Matcher<std::string> want;
    };
    // The heading is centred because 250 + 95 / 2 = 297.5 is half of 595. Right to left, the
    // leading gap is 595 - 14.2 - 540 = 40.8 points, cut to 815, and the other is 85.8 points,
    // 1716. Baselines 14 points apart give an exact line of 14 * 20 = 280, but 70 apart is too far
    // for one, so w:line is left out. A height of 10 gives size 17, that is 8.5 points.
    const Case cases[] = {
        {"a centred heading", {textLine("Heading", 250, 95, 700)}, false, {},
         testing::AllOf(HasSubstr(R"(<w:jc w:val="center"/>)"), Not(HasSubstr("w:ind")))},
        {"a single line never gets a right indent", {textLine("Short", 72, 40, 700)}, false, {},
         testing::AllOf(HasSubstr(R"(<w:ind w:left="1156" />)"), Not(HasSubstr("w:right")))},
        {"two lines get both indents",
         {textLine("one", 72, 440, 700), textLine("two", 72, 440, 686)}, false, {},
         HasSubstr(R"(<w:ind w:left="1156" w:right="1375" />)")},  // 595 - 14.2 - 512 is a hair below 68.8
        {"right to left: the right-hand gap leads",
         {textLine("\u0645\u0631\u062D\u0628\u0627", 100, 440, 700), textLine("\u0628\u0628\u0628", 100, 440, 686)},
         true, {},
         testing::AllOf(HasSubstr("<w:bidi/>"), HasSubstr(R"(<w:ind w:left="815" w:right="1716" />)"),
                        HasSubstr("<w:rtl/>"))},
        {"right-to-left text without detection", {textLine("\u0645\u0631\u062D\u0628\u0627", 100, 400, 700)}, false,
         {}, Not(HasSubstr("bidi"))},
        {"lines 14 points apart", {textLine("a", 72, 400, 700), textLine("b", 72, 400, 686)}, false, {},
         HasSubstr(R"(<w:spacing w:before="0" w:after="0" w:line="280" w:lineRule="exact"/>)")},
        {"lines 70 points apart", {textLine("a", 72, 400, 700), textLine("b", 72, 400, 630)}, false, {},
         HasSubstr(R"(<w:spacing w:before="0" w:after="0"/>)")},
        {"a dark panel shades and whitens whatever the colour",
         {textLine({{"Title", 72, 60}}, 700, 10, "FF0000")}, false, dark,
         testing::AllOf(HasSubstr(R"(<w:shd w:val="clear" w:color="auto" w:fill="1A1A1A"/>)"),
                        HasSubstr(R"(<w:color w:val="FFFFFF"/>)"), Not(HasSubstr("FF0000")))},
        {"the size falls back to the line height", {textLine("x", 72, 40, 700, 10)}, false, {},
         HasSubstr(R"(<w:sz w:val="17"/>)")},
        {"text is escaped, spaces kept", {textLine({{"a<b", 72, 20}, {"&", 100, 5}}, 700)}, false, {},
         HasSubstr(R"(<w:t xml:space="preserve">a&lt;b &amp;</w:t>)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The panels go last in the look, after the size and style samples, which stay empty for
        // these cases.
        const std::string xml = paragraph(c.lines, c.detectRTL, {{}, {}, c.panels});
        EXPECT_THAT(xml, c.want);
        EXPECT_THAT(test::docx::documentFaults(test::docx::documentAround(xml)), testing::IsEmpty());
    }
}

// Words shown under a bold or italic face keep it: the paragraph gets one
// run per stretch of words alike, each with the paragraph's family; a
// paragraph shown alike throughout keeps its one run.
TEST(HybridParagraphsTest, EmphasisedWordsKeepTheirOwnRuns)
{
    // "Pay the monthly rent now": "monthly rent" shown bold, "now" italic.
    const TextLine line = textLine({{"Pay", 72, 20}, {"the", 96, 18}, {"monthly", 118, 40}, {"rent", 162, 22}, {"now", 188, 20}}, 700);
    // Only the first word of each stretch has a sample: "the" and "rent" have none and come out
    // like the sample to their left.
    const std::vector<StyleSpot> mixed{{{72, 702}, false, false, "Liberation Serif"},
                                       {{118, 702}, true, false, "Liberation Serif"},
                                       {{188, 702}, false, true, "Liberation Serif"}};
    const std::string fonts = R"(<w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/>)";
    const std::string xml = paragraph({line}, false, {{}, mixed, {}});
    EXPECT_THAT(xml, HasSubstr("<w:r><w:rPr>" + fonts + R"(<w:sz w:val="17"/><w:szCs w:val="17"/></w:rPr><w:t xml:space="preserve">Pay the</w:t></w:r>)"));
    // The space between two stretches belongs to the later run, here before "monthly". Without it,
    // or without xml:space="preserve", the words could run together.
    EXPECT_THAT(xml, HasSubstr("<w:r><w:rPr>" + fonts + R"(<w:b/><w:bCs/><w:sz w:val="17"/><w:szCs w:val="17"/></w:rPr><w:t xml:space="preserve"> monthly rent</w:t></w:r>)"));
    EXPECT_THAT(xml, HasSubstr("<w:r><w:rPr>" + fonts + R"(<w:i/><w:iCs/><w:sz w:val="17"/><w:szCs w:val="17"/></w:rPr><w:t xml:space="preserve"> now</w:t></w:r>)"));
    EXPECT_THAT(test::docx::documentFaults(test::docx::documentAround(xml)), testing::IsEmpty());

    // A sample of the line below, italic under "the", governs none of these words.
    std::vector<StyleSpot> withLineBelow = mixed;
    // The x of 97 falls within "the", but 690 is below the line's 700, so the output must stay
    // identical to the XML above.
    withLineBelow.push_back({{97, 690}, false, true, "Liberation Serif"});
    EXPECT_EQ(paragraph({line}, false, {{}, withLineBelow, {}}), xml);

    // Bold throughout, from one sample and from one per word: one bold run.
    for (const std::vector<StyleSpot>& bold :
         {std::vector<StyleSpot>{{{72, 702}, true, false, std::nullopt}},
          std::vector<StyleSpot>{{{72, 702}, true, false, std::nullopt}, {{118, 702}, true, false, std::nullopt}}}) {
        const std::string one = paragraph({line}, false, {{}, bold, {}});
        // Neighbouring words with equal styles must merge even when separate samples supplied
        // those styles, as at 72 and 118 in the second list.
        EXPECT_EQ(test::docx::occurrences(one, "<w:r>"), 1u) << one;
        EXPECT_THAT(one, HasSubstr(R"(<w:b/><w:bCs/><w:sz w:val="17"/><w:szCs w:val="17"/></w:rPr><w:t xml:space="preserve">Pay the monthly rent now</w:t>)"));
    }
}

TEST(HybridParagraphsTest, WhiteSpaceAloneIsNoParagraph)
{
    TextLine blank = textLine(" ", 72, 5, 700);
    // The 400 of spacing asked for is dropped with the text, so no empty paragraph is written just
    // to carry it.
    EXPECT_EQ(paragraph({blank, blank}, false, {}, 400), "");
    EXPECT_EQ(paragraph({}, false, {}, 400), "");
}

}  // namespace
}  // namespace quillo::convert
