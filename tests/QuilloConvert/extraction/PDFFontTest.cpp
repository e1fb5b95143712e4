/*
 * Checks how a PDF font dictionary becomes character codes with text and widths, and how bold and
 * italic are read from an embedded font program. Most tests parse a dictionary written as a
 * string, build a PDFFont from it and probe its public maps, width() or codes(); glyph naming and
 * face style are static calls needing no font. Cases sit in local tables, with a trace naming the
 * failing row. Font programs are assembled byte by byte, so their offsets must agree with the
 * table layouts the reader expects.
 */
#include "QuilloConvert/extraction/PDFFont.h"

#include "platform/graphics/FontMetrics.h"
#include "platform/pdf/ContentStream.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using pdfcontent::Object;

// The parse check is an EXPECT because a GoogleTest ASSERT can't be used in a function that
// returns a value. After a failed parse the font is still built, and the message shows the
// dictionary text.
PDFFont fontOf(const std::string& dictionary, const std::string& name = "F")
{
    const Object parsed = Object::parse(dictionary);
    EXPECT_FALSE(parsed.isNull()) << dictionary;
    return PDFFont(parsed, name);
}

// Returns a copy, so the result outlives a temporary font. A missing code gives nullopt, which
// keeps it distinct from a code mapped to an empty string.
std::optional<std::string> encoded(const PDFFont& font, std::int64_t code)
{
    const auto it = font.encoding.find(code);
    return it == font.encoding.end() ? std::nullopt : std::optional(it->second);
}

TEST(SimpleFontEncodingTest, BaseEncodingsQuotesSymbolsAndDifferences)
{
    struct Case {
        const char* name;
        std::string dictionary;
        std::int64_t code;
        std::optional<std::string> want;
    };
    // The Differences rows share one array: 65 sets the running code, B lands on 65, the unknown
    // name uses up 66 and D lands on 67. Code 66 must end with no entry, although the underlying
    // encoding would have given it a letter. If unknown names did not advance the count, D would
    // land on 66.
    const Case cases[] = {
        {"WinAnsi 128 is the euro", "<< /Subtype /TrueType /Encoding /WinAnsiEncoding >>", 128, "\u20AC"},
        {"MacRoman 128 is A dieresis", "<< /Subtype /TrueType /Encoding /MacRomanEncoding >>", 128, "\u00C4"},
        {"control codes get no entry", "<< /Subtype /TrueType /Encoding /WinAnsiEncoding >>", 31, std::nullopt},
        {"Type1 without encoding: curly apostrophe", "<< /Subtype /Type1 >>", 39, "\u2019"},
        {"Type1 without encoding: curly grave", "<< /Subtype /Type1 >>", 96, "\u2018"},
        {"TrueType without encoding: straight apostrophe", "<< /Subtype /TrueType >>", 39, "'"},
        {"TrueType without encoding: grave", "<< /Subtype /TrueType >>", 96, "`"},
        {"StandardEncoding fixes quotes", "<< /Subtype /TrueType /Encoding /StandardEncoding >>", 39, "\u2019"},
        {"symbolic without encoding has none", "<< /Subtype /TrueType /FontDescriptor << /Flags 4 >> >>", 65, std::nullopt},
        {"symbolic and nonsymbolic flags build the table", "<< /Subtype /TrueType /FontDescriptor << /Flags 36 >> >>", 65, "A"},
        {"differences name a code", "<< /Subtype /Type1 /Encoding << /Differences [65 /B /unknownglyph /D] >> >>", 65, "B"},
        {"an unknown glyph drops the code page's guess", "<< /Subtype /Type1 /Encoding << /Differences [65 /B /unknownglyph /D] >> >>", 66, std::nullopt},
        {"the running code counts on", "<< /Subtype /Type1 /Encoding << /Differences [65 /B /unknownglyph /D] >> >>", 67, "D"},
        {"differences over a base encoding", "<< /Subtype /Type1 /Encoding << /BaseEncoding /MacRomanEncoding /Differences [32 /Euro] >> >>", 128, "\u00C4"},
        {"differences number read by its integer part", "<< /Subtype /Type1 /Encoding << /Differences [70.9 /A] >> >>", 70, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoded(fontOf(c.dictionary), c.code), c.want);
    }
}

TEST(GlyphNameTest, TableAndNamingRules)
{
    struct Case {
        const char* glyph;
        std::optional<std::string> want;
    };
    // Names of the uni form yield just their first four hex digits here, so uni004100420043 is A
    // alone, and a suffix after the dot is ignored. D800 is a surrogate, which is no character by
    // itself, so it gives nothing. Sring is a near miss of Aring and guards against loose
    // matching.
    const Case cases[] = {
        {"uni0041", "A"}, {"uni0041.sc", "A"}, {"uni004100420043", "A"}, {"u1F600", "\U0001F600"},
        {"uD800", std::nullopt}, {"afii57409", "\u0621"}, {"afii57392", "\u0660"}, {"afii57403", "\u060C"},
        {"X", "X"}, {"Aring", "\u00C5"}, {"Scedilla", "\u015E"}, {"foo", std::nullopt}, {"quoteright", "\u2019"},
        {"ffi", "\uFB03"}, {"zcaron", "\u017E"}, {"grave", "`"}, {"Sring", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyph);
        EXPECT_EQ(PDFFont::unicode(c.glyph), c.want);
    }
}

TEST(PDFFontTest, WidthsOfTwoByteAndSimpleFonts)
{
    struct Case {
        const char* name;
        std::string dictionary;
        std::vector<std::pair<std::int64_t, double>> want;
    };
    // Mixes both forms of W: 3 [600 700] gives 600 to code 3 and 700 to code 4, while 10 12 250
    // gives 250 to codes 10 through 12. Other codes take DW, and widths are divided by 1000, so 13
    // yields 0.5.
    const std::string type0 = "<< /Subtype /Type0 /DescendantFonts [<< /DW 500 /W [3 [600 700] 10 12 250] >>] >>";
    // In the Widths row the string still occupies code 33, which falls to MissingWidth, so 500
    // stays on code 34. For Type3, a listed width is scaled by the matrix, 50 × 0.01 = 0.5, but
    // MissingWidth is still divided by 1000: 200 gives 0.2, not 2.
    const Case cases[] = {
        {"W lists and ranges over DW", type0, {{3, 0.6}, {4, 0.7}, {10, 0.25}, {11, 0.25}, {12, 0.25}, {13, 0.5}, {0, 0.5}}},
        {"no DW gives 1", "<< /Subtype /Type0 /DescendantFonts [<< /W [3 [600]] >>] >>", {{3, 0.6}, {4, 1.0}}},
        {"an empty W still counts as widths", "<< /Subtype /Type0 /DescendantFonts [<< /DW 300 /W [] >>] >>", {{65, 0.3}}},
        {"a huge W range fills only two-byte codes", "<< /Subtype /Type0 /DescendantFonts [<< /DW 0 /W [0 100000 500] >>] >>", {{0, 0.5}, {65535, 0.5}}},
        {"Widths skip non-numbers without shifting", "<< /Subtype /TrueType /FirstChar 32 /Widths [250 (x) 500] /FontDescriptor << /MissingWidth 100 >> >>",
         {{32, 0.25}, {33, 0.1}, {34, 0.5}}},
        {"Type3 widths scale by the font matrix", "<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 65 /Widths [50] /FontDescriptor << /MissingWidth 200 >> >>",
         {{65, 0.5}, {66, 0.2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PDFFont font = fontOf(c.dictionary);
        // Widths declared in the dictionary rule out a substitute font. This holds even for an
        // empty W array, where the default alone supplies the width.
        EXPECT_TRUE(font.hasWidths);
        EXPECT_FALSE(font.ctFont);
        for (const auto& [code, width] : c.want)
            EXPECT_DOUBLE_EQ(font.width(code), width) << "code " << code;
    }
    // Codes 0 through 65535 make 65536 entries. The clipping matters because the range end comes
    // from the document and could otherwise grow the map without limit.
    EXPECT_EQ(fontOf("<< /Subtype /Type0 /DescendantFonts [<< /DW 0 /W [0 100000 500] >>] >>").widths.size(), 65536u);
}

TEST(PDFFontTest, SimpleFontsWithoutWidthsAreMeasuredOnMetricClones)
{
    struct Case {
        const char* name;
        std::string family;
        bool bold, italic;
        std::int64_t code;
        double width;  // the standard advance of the family's glyph, in ems
    };
    // The row name is also passed as the font's name, so it selects the substitute family and
    // style as well as labelling failures.
    const Case cases[] = {
        {"Helvetica", "Nimbus Sans", false, false, 'A', 0.667},
        {"Helvetica-Bold", "Nimbus Sans", true, false, 'A', 0.722},
        {"Times-Roman", "Liberation Serif", false, false, 'A', 0.722},
        {"Courier-BoldOblique", "Nimbus Mono PS", true, true, 'A', 0.6},
        {"ArialMT", "Liberation Sans", false, false, 'i', 0.222},
        {"ABCDEF+Times-Roman", "Nimbus Sans", false, false, 'i', 0.222},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PDFFont font = fontOf("<< /Subtype /Type1 /Encoding /WinAnsiEncoding >>", c.name);
        // Must be fatal, since the following lines dereference ctFont.
        ASSERT_TRUE(font.ctFont);
        EXPECT_EQ(font.ctFont->family(), c.family);
        EXPECT_EQ(font.ctFont->isBold(), c.bold);
        EXPECT_EQ(font.ctFont->isItalic(), c.italic);
        // The tolerance, in ems, absorbs the rounding of advances to each font's own design units.
        EXPECT_NEAR(font.width(c.code), c.width, 0.002);
        EXPECT_EQ(font.ctCache.count(c.code), 1u);
    }
    // A code with no text falls back to the default width, and is remembered.
    PDFFont font = fontOf("<< /Subtype /Type1 /Encoding /WinAnsiEncoding /FontDescriptor << /MissingWidth 333 >> >>", "Helvetica");
    // WinAnsiEncoding gives code 5 no text, so there is no glyph to measure and MissingWidth
    // applies: 333 / 1000.
    EXPECT_DOUBLE_EQ(font.width(5), 0.333);
    EXPECT_EQ(font.ctCache.count(5), 1u);
}

TEST(PDFFontTest, StringsSplitIntoCodesWithTheirText)
{
    // Codes are two bytes, high byte first, so 01 02 becomes 0x0102. A leftover single byte
    // produces no code, whether it is the whole string or the tail of a longer one.
    PDFFont two = fontOf("<< /Subtype /Type0 /DescendantFonts [<< /DW 1000 >>] >>");
    two.toUnicode[0x0102] = "x";
    EXPECT_TRUE(two.codes("").empty());
    EXPECT_TRUE(two.codes("\x01").empty());
    const auto three = two.codes(std::string("\x01\x02\x03", 3));
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0], (PDFFont::Code{0x0102, "x", 1.0, false}));

    // Widths covers only 32 and 33. Code 128 still gets its text from the encoding, but with no
    // MissingWidth its width is 0. The last field is true for the one-byte code 32 alone among
    // these.
    PDFFont one = fontOf("<< /Subtype /TrueType /FirstChar 32 /Widths [250 300] /Encoding /WinAnsiEncoding >>");
    one.toUnicode[33] = "!!";
    const auto codes = one.codes(" !\x80");
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[0], (PDFFont::Code{32, " ", 0.25, true}));
    EXPECT_EQ(codes[1], (PDFFont::Code{33, "!!", 0.3, false}));  // the character map wins over the encoding
    EXPECT_EQ(codes[2], (PDFFont::Code{128, "\u20AC", 0, false}));
}

// A font program of the given tables: a table directory then each table.
std::string sfnt(std::uint32_t version, const std::vector<std::pair<std::string, std::string>>& tables)
{
    // Font programs store numbers big-endian, so the bytes are written by shifting, independent of
    // the host's byte order.
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // The header takes 12 bytes: version, a two-byte table count and six bytes left zero. Only the
    // low count byte is filled, so at most 255 tables fit.
    std::string out = be32(version) + std::string{char(0), char(tables.size())} + std::string(6, '\0');
    // Offsets count from the start of the program, and bodies begin after the header and one
    // 16-byte record per table. With one table the first body starts at 12 + 16 = 28.
    std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
    std::string data;
    for (const auto& [tag, body] : tables) {
        // Each tag must be exactly four characters, or every later field shifts. The checksum is
        // left at zero.
        out += tag + be32(0) + be32(offset) + be32(static_cast<std::uint32_t>(body.size()));
        data += body;
        offset += static_cast<std::uint32_t>(body.size());
    }
    return out + data;
}

// Builds a zeroed OS/2 table with the weight at bytes 4 and 5 and the low byte of fsSelection at
// 63, where bit 0 means italic and bit 5 bold.
std::string os2(std::uint16_t weight, std::uint8_t selection)
{
    std::string t(78, '\0');
    t[4] = char(weight >> 8);
    t[5] = char(weight & 0xFF);
    t[63] = char(selection);
    return t;
}

// Builds a zeroed head table with the low byte of macStyle at 45, where bit 0 means bold and bit 1
// italic.
std::string head(std::uint8_t macStyle)
{
    std::string t(54, '\0');
    t[45] = char(macStyle);
    return t;
}

TEST(PDFFontTest, FaceStyleFromTheEmbeddedProgram)
{
    using Style = PDFFont::FaceStyle;
    struct Case {
        const char* name;
        std::string program;
        Style want;
    };
    // Signs of bold add up: a set flag is enough at weight 400, and a light OS/2 weight does not
    // cancel bold from head. The row with an unknown version carries both a heavy weight and the
    // bold bit, so only the version check can make its result plain.
    const Case cases[] = {
        {"twelve bytes are too few", std::string(12, '\0'), {}},
        {"not a TrueType or OpenType program", sfnt(0x12345678, {{"OS/2", os2(700, 0x20)}}), {}},
        {"weight 600 is bold", sfnt(0x00010000, {{"OS/2", os2(600, 0)}}), {true, false}},
        {"weight 599 is not", sfnt(0x00010000, {{"OS/2", os2(599, 0)}}), {false, false}},
        {"fsSelection bold and italic", sfnt(0x4F54544F, {{"OS/2", os2(400, 0x21)}}), {true, true}},
        {"head macStyle italic", sfnt(0x74727565, {{"head", head(0x02)}}), {false, true}},
        {"head bold and a light OS/2 table", sfnt(0x00010000, {{"head", head(0x01)}, {"OS/2", os2(300, 0)}}), {true, false}},
        {"a table beyond the data is not read", sfnt(0x00010000, {{"OS/2", ""}}) , {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PDFFont::faceStyle(c.program), c.want);
    }
    // A directory that claims more records than the data holds stops at the first missing one.
    std::string cut = sfnt(0x00010000, {{"OS/2", os2(700, 0)}});
    // Overwrites the low count byte, claiming 50 records. The data is 28 + 78 = 106 bytes, so
    // after the real record four more fit inside the table body, and the sixth runs past the end.
    // Bold found in the first record must survive that stop.
    cut[5] = 50;
    EXPECT_EQ(PDFFont::faceStyle(cut), (Style{true, false}));
}

}  // namespace
}  // namespace quillo::convert
