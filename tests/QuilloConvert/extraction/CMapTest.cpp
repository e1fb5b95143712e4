/*
 * Checks the reading of ToUnicode maps in two layers: cutting the text into tokens, then filling a
 * font's table from the bfchar and bfrange sections. Malformed input must never stop the reading,
 * so many cases place a stray or unfinished piece beside valid data and expect the valid part to
 * survive. Later tests bound the work and the table: range sizes, codes of at most two bytes,
 * thousands of overlapping ranges, and a cap on the bytes read. The width table of a font is held
 * to the same rule that the last entry wins.
 */
#include "QuilloConvert/extraction/CMapTokenizer.h"
#include "QuilloConvert/extraction/PDFFont.h"

#include "platform/pdf/ContentStream.h"

#include <gtest/gtest.h>

#include <map>

namespace quillo::convert {
namespace {

using Token = CMapTokenizer::Token;
using Kind = Token::Kind;

std::vector<Token> tokensOf(std::string_view text)
{
    return CMapTokenizer{std::vector<std::uint8_t>(text.begin(), text.end())}.tokens();
}

TEST(CMapTokenizerTest, CutsEveryKindOfToken)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<Token> want;
    };
    // Only what a map needs is kept in detail: dictionary marks, braces and literal strings all
    // become tokens of kind "other", and a comment gives none. A literal string ends at its
    // balancing parenthesis, and an escaped one does not count. The odd hex string <414> is read
    // as 41 40, hence "A@". Input that ends inside a string still yields its token.
    const Case cases[] = {
        {"hex pairs, white space inside ignored", "<41 42>", {Token::hex("AB")}},
        {"odd last digit gets a zero low nibble", "<414>", {Token::hex("A@")}},
        {"empty hex string", "<>", {Token::hex("")}},
        {"numbers whole, signs and exponents", "12 -3.5 +2 1e3", {Token::numeric(12), Token::numeric(-3.5), Token::numeric(2), Token::numeric(1000)}},
        {"a word that only starts like a number", "12abc", {Token::keyword("12abc")}},
        {"name without its slash, escapes kept", "/A#20B", {Token::name("A#20B")}},
        {"arrays and dictionaries", "[<<>>]", {Token::of(Kind::arrayStart), Token::of(Kind::other), Token::of(Kind::other), Token::of(Kind::arrayEnd)}},
        {"nested literal string is one token", "(a (b) \\) c) x", {Token::of(Kind::other), Token::keyword("x")}},
        {"stray closing parenthesis", ") beginbfchar", {Token::of(Kind::other), Token::keyword("beginbfchar")}},
        {"braces", "{ }", {Token::of(Kind::other), Token::of(Kind::other)}},
        {"comment to the end of the line", "%beginbfchar\nend", {Token::keyword("end")}},
        {"invalid UTF-8 in a word is replaced", "a\xFF", {Token::keyword("a\xEF\xBF\xBD")}},
        {"unterminated hex string ends with the data", "<4142", {Token::hex("AB")}},
        {"unterminated literal string ends with the data", "(abc", {Token::of(Kind::other)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tokensOf(c.text), c.want);
    }
}

// A Type0 font, so that two-byte codes reach the map.
PDFFont twoByteFont()
{
    return PDFFont(pdfcontent::Object::parse("<< /Subtype /Type0 >>"), "F");
}

TEST(ToUnicodeTest, SectionsMapCodesToText)
{
    struct Case {
        const char* name;
        std::string cmap;
        std::map<std::int64_t, std::string> want;
    };
    // The number before a section does not limit it: the unterminated case announces one pair and
    // two are read. In a range the last character of the destination counts up, so "fi" goes on to
    // "fj" and "fk". With an array each element takes one code, even a name that adds nothing: /x
    // uses up code 2, and the fourth element lands on 4 although the range ends at 3. From D7FE
    // only two codes get text, as the next values would be surrogates.
    const Case cases[] = {
        {"bfchar pairs", "2 beginbfchar <0003> <0020> <0011> <002E> endbfchar", {{3, " "}, {17, "."}}},
        {"one destination byte is Latin-1", "1 beginbfchar <03> <41> endbfchar", {{3, "A"}}},
        {"two-character destination", "1 beginbfchar <0005> <00660069> endbfchar", {{5, "fi"}}},
        {"a name destination adds nothing", "1 beginbfchar <0005> /space endbfchar", {}},
        {"surrogate pair becomes one scalar", "1 beginbfchar <0001> <D83DDE00> endbfchar", {{1, "\xF0\x9F\x98\x80"}}},
        {"bfrange counts up", "1 beginbfrange <0041> <0043> <0061> endbfrange", {{65, "a"}, {66, "b"}, {67, "c"}}},
        {"bfrange keeps the prefix", "1 beginbfrange <0010> <0012> <00660069> endbfrange", {{16, "fi"}, {17, "fj"}, {18, "fk"}}},
        {"bfrange array maps beyond hi, skips non-hex",
         "1 beginbfrange <0001> <0003> [<0041> /x <0043> <0044>] endbfrange", {{1, "A"}, {3, "C"}, {4, "D"}}},
        {"bfrange stops short of surrogates", "1 beginbfrange <0001> <0005> <D7FE> endbfrange",
         {{1, "\xED\x9F\xBE"}, {2, "\xED\x9F\xBF"}}},
        {"reversed range adds nothing", "1 beginbfrange <0005> <0001> <0041> endbfrange", {}},
        {"later entries replace earlier ones", "2 beginbfchar <01> <41> <01> <42> endbfchar", {{1, "B"}}},
        {"a commented section is no section", "%1 beginbfchar <01> <41> endbfchar\n", {}},
        {"unterminated section runs to the end", "1 beginbfchar <01> <41> <02> <42>", {{1, "A"}, {2, "B"}}},
        {"stray parenthesis does not stop reading", ") 1 beginbfchar <01> <41> endbfchar", {{1, "A"}}},
        {"resynchronises over a stray token in bfrange", "1 beginbfrange /x <0001> <0001> <0041> endbfrange", {{1, "A"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PDFFont font = twoByteFont();
        font.loadToUnicode(c.cmap);
        // Copied into an ordered map so that the comparison does not depend on the font's own
        // container.
        const std::map<std::int64_t, std::string> got(font.toUnicode.begin(), font.toUnicode.end());
        EXPECT_EQ(got, c.want);
    }
}

TEST(ToUnicodeTest, RangeSizesAreBoundedAndCodesStayTwoBytes)
{
    struct Case {
        const char* name;
        std::string cmap;
        std::size_t entries;
        std::int64_t probe;
        std::optional<std::string> probeText;
    };
    // A range with more than 65536 codes is refused whole, while one that merely reaches past FFFF
    // is cut: FFFE and FFFF get "A" and "B". In the full range, counting goes on behind the
    // surrogates, so code FFFF gets U+0041 + FFFF = U+10040, the four bytes expected.
    const Case cases[] = {
        {"70000 codes add nothing", "1 beginbfrange <000000> <011170> <0041> endbfrange", 0, 0, std::nullopt},
        // 65536 codes less the 2048 whose scalars fall among the surrogates.
        {"exactly 65536 codes are filled", "1 beginbfrange <0000> <FFFF> <0041> endbfrange", 63488, 0xFFFF, "\xF0\x90\x81\x80"},
        // Codes past two bytes can never be shown: they are not kept.
        {"three-byte codes are dropped", "1 beginbfchar <010000> <0041> <41> <0042> endbfchar", 1, 0x41, "B"},
        {"a range past 65535 keeps its reachable part", "1 beginbfrange <FFFE> <010001> <0041> endbfrange", 2, 0xFFFF, "B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PDFFont font = twoByteFont();
        font.loadToUnicode(c.cmap);
        EXPECT_EQ(font.toUnicode.size(), c.entries);
        for (const auto& [code, text] : font.toUnicode)
            EXPECT_LE(code, 0xFFFF);
        const auto it = font.toUnicode.find(c.probe);
        EXPECT_EQ(it == font.toUnicode.end() ? std::nullopt : std::optional(it->second), c.probeText);
    }
}

TEST(ToUnicodeTest, OverlappingEntriesKeepTheLastOneEvenByTheThousand)
{
    PDFFont font = twoByteFont();
    font.loadToUnicode("1 beginbfrange <0000> <0002> <0041> endbfrange 1 beginbfchar <0001> <0061> endbfchar "
                       "1 beginbfrange <0002> <0003> [<0062>] endbfrange");
    const std::map<std::int64_t, std::string> got(font.toUnicode.begin(), font.toUnicode.end());
    // Code 3 lies in the last range but has no array element, so it gets no entry.
    EXPECT_EQ(got, (std::map<std::int64_t, std::string>{{0, "A"}, {1, "a"}, {2, "b"}}));

    // Every range covers all two-byte codes (200 million writes in order); the
    // last one decides each of them.
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += "1 beginbfrange <0000> <FFFF> <" + std::string(i % 2 ? "0061" : "0041") + "> endbfrange\n";
    PDFFont big = twoByteFont();
    big.loadToUnicode(many);
    // The last range leaves 2048 codes on surrogates; the 32 of them whose
    // scalars the earlier ranges could give keep those earlier entries.
    EXPECT_EQ(big.toUnicode.size(), 63520u);
    EXPECT_EQ(big.toUnicode.at(0xD7A0), "\uD7E1");
    EXPECT_EQ(big.toUnicode.at(0), "a");
    EXPECT_EQ(big.toUnicode.at(1), "b");

    // The same holds for the widths of a W array.
    std::string w = "[";
    for (int i = 0; i < 3000; ++i)
        w += "0 65535 " + std::to_string(i) + " ";
    PDFFont widths(pdfcontent::Object::parse("<< /Subtype /Type0 /DescendantFonts [<< /W " + w + "3 [7]] >>] >>"), "W");
    // Widths come back divided by 1000, so the last triple's 2999 reads as 2.999.
    EXPECT_DOUBLE_EQ(widths.width(0), 2.999);
    EXPECT_DOUBLE_EQ(widths.width(3), 0.007);
    EXPECT_EQ(widths.widths.size(), 65536u);
}

TEST(ToUnicodeTest, AMapLongerThanItsCapIsReadOnlyUpToIt)
{
    // A valid entry, then padding past the cap, then an entry that is never read.
    std::string cmap = "1 beginbfchar <01> <41> endbfchar\n";
    // The padding alone is as long as the cap, so with the first entry before it the second
    // section starts beyond the cap. Spaces separate tokens and add nothing to the map.
    cmap += std::string(PDFFont::kMaxCMapBytes, ' ');
    cmap += "1 beginbfchar <02> <42> endbfchar";
    PDFFont font = twoByteFont();
    font.loadToUnicode(cmap);
    EXPECT_EQ(font.toUnicode.size(), 1u);
    EXPECT_EQ(font.toUnicode.at(1), "A");
}

}  // namespace
}  // namespace quillo::convert
