/*
 * Checks how found lines are put in reading order and joined into paragraphs, and what each
 * paragraph takes from its lines: text, frame, type size and colours. The helper line() has plain
 * defaults, so a case usually changes one property and the number of blocks shows whether the
 * lines joined. Many cases come in pairs on both sides of a limit. The last test sets the text of
 * a block directly and asks whether it is worth translating.
 */
#include "quillo/pdf/text/TranslationBlock.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillo::pdf {
namespace {

pdf::FoundTextLine line(std::string text, graphics::Rect rect, double size = 0.02, std::uint32_t color = 0x111111,
                        std::uint32_t background = 0xFFFFFF)
{
    pdf::FoundTextLine l;
    l.string = std::move(text);
    l.rect = rect;
    l.relativeSize = size;
    l.colorHex = color;
    l.backgroundHex = background;
    return l;
}

// Keeps the order of the blocks, so comparing the result also checks the reading order.
std::vector<std::string> sources(const std::vector<TranslationBlock>& blocks)
{
    std::vector<std::string> out;
    for (const auto& b : blocks)
        out.push_back(b.sourceText);
    return out;
}

TEST(TranslationBlockTest, paragraphsFollowTheContinuationTest)
{
    // Lines 0.02 high at x 0.1 … 0.6; the second's top sits `gap` line
    // heights under the first's bottom.
    auto below = [](double gap, double size = 0.02, std::uint32_t color = 0x111111, double x = 0.1, double w = 0.5,
                    std::uint32_t background = 0xFFFFFF) {
        return line("second", {x, 0.12 + gap * 0.02, w, 0.02}, size, color, background);
    };
    // Its bottom is at 0.12, so a gap of 0.89 puts the next top at 0.1378 and a gap of -0.5 puts
    // it at 0.11.
    const pdf::FoundTextLine first = line("first", {0.1, 0.1, 0.5, 0.02});
    struct Case {
        const char* name;
        pdf::FoundTextLine next;
        std::size_t blocks;
    };
    // Colour distance is the sum of the channel differences: 0x63 + 0x32 is 99 + 50 = 149, and
    // 0x20 + 0x75 is 32 + 117 = 149. The narrow line at 0.55 shares 0.05 of its 0.1 width with the
    // first, at 0.56 only 0.04. In the last case the inks are just 117 apart and would join; the
    // grounds, 597 apart, split them.
    const Case cases[] = {
        {"gap of 0.89 lines joins", below(0.89), 1},
        {"gap of exactly 0.9 lines splits (strict)", below(0.9), 2},
        {"overlap of less than half a line joins", below(-0.49), 1},
        {"overlap of exactly half the taller line splits", below(-0.5), 2},
        {"size ratio 1.445 joins", line("second", {0.1, 0.13, 0.5, 0.02}, 0.0289), 1},
        {"size ratio 1.45 splits", line("second", {0.1, 0.13, 0.5, 0.02}, 0.029), 2},
        {"colour distance 149 joins", below(0.2, 0.02, 0x111111 + 0x630032), 1},
        {"colour distance 150 splits", below(0.2, 0.02, 0x111111 + 0x640032), 2},
        {"a narrow line overlapping by half its width joins", below(0.2, 0.02, 0x111111, 0.55, 0.1), 1},
        {"a narrow line overlapping by 0.4 of its width splits", below(0.2, 0.02, 0x111111, 0.56, 0.1), 2},
        {"a ground 149 apart joins (a pale highlight)", below(0.2, 0.02, 0x111111, 0.1, 0.5, 0xFFFFFF - 0x002075), 1},
        {"a ground 150 apart splits", below(0.2, 0.02, 0x111111, 0.1, 0.5, 0xFFFFFF - 0x002076), 2},
        {"light type on a dark band, its ink sampled as the band, splits",
         below(0.2, 0.02, 0x1F2D5C, 0.1, 0.5, 0x1F2D5C), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Page 3 rather than 0 shows that the index is passed on.
        const auto blocks = TranslationBlock::blocks({first, c.next}, 3);
        ASSERT_EQ(blocks.size(), c.blocks);
        EXPECT_EQ(blocks[0].pageIndex, 3);
        if (c.blocks == 1) {
            EXPECT_EQ(blocks[0].lineCount, 2);
            EXPECT_EQ(blocks[0].sourceText, "first second");
            // The frame of a joined block is the smallest box around both lines.
            EXPECT_EQ(blocks[0].frame, first.rect.unionWith(c.next.rect));
        }
    }
}

TEST(TranslationBlockTest, readingOrderRowsThenColumns)
{
    // Two columns on one row (the right one given first) and a line above.
    const auto right = line("right", {0.55, 0.305, 0.35, 0.02});
    // Its top is 0.005 above the right one's, a quarter of a line, so the two count as one row and
    // x decides.
    const auto left = line("left", {0.1, 0.3, 0.35, 0.02});
    const auto top = line("top", {0.6, 0.1, 0.3, 0.02});
    EXPECT_EQ(sources(TranslationBlock::blocks({right, left, top}, 0)),
              (std::vector<std::string>{"top", "left", "right"}));

    // Not a strict weak ordering: a and b share a row, b and c share a row,
    // but a reads before c on rows. Whatever the input order, the result is
    // a permutation of the input (no line lost or duplicated).
    const auto a = line("a", {0.5, 0.100, 0.1, 0.02});
    const auto b = line("b", {0.3, 0.108, 0.1, 0.02});
    const auto c = line("c", {0.1, 0.116, 0.1, 0.02});
    // By x, c comes before b and b before a, but by rows a comes before c. std::sort with such a
    // comparison has undefined behaviour. No order satisfies all three pairs, so only the number
    // of lines is checked: three a, two b and two c.
    std::vector<pdf::FoundTextLine> input{c, a, b, c, a, b, a};
    std::size_t lines = 0;
    for (const auto& block : TranslationBlock::blocks(input, 0))
        lines += block.lines.size();
    EXPECT_EQ(lines, input.size());
    // Equal lines keep their input order.
    auto x = line("x", {0.1, 0.5, 0.2, 0.02});
    auto y = x;
    y.string = "y";
    // The inks are 238 + 17 + 17 = 272 apart, over the limit of 150. In one joined block the order
    // would not show in the list of sources.
    y.colorHex = 0xFF0000;  // a separate paragraph
    EXPECT_EQ(sources(TranslationBlock::blocks({x, y}, 0)), (std::vector<std::string>{"x", "y"}));
}

TEST(TranslationBlockTest, blockValuesFromTheirLines)
{
    EXPECT_TRUE(TranslationBlock::blocks({}, 0).empty());
    // A no-break space counts as blank too, and a blank line makes no block.
    EXPECT_TRUE(TranslationBlock::blocks({line(" \t\u00A0", {0.1, 0.1, 0.2, 0.02})}, 0).empty());

    const auto one = TranslationBlock::blocks({line("Alone", {0.1, 0.2, 0.3, 0.02}, 0.017)}, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].frame, (graphics::Rect{0.1, 0.2, 0.3, 0.02}));
    EXPECT_EQ(one[0].lineCount, 1);
    EXPECT_EQ(one[0].relativeSize, 0.017);
    EXPECT_TRUE(one[0].translatedText.empty());
    EXPECT_FALSE(one[0].isEdited);

    // The lines are 0.025 apart and 0.02 high, a gap of a quarter line, and the sizes differ by at
    // most 1.3 times, so each stack stays one block.
    auto stack = [](std::vector<double> sizes) {
        std::vector<pdf::FoundTextLine> lines;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            lines.push_back(line("w", {0.1, 0.1 + 0.025 * double(i), 0.5, 0.02}, sizes[i]));
        return TranslationBlock::blocks(lines, 0);
    };
    // Sorted, the sizes are 0.010, 0.011, 0.012 and 0.013; the entry at index 4 / 2 is 0.012, not
    // the mean of the middle two.
    EXPECT_EQ(stack({0.013, 0.010, 0.012, 0.011}).at(0).relativeSize, 0.012);  // upper median
    EXPECT_EQ(stack({0.012, 0.010, 0.011}).at(0).relativeSize, 0.011);

    struct Colour {
        std::uint32_t line, block;
    };
    // 0xC8C8C8 sums to 600, which is not dark, so the block falls back to the default ink;
    // 0x858585 sums to 399 and is kept. The background is taken over in both cases.
    for (const auto c : {Colour{0xC8C8C8, 0x111111}, Colour{0x858585, 0x858585}}) {
        SCOPED_TRACE(c.line);
        const auto b = TranslationBlock::blocks({line("grey", {0.1, 0.1, 0.2, 0.02}, 0.02, c.line, 0xABCDEF)}, 0);
        EXPECT_EQ(b.at(0).colorHex, c.block);
        EXPECT_EQ(b.at(0).backgroundHex, 0xABCDEFu);
    }

    const auto joined = TranslationBlock::blocks(
        {line("Hello", {0.1, 0.1, 0.3, 0.02}), line("  world ", {0.1, 0.125, 0.3, 0.02}),
         line("wide\t \u00A0gap-", {0.1, 0.15, 0.3, 0.02})},
        0);
    // Runs of spaces, tabs and no-break spaces shrink to one space, also where lines meet. A
    // hyphen at the end of the last line stays.
    EXPECT_EQ(joined.at(0).sourceText, "Hello world wide gap-");
}

TEST(TranslationBlockTest, nonFiniteLinesAreDropped)
{
    // NaN compares false with every number, so a line holding one could not be sorted or tested
    // against a limit.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto blocks = TranslationBlock::blocks(
        {line("size", {0.1, 0.1, 0.3, 0.02}, nan), line("box", {0.1, inf, 0.3, 0.02}),
         line("kept", {0.1, 0.5, 0.3, 0.02})},
        0);
    EXPECT_EQ(sources(blocks), (std::vector<std::string>{"kept"}));
}

TEST(TranslationBlockTest, translatability)
{
    struct Case {
        const char* text;
        bool translatable;
    };
    // A single word needs four characters, while two words of two are enough. The share of letters
    // must lie somewhere above 2 / 8 and is met at 3 / 7.
    const Case cases[] = {
        {"ab", false},       // one word of two characters
        {"abcd", true},
        {"12", false},       // no letters
        {"a1", false},       // one letter
        {"ab cd", true},
        {"AB 12345", false},  // 2 of 8 scalars are letters
        {"ABC 123", true},    // 3 of 7, two words
        {"e\u0301", false},   // one character
        {"  abc\n", false},   // trimmed to one word of three
        {"مرحبا", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TranslationBlock block;
        block.sourceText = c.text;
        EXPECT_EQ(block.isTranslatable(), c.translatable);
    }
}

}  // namespace
}  // namespace quillo::pdf
