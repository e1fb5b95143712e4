/*
 * Covers the small decisions made while a page is turned into a document: text direction, dark
 * colours, column widths, whether an image region stays a picture, pairing of lines, and sort
 * orders. The functions share no state; several of them instead change containers passed by
 * reference, so the tests check what is left in those as well as the result. Small builders make
 * pictures, pages and lines with just the geometry a rule looks at. Many cases come in pairs on
 * either side of a threshold.
 */
#include "QuilloConvert/docx/WriterHelpers.h"

#include "platform/imaging/Image.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

TEST(WriterHelpersTest, RightToLeftText)
{
    struct Case {
        const char* name;
        const char* text;
        bool want;
    };
    // Right-to-left characters must outnumber the Latin letters: four against three is true, two
    // against two is not. ASCII digits and punctuation count for neither side, so text made only
    // of them is false. The Latin-1 case has three accented letters against two Arabic ones; were
    // the accented ones ignored, it would come out true.
    const Case cases[] = {
        {"four Arabic letters beside PDF", "فاتو PDF", true},
        {"Latin and digits", "Total 1200", false},
        {"Arabic-Indic digits count as right to left", "\u0661\u0662\u0663", true},
        {"empty", "", false},
        {"digits and punctuation only", "12.50 %", false},
        {"a tie is not right to left", "ab שש", false},
        {"Latin-1 letters count as Latin", "éèà بب", false},
        {"presentation forms", "\uFEFB\uFEFC", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocxWriter::isRightToLeftText(c.text), c.want);
    }
}

TEST(WriterHelpersTest, DarkColours)
{
    struct Case {
        const char* hex;
        bool want;
    };
    // The limit for greys lies between 8B (139, dark) and 8C (140, not dark). Text that is no hex
    // number counts as dark, while a leading plus sign is accepted.
    const Case cases[] = {
        {"000000", true}, {"FFFFFF", false}, {"808080", true},  {"8C8C8C", false}, {"zz", true},
        {"", true},       {"+FFFFFF", false}, {"0000FF", true},  {"FFFF00", false}, {"8b8b8b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(DocxWriter::isDarkColour(c.hex), c.want);
    }
    EXPECT_FALSE(DocxWriter::isDarkColour(ColourPanel{{0, 0, 1, 1}, "F0F0F0"}));
    // Signs are parsed, but a 0x prefix is not, and eighteen digits need 72 bits, so overflow
    // gives no value instead of a wrapped one.
    EXPECT_EQ(hexColourValue("-1"), -1);
    EXPECT_EQ(hexColourValue("0x12"), std::nullopt);
    EXPECT_EQ(hexColourValue("FFFFFFFFFFFFFFFFFF"), std::nullopt);
}

TEST(WriterHelpersTest, GridColumnWidth)
{
    // The distance between the two edges is scaled so that the full width is 5000: 100 of 400
    // gives 1250. Results below 200 are raised to it, as with 10 of 400, which would be 125.
    EXPECT_EQ(DocxWriter::gridColumnWidth(0, 100, 400), 1250);
    EXPECT_EQ(DocxWriter::gridColumnWidth(0, 10, 400), 200);
    EXPECT_EQ(DocxWriter::gridColumnWidth(0, 400, 400), 5000);
    // 33.33 of 400 gives 416.625.
    EXPECT_EQ(DocxWriter::gridColumnWidth(100, 133.33, 400), 416);  // truncated, not rounded
    // The difference is negative here, so the minimum also keeps a width from going below zero.
    EXPECT_EQ(DocxWriter::gridColumnWidth(50, 10, 400), 200);       // reversed edges
}

// A picture whose every pixel is `colour`, over the box.
ImageRegions::Extracted picture(Rect box, std::uint32_t colour)
{
    // The size in pixels does not matter to these tests, as one colour fills the image; the top
    // byte set below makes each pixel opaque.
    imaging::Image image(16, 16);
    std::fill(image.pixels.begin(), image.pixels.end(), 0xFF000000 | colour);
    return {box, *imaging::encodePNG(image), {box.width * 2, box.height * 2}};
}

// `count` visible characters with their centres inside x 10 to 50, y 10 to 50, then a space.
ExtractedPage pageWithCharacters(int count)
{
    // Centres fall at x 14.5 + 6i, so the sixth is at 44.5 and a seventh, at 50.5, would leave the
    // picture: keep the count at six or less. The space lies inside, and would lift four
    // characters to five if it were counted.
    ExtractedPage page;
    page.size = {100, 100};
    for (int i = 0; i < count; ++i)
        page.chars.push_back({"x", {12.0 + 6 * i, 20, 5, 10}});
    page.chars.push_back({" ", {40, 20, 5, 10}});
    page.chars.push_back({"y", {80, 80, 5, 10}});  // outside the picture
    return page;
}

TEST(WriterHelpersTest, PictureOrPanel)
{
    const Rect box{10, 10, 40, 40};
    struct Case {
        const char* name;
        int characters;
        std::uint32_t colour;
        Rect box;
        bool dropsFullPage;
        bool want;
        bool panel;
    };
    // False has two meanings: the region became a colour panel, or it was dropped and left no
    // panel. A panel needs at least five characters and a light colour; 0x95 is 149, just too
    // dark. The drop needs the flag and more than 80 % of the 100 by 100 page: 90 by 90 is 8100 of
    // 10000, while 80 by 100 is exactly 8000 and stays.
    const Case cases[] = {
        {"five characters on white: a panel", 5, 0xFFFFFF, box, false, false, true},
        {"four characters: a picture", 4, 0xFFFFFF, box, false, true, false},
        {"five characters on a dark edge: a picture", 5, 0x202020, box, false, true, false},
        {"luminance 149 is not light", 5, 0x959595, box, false, true, false},
        {"81 % of a page read from its rendering: dropped", 0, 0xFFFFFF, {0, 0, 90, 90}, true, false, false},
        {"exactly 80 %: kept", 0, 0xFFFFFF, {0, 0, 80, 100}, true, true, false},
        {"81 % without the flag: kept", 0, 0xFFFFFF, {0, 0, 90, 90}, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with one panel in the list, to show that a new one is appended behind what is
        // there.
        std::vector<ColourPanel> panels{{{0, 0, 1, 1}, "000000"}};
        EXPECT_EQ(DocxWriter::keepsPicture(picture(c.box, c.colour), pageWithCharacters(c.characters), c.dropsFullPage,
                                           panels),
                  c.want);
        ASSERT_EQ(panels.size(), c.panel ? 2u : 1u);
        if (c.panel) {
            EXPECT_EQ(panels[1], (ColourPanel{c.box, "FFFFFF"}));
        }
    }
    // Bytes that are no picture keep the region a picture.
    std::vector<ColourPanel> panels;
    // Six characters would be enough for a panel, so only the unreadable bytes decide this case.
    ImageRegions::Extracted junk{box, {1, 2, 3}, {80, 80}};
    EXPECT_TRUE(DocxWriter::keepsPicture(junk, pageWithCharacters(6), false, panels));
    EXPECT_TRUE(panels.empty());
}

// The whole word is stored as a single character box, which is enough for tests that look only at
// a line's text and vertical place.
TextLine line(std::string word, double y, double height = 10)
{
    return TextLine{{TextWord{{ExtractedChar{std::move(word), {0, y, 10, height}}}}}, std::nullopt};
}

TEST(WriterHelpersTest, LineCentreOffsets)
{
    // Lines are compared by index, not by nearness: the centres 105 and 90 meet 95 and 90, giving
    // 10 and 0, and the third line has no partner. The line "b" is 20 high, so its centre equals
    // that of "e" although their lower edges differ by 5.
    const std::vector<TextLine> a{line("a", 100), line("b", 80, 20), line("c", 60)};
    const std::vector<TextLine> b{line("d", 90), line("e", 85)};
    EXPECT_EQ(DocxWriter::lineCentreOffsets(a, b), (std::vector<double>{10, 0}));
    EXPECT_TRUE(DocxWriter::lineCentreOffsets(a, {}).empty());
}

TEST(WriterHelpersTest, ClosingPairRuns)
{
    using DocxWriter::PairRow;
    // A row holds the label's lines and the value's lines; the second row has a value of two
    // lines, so the order within a value is tested too.
    const PairRow first{{line("Name", 100)}, {line("Marta", 100)}};
    const PairRow second{{line("Date", 90)}, {line("14", 90), line("March", 80)}};
    const PairRow third{{line("Total", 70)}, {line("1200", 70)}};
    const std::vector<TextLine> prose{line("p1", 200), line("p2", 190), line("p3", 180)};

    {
        SCOPED_TRACE("two pairs go back into the prose, label before value");
        std::vector<PairRow> pairs{first, second};
        // A copy, because closing the run changes the list of pending lines.
        auto pending = prose;
        std::vector<DocxWriter::Run> runs;
        DocxWriter::closePairRun(pairs, pending, runs);
        // Fewer than three pairs make no run, and the prose is not closed either: it stays pending
        // so that later lines can join it.
        EXPECT_TRUE(runs.empty());
        EXPECT_TRUE(pairs.empty());
        std::vector<std::string> texts;
        for (const auto& l : pending)
            texts.push_back(l.text());
        EXPECT_EQ(texts, (std::vector<std::string>{"p1", "p2", "p3", "Name", "Marta", "Date", "14", "March"}));
    }
    {
        SCOPED_TRACE("three pairs: the prose first, then the run");
        std::vector<PairRow> pairs{first, second, third};
        auto pending = prose;
        std::vector<DocxWriter::Run> runs;
        DocxWriter::closePairRun(pairs, pending, runs);
        // The pending prose stood before the pairs, so it has to be closed first to keep the
        // reading order.
        EXPECT_EQ(runs, (std::vector<DocxWriter::Run>{DocxWriter::ProseRun{prose},
                                                       DocxWriter::PairRun{{first, second, third}}}));
        EXPECT_TRUE(pending.empty());
        EXPECT_TRUE(pairs.empty());
    }
    {
        SCOPED_TRACE("three pairs without prose: the run alone");
        std::vector<PairRow> pairs{first, second, third};
        std::vector<TextLine> pending;
        std::vector<DocxWriter::Run> runs;
        DocxWriter::closePairRun(pairs, pending, runs);
        // No empty prose run is put in front when nothing is pending.
        EXPECT_EQ(runs, (std::vector<DocxWriter::Run>{DocxWriter::PairRun{{first, second, third}}}));
    }
}

TEST(WriterHelpersTest, StableOrders)
{
    std::vector<std::int64_t> numbers{3, -1, 2, 3, 0};
    DocxWriter::sortAscending(numbers);
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{-1, 0, 2, 3, 3}));

    // The areas are 4, 4, 9 and 1.
    std::vector<ColourPanel> panels{{{0, 0, 2, 2}, "A"}, {{0, 0, 4, 1}, "B"}, {{0, 0, 3, 3}, "C"}, {{0, 0, 1, 1}, "D"}};
    DocxWriter::sortLargestFirst(panels);
    std::string order;
    for (const auto& p : panels)
        order += p.hex;
    EXPECT_EQ(order, "CABD");  // A and B have equal areas and keep their order

    // Only the number is compared. Sorting whole pairs in descending order would put "low-2"
    // before "low".
    std::vector<std::pair<double, std::string>> items{{1, "low"}, {5, "top"}, {1, "low-2"}, {3, "mid"}};
    DocxWriter::sortByPositionDescending(items);
    EXPECT_EQ(items, (std::vector<std::pair<double, std::string>>{{5, "top"}, {3, "mid"}, {1, "low"}, {1, "low-2"}}));
}

}  // namespace
}  // namespace quillo::convert
