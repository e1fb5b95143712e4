/*
 * Checks how lines of a page are grouped into label and value pairs, prose and paragraphs, and how
 * words broken at line ends are rejoined. The lines are built in code from words with exact
 * positions and passed straight to DocxWriter, so each case can sit right at the edge of a rule.
 * The y axis points up: a line further down the page has a smaller `bottom`. Most tests walk a
 * table of named cases and compare the texts or sizes of the groups that come back.
 */
#include "QuilloConvert/docx/LineGrouping.h"

#include "tests/QuilloConvert/docx/LineFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using test::docx::textLine;

// A label at 72 and a value at `valueX`, on `bottom`.
TextLine pair(const std::string& label, double valueX, double bottom)
{
    // The label ends at 122, so a value at 200 leaves a gap of 78, far beyond the 24 at which a
    // line splits.
    return textLine({{label, 72, 50}, {"value", valueX, 40}}, bottom);
}

// Reduces lines to their texts, in order, so that a failed match prints words instead of boxes.
std::vector<std::string> texts(const std::vector<TextLine>& lines)
{
    std::vector<std::string> out;
    for (const auto& l : lines)
        out.push_back(l.text());
    return out;
}

// The gap runs from one word's right edge to the next word's left. "Total" ends at 72 + 40 = 112,
// so a word at 136 leaves exactly 24 and splits, while one at 135.9 does not. In the last case the
// gaps are 3, 85 and 3, and the words on each side of the 85 stay together.
TEST(LineGroupingTest, SplitAtTheWidestGap)
{
    struct Case {
        const char* name;
        TextLine line;
        std::optional<std::pair<std::string, std::string>> want;
    };
    const Case cases[] = {
        {"one word", textLine("Total", 72, 40, 700), std::nullopt},
        {"a gap of 23.9", textLine({{"Total", 72, 40}, {"12", 135.9, 10}}, 700), std::nullopt},
        {"a gap of 24", textLine({{"Total", 72, 40}, {"12", 136, 10}}, 700), std::pair{"Total", "12"}},
        {"two equal gaps: the left one",
         textLine({{"a", 72, 10}, {"b", 112, 10}, {"c", 152, 10}}, 700), std::pair{"a", "b c"}},
        {"the widest of several",
         textLine({{"Due", 72, 20}, {"date", 95, 20}, {"12", 200, 10}, {"May", 213, 20}}, 700),
         std::pair{"Due date", "12 May"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto split = DocxWriter::splitLabelValue(c.line);
        // Stops the test on a mismatch, since the lines below read `c.want` whenever there is a
        // split.
        ASSERT_EQ(split.has_value(), c.want.has_value());
        if (split) {
            EXPECT_EQ(split->first.text(), c.want->first);
            EXPECT_EQ(split->second.text(), c.want->second);
        }
    }
    // Both halves must carry the line's colour, as each becomes a line of its own.
    TextLine coloured = textLine({{"Total", 72, 40}, {"12", 200, 10}}, 700, 10, "FF0000");
    const auto split = DocxWriter::splitLabelValue(coloured);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first.colourHex, "FF0000");
    EXPECT_EQ(split->second.colourHex, "FF0000");
}

// Each run holds either a PairRun or a ProseRun. `std::get` throws when the run is of the other
// kind, so it checks the kind as well as fetching the contents, and the size assertions before it
// keep the indexing in range.
TEST(LineGroupingTest, PairRuns)
{
    using DocxWriter::PairRun;
    using DocxWriter::ProseRun;
    // Four aligned pairs make one pair run.
    auto runs = DocxWriter::pairRuns(
        std::vector{pair("a", 200, 700), pair("b", 210, 686), pair("c", 235, 672), pair("d", 200, 658)});
    // Values starting at 200, 210, 235 and 200 still count as aligned, though they wander by up to
    // 35 points.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(std::get<PairRun>(runs[0]).rows.size(), 4u);

    // Two pairs are prose, label before value.
    runs = DocxWriter::pairRuns(std::vector{pair("a", 200, 700), pair("b", 200, 686)});
    // Three pairs are enough for a pair run in the cases below; two are not, and each is then
    // taken apart into two prose lines.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_THAT(texts(std::get<ProseRun>(runs[0]).lines), testing::ElementsAre("a", "value", "b", "value"));

    // A line under a value, right of its start less 15 and close below, continues it.
    const TextLine under = textLine("more", 190, 40, 675);
    // The last value starts at 200, so the limit is 185: a line at 190 continues it and one at 180
    // does not. Either stands 13 points below the last pair.
    runs = DocxWriter::pairRuns(std::vector{pair("a", 200, 716), pair("b", 200, 702), pair("c", 200, 688), under});
    ASSERT_EQ(runs.size(), 1u);
    const auto& rows = std::get<PairRun>(runs[0]).rows;
    ASSERT_EQ(rows.size(), 3u);
    // The continuation is added to the third row's values and makes no row of its own.
    EXPECT_THAT(texts(rows[2].values), testing::ElementsAre("value", "more"));
    // The same line further left ends the run.
    runs = DocxWriter::pairRuns(
        std::vector{pair("a", 200, 716), pair("b", 200, 702), pair("c", 200, 688), textLine("more", 180, 40, 675)});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(std::get<PairRun>(runs[0]).rows.size(), 3u);
    EXPECT_THAT(texts(std::get<ProseRun>(runs[1]).lines), testing::ElementsAre("more"));

    // r1 r2 r3, a line that is neither, r4 r5: the pair run, then all the rest as prose.
    runs = DocxWriter::pairRuns(std::vector{pair("r1", 200, 716), pair("r2", 200, 702), pair("r3", 200, 688),
                                            textLine("aside", 72, 40, 600), pair("r4", 200, 586),
                                            pair("r5", 200, 572)});
    // r4 and r5 are only two pairs, too few for a run, so they join the prose that "aside" began
    // instead of forming a third run.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(std::get<PairRun>(runs[0]).rows.size(), 3u);
    EXPECT_THAT(texts(std::get<ProseRun>(runs[1]).lines),
                testing::ElementsAre("aside", "r4", "value", "r5", "value"));

    // A value 40 points off the run's starts a new run; the three before stay one.
    runs = DocxWriter::pairRuns(std::vector{pair("a", 200, 716), pair("b", 200, 702), pair("c", 200, 688),
                                            pair("d", 240, 674), pair("e", 240, 660), pair("f", 240, 646)});
    // The values move from 200 to 240. Three pairs stand on each side of the move, so both halves
    // are long enough to be pair runs.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(std::get<PairRun>(runs[1]).rows.front().labels.front().text(), "d");
    EXPECT_TRUE(DocxWriter::pairRuns({}).empty());

    // Two columns of prose side by side are no pairs: the left column's
    // lines come first, then the right one's.
    auto prose = [](const std::string& left, const std::string& right, double bottom) {
        // The left column ends at 196 and the right one starts at 320. That gap of 124 would split
        // each line as a label and a value, and three such lines would be enough for a pair run,
        // so the result must rest on more than the gap and the count.
        return textLine({{left, 72, 30}, {"words", 106, 30}, {"in", 140, 10}, {"the", 154, 18}, {"left", 176, 20},
                         {right, 320, 30}, {"words", 354, 30}, {"in", 388, 10}, {"the", 402, 18}, {"right", 424, 24}},
                        bottom);
    };
    runs = DocxWriter::pairRuns(std::vector{prose("L1", "R1", 716), prose("L2", "R2", 702), prose("L3", "R3", 688)});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_THAT(texts(std::get<ProseRun>(runs[0]).lines),
                testing::ElementsAre("L1 words in the left", "L2 words in the left", "L3 words in the left",
                                     "R1 words in the right", "R2 words in the right", "R3 words in the right"));
}

// Follows the decision whether a line joins the one before it: by colour, height, spacing,
// alignment, list labels, and whether the line before ended early or was wrapped at the edge.
TEST(LineGroupingTest, ParagraphMerging)
{
    // For right to left text the sides swap. In the case ended short on the left, the second line
    // spans 300 to 472 and leaves 228 points free down to the edge at 72. The next line's first
    // word is its rightmost, 92 wide, which would have fitted, so a new paragraph starts. Its
    // leftmost word, 300 wide, would not have fitted and would give the wrong answer.
    struct Case {
        const char* name;
        std::vector<TextLine> lines;
        // The sizes are in page order and add up to the number of lines, so {3, 2} means that the
        // fourth line starts the second paragraph.
        std::vector<std::size_t> want;  // paragraph sizes
    };
    // Two cases worked through. With an edge at 300, a line ending at 270 has 30 points left:
    // "harbour", 36 wide, could not fit, so the line was wrapped and the paragraph goes on; "at",
    // 20 wide, could, so it ended there. Spacing is weighed against the other lines: one step of
    // 18 among steps of 12 splits, while steps of 20 throughout do not. Starts at 72, 75 and 78
    // join because each step is 3, though a single step of 6 splits.
    const Case cases[] = {
        {"12 points apart, aligned", {textLine("a", 72, 40, 700), textLine("b", 72, 40, 688)}, {2}},
        {"of different colours",
         {textLine("a", 72, 40, 700, 10, "FF0000"), textLine("b", 72, 40, 688, 10, "00FF00")}, {1, 1}},
        {"one coloured, one not", {textLine("a", 72, 40, 700, 10, "FF0000"), textLine("b", 72, 40, 688)}, {1, 1}},
        {"22 points apart", {textLine("a", 72, 40, 700), textLine("b", 72, 40, 678)}, {1, 1}},
        {"indented by 6", {textLine("a", 72, 40, 700), textLine("b", 78, 40, 688)}, {1, 1}},
        {"heights 10 and 10.5: one face", {textLine("a", 72, 40, 700), textLine("b", 72, 40, 688, 10.5)}, {2}},
        {"heights 10 and 11: a larger face starts a paragraph", {textLine("a", 72, 40, 700), textLine("b", 72, 40, 688, 11)},
         {1, 1}},
        {"a heading above body text", {textLine("Title", 72, 40, 712, 14), textLine("a", 72, 40, 694), textLine("b", 72, 40, 682)},
         {1, 2}},
        {"the wider space after a paragraph",
         {textLine("a", 72, 40, 700), textLine("b", 72, 40, 688), textLine("c", 72, 40, 676), textLine("d", 72, 40, 658),
          textLine("e", 72, 40, 646)},
         {3, 2}},
        {"list items each start a paragraph",
         {textLine("Parties", 72, 40, 712), textLine("i.", 72, 8, 700), textLine("ii.", 72, 8, 688), textLine("b)", 72, 8, 676),
          textLine("3.", 72, 8, 664), textLine("\u2022", 72, 8, 652), textLine("more", 72, 40, 640)},
         {1, 1, 1, 1, 1, 2}},
        {"words that are no labels do not", {textLine("Parties", 72, 40, 712), textLine("mix.", 72, 40, 700), textLine("ab)", 72, 40, 688)},
         {3}},
        {"a line ended short, with room for the next line's first word",
         {textLine({{"Invoice", 72, 40}, {"2041", 116, 20}}, 700), textLine({{"For", 72, 16}, {"the", 92, 14}, {"repairs", 110, 200}}, 688)},
         {1, 1}},
        {"a line short of the edge by less than the next line's first word wrapped",
         {textLine({{"a", 72, 228}}, 700), textLine({{"b", 72, 198}}, 688), textLine({{"harbour", 72, 36}, {"c", 112, 100}}, 676)},
         {3}},
        {"a line short of the edge by more than the next line's first word ended",
         {textLine({{"a", 72, 228}}, 700), textLine({{"b", 72, 198}}, 688), textLine({{"at", 72, 20}, {"c", 96, 100}}, 676)},
         {2, 1}},
        {"double spacing throughout", {textLine("a", 72, 40, 700), textLine("b", 72, 40, 680), textLine("c", 72, 40, 660)}, {3}},
        {"a line above the previous", {textLine("a", 72, 40, 688), textLine("b", 72, 40, 700)}, {1, 1}},
        {"right to left: aligned on the right, ragged on the left",
         {textLine("\u0633\u0637\u0631", 72, 400, 700), textLine("\u0633\u0637\u0631", 172, 300, 688),
          textLine("\u0633\u0637\u0631", 122, 350, 676)},
         {3}},
        {"right to left: a line ending 6 points short on the right starts one",
         {textLine("\u0633\u0637\u0631", 72, 400, 700), textLine("\u0633\u0637\u0631", 80, 386, 688)}, {1, 1}},
        {"right to left: a line ended short on the left, with room for the next line's first word",
         {textLine("\u0633\u0637\u0631", 72, 400, 700), textLine("\u0633\u0637\u0631", 300, 172, 688),
          textLine({{"\u0633", 72, 300}, {"\u0633\u0637", 380, 92}}, 676), textLine("\u0633\u0637\u0631", 72, 400, 664)},
         {2, 2}},
        {"right to left set flush left",
         {textLine("\u0633\u0637\u0631", 72, 400, 700), textLine("\u0633\u0637\u0631", 72, 200, 688)}, {2}},
        {"left to right lines ragged on the left do not join",
         {textLine("a", 72, 400, 700), textLine("b", 172, 300, 688)}, {1, 1}},
        {"a first line set in above lines set flush",
         {textLine("a", 82, 190, 700), textLine("b", 72, 200, 688), textLine("c", 72, 200, 676)}, {3}},
        {"a list item set in above a line set flush stands apart",
         {textLine({{"iv.", 82, 14}, {"The", 100, 172}}, 700), textLine("b", 72, 200, 688)}, {1, 1}},
        {"a line set in that stops short stands apart", {textLine("a", 82, 100, 700), textLine("b", 72, 200, 688)}, {1, 1}},
        {"a line set in by more than four heights stands apart",
         {textLine("a", 120, 152, 700), textLine("b", 72, 200, 688), textLine("c", 72, 200, 676)}, {1, 2}},
        {"compared with the line before, not the first",
         {textLine("a", 72, 40, 700), textLine("b", 75, 40, 688), textLine("c", 78, 40, 676)}, {3}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> sizes;
        for (const auto& p : DocxWriter::paragraphs(c.lines))
            sizes.push_back(p.size());
        EXPECT_EQ(sizes, c.want);
    }
}

// A word broken over two lines is one word again; a compound the page
// writes with its hyphen keeps it; anything else at a line's end stays.
TEST(LineGroupingTest, WordsBrokenAtLineEndsAreJoined)
{
    // The input is already grouped into paragraphs, and the whole set is passed at once:
    // "well-known" written out in the second paragraph is what keeps the hyphen in the first.
    struct Case {
        const char* name;
        std::vector<std::vector<TextLine>> paragraphs;
        std::vector<std::string> want;  // each paragraph's lines, joined by spaces
    };
    // Two lines of one paragraph, both reaching 272 unless `end` says otherwise.
    auto broken = [](const std::string& last, const std::string& first, double end = 272) {
        // With `end` at 200 the first line stops 72 points short of 272. The next line's first
        // word is 60 wide and would have fitted, so the line was not broken there and its hyphen
        // stays.
        return std::vector<TextLine>{textLine({{"the", 72, 20}, {last, 100, end - 100}}, 700),
                                     textLine({{first, 72, 60}, {"and", 140, 132}}, 688)};
    };
    const Case cases[] = {
        {"a syllable break", {broken("estu-", "ary,")}, {"the estuary, and"}},
        {"a soft hyphen", {broken("estu\u00AD", "ary")}, {"the estuary and"}},
        {"a compound the page writes with its hyphen",
         {broken("well-", "known"), {textLine({{"a", 72, 10}, {"well-known", 90, 60}}, 600)}},
         {"the well-known and", "a well-known"}},
        {"the next line starts in capitals", {broken("Anglo-", "Saxon")}, {"the Anglo- Saxon and"}},
        {"the line stops short of the edge", {broken("estu-", "ary", 200)}, {"the estu- ary and"}},
        {"a hyphen after a figure", {broken("1990-", "ninety")}, {"the 1990- ninety and"}},
        {"a lone word on the next line leaves no empty line",
         {{textLine({{"the", 72, 20}, {"estu-", 100, 172}}, 700), textLine({{"ary.", 72, 30}}, 688)}},
         {"the estuary."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the joining changes the paragraphs in place and the cases are const.
        auto paragraphs = c.paragraphs;
        DocxWriter::joinHyphenatedLineEnds(paragraphs);
        std::vector<std::string> got;
        for (const auto& p : paragraphs) {
            std::string text;
            // A line left empty would still add its space, so "the estuary." also proves that the
            // emptied second line is gone.
            for (const auto& line : p)
                text += (text.empty() ? "" : " ") + line.text();
            got.push_back(text);
        }
        EXPECT_EQ(got, c.want);
    }
}

// Heights measured from ink vary with each line's letters: lines 8 per
// cent apart in height join there, not where the heights come from fonts;
// a heading 30 per cent larger stands apart from both.
TEST(LineGroupingTest, InkHeightsJoinWithinAWiderTolerance)
{
    // The lines differ in height alone. The ink tolerance has to admit 10 against 10.8 and still
    // refuse 10 against 13.
    struct Case {
        const char* name;
        double second;  // the second line's height, the first's 10
        double tolerance;
        std::vector<std::size_t> want;
    };
    const Case cases[] = {
        {"8 per cent from fonts", 10.8, DocxWriter::kFontSizeTolerance, {1, 1}},
        {"8 per cent from ink", 10.8, DocxWriter::kInkSizeTolerance, {2}},
        {"30 per cent from fonts", 13, DocxWriter::kFontSizeTolerance, {1, 1}},
        {"30 per cent from ink", 13, DocxWriter::kInkSizeTolerance, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TextLine> lines{textLine("a", 72, 40, 700), textLine("b", 72, 40, 687, c.second)};
        std::vector<std::size_t> sizes;
        // The empty second argument gives no glyphs, so no font can decide the result here.
        for (const auto& p : DocxWriter::paragraphs(lines, {}, c.tolerance))
            sizes.push_back(p.size());
        EXPECT_EQ(sizes, c.want);
    }
}

// Where the page's glyphs show the lines' fonts, a line set in none of the
// fonts of the line before starts a paragraph; a line sharing one of them,
// or one whose font is unknown, may join it.
TEST(LineGroupingTest, ALineInNoFontOfTheLineBeforeStartsAParagraph)
{
    // Each line has two words, so `fonts` may name at most two for it; an empty list leaves the
    // line without glyphs.
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> fonts;  // of each line's words, in turn; none for no glyphs
        std::vector<std::size_t> want;                // paragraph sizes
    };
    const Case cases[] = {
        {"one face", {{"Serif", "Serif"}, {"Serif", "Serif"}}, {2}},
        {"another face", {{"Serif", "Serif"}, {"Mono", "Mono"}}, {1, 1}},
        {"a bold word, then plain", {{"Serif", "Serif-Bold"}, {"Serif", "Serif"}}, {2}},
        {"a bold heading over plain text", {{"Serif-Bold", "Serif-Bold"}, {"Serif", "Serif"}}, {1, 1}},
        {"a line without glyphs joins", {{}, {"Mono", "Mono"}}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TextLine> lines;
        std::vector<ExtractedGlyph> glyphs;
        std::vector<GlyphStyle> styles;
        for (std::size_t l = 0; l < c.fonts.size(); ++l) {
            const double bottom = 700 - 12.0 * static_cast<double>(l);
            // Both lines have the same words at the same places, 12 points apart, which would join
            // them if the fonts did not matter.
            lines.push_back(textLine({{"ab", 72, 100}, {"cd", 180, 100}}, bottom));
            for (std::size_t w = 0; w < c.fonts[l].size(); ++w) {
                // Each word gets a style entry of its own, even where the font repeats. In "one
                // face" the four words have styles 0 to 3, all "Serif", so the lines share a font
                // by name and not by index.
                styles.push_back({c.fonts[l][w]});
                for (const auto& ch : lines.back().words[w].chars) {
                    ExtractedGlyph g;
                    g.text = ch.value;
                    // The glyph runs along the foot of its character's box, from the left edge to
                    // the right.
                    g.origin = {ch.box.minX(), bottom};
                    g.end = {ch.box.maxX(), bottom};
                    g.size = 10;
                    // The index of the style just added, which is why the style goes in before the
                    // word's glyphs.
                    g.style = static_cast<std::uint32_t>(styles.size() - 1);
                    glyphs.push_back(g);
                }
            }
        }
        std::vector<std::size_t> sizes;
        for (const auto& p : DocxWriter::paragraphs(lines, {glyphs, styles, {}}))
            sizes.push_back(p.size());
        EXPECT_EQ(sizes, c.want);
    }
}

}  // namespace
}  // namespace quillo::convert
