/*
 * Pins the exact text that the form writer's helpers produce, from escaped strings and numbers up
 * to whole appearance streams, so a change in spacing or rounding shows up at once. The round-trip
 * test also ties the writer to the reader: it puts escaped values into a small dictionary and
 * reads them back with PDFSource.
 */
#include "quillo/pdf/objects/PDFFormWriter.h"

#include "quillo/pdf/objects/PDFSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillo::pdf {
namespace {

using namespace PDFFormWriter;

TEST(PDFFormWriterTest, FailuresHaveFixedDescriptions)
{
    EXPECT_STREQ(Failure::noSuchObject(12).what(), "This PDF is missing a part Quillo needs to change its fields.");
    EXPECT_EQ(Failure::noSuchObject(12).payload(), 12);
    EXPECT_STREQ(Failure::pageOutOfRange(4).what(), "A field was placed on a page that isn't there.");
    EXPECT_STREQ(Failure::unsupportedLayout().what(), "This PDF's internal structure isn't one Quillo can change.");
    EXPECT_STREQ(Failure::nothingToWrite().what(), "There are no fields to add.");
    EXPECT_EQ(Failure::nothingToWrite().code(), Failure::Code::nothingToWrite);
}

TEST(PDFFormWriterTest, TextStrings)
{
    // Plain ASCII becomes a literal in parentheses, other text becomes big-endian UTF-16 in hex
    // behind the mark FEFF. The emoji U+1F600 lies beyond 16 bits, so it is split into the units
    // D83D and DE00.
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    } cases[] = {
        { "parentheses escaped", "Name (first)", "(Name \\(first\\))" },
        { "backslash doubled", "a\\b", "(a\\\\b)" },
        { "line breaks", "one\ntwo\r", "(one\\ntwo\\r)" },
        { "empty", "", "()" },
        { "umlaut as UTF-16", "M\xC3\xBCller", "<FEFF004D00FC006C006C00650072>" },
        { "e acute", "\xC3\xA9", "<FEFF00E9>" },
        { "emoji as surrogate pair", "\xF0\x9F\x98\x80", "<FEFFD83DDE00>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textString(c.text), c.want);
    }
    // The result holds one byte per character: U+00E9 fits as E9, but U+03A9 doesn't fit and turns
    // into an underscore.
    EXPECT_EQ(literalEscaped("\xCE\xA9mega"), "_mega");  // beyond Latin-1
    EXPECT_EQ(literalEscaped("caf\xC3\xA9"), "caf\xE9");  // Latin-1 byte kept
}

// Whatever the user types comes back unchanged after a trip through a
// dictionary, and never breaks the dictionary around it.
TEST(PDFFormWriterTest, StringsAndNamesRoundTrip)
{
    // One text is split into two literals after \x9F because the next letter, e, is a hex digit
    // and would be read as part of the escape.
    const std::string texts[] = {
        ") ( \\ / # >>", "line one\nline two", "((unbalanced", "\\", "tab\tand\r\n", "<< /Evil (x) >>",
        "Gr\xC3\xBC\xC3\x9F" "e \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "\xF0\x9F\x98\x80 ) \\",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The /After entry stands behind the tested value, so an unescaped parenthesis or
        // delimiter would swallow it or end the value early.
        const std::string dictionary = "<< /T " + textString(text) + " /After 1 >>";
        const auto t = PDFSource::value("T", dictionary);
        ASSERT_TRUE(t);
        EXPECT_EQ(PDFSource::text(t->value.text), text);
        const auto after = PDFSource::value("After", dictionary);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->value.asInteger(), 1);

        const std::string names = "<< /S /" + nameToken(text) + " /After 1 >>";
        const auto s = PDFSource::value("S", names);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->value.kind, PDFSource::Value::Kind::name);
        EXPECT_EQ(PDFSource::decodeName(s->value.text), text);
        EXPECT_TRUE(PDFSource::value("After", names));
    }
}

TEST(PDFFormWriterTest, NameTokens)
{
    // The # is escaped too, or decodeName would take it for the start of an escape. Empty text
    // becomes Off, so it can't come back unchanged and has no place in the round trip above.
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        { "Option 1", "Option#201" }, { "a/b", "a#2Fb" }, { "", "Off" }, { "\xC3\xA9", "#C3#A9" },
        { "!", "#21" }, { "Yes", "Yes" }, { "#", "#23" }, { "(x)", "#28x#29" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nameToken(c.text), c.want);
    }
}

TEST(PDFFormWriterTest, Numbers)
{
    // Values that round to zero must lose their minus sign as well. Infinity and NaN have no
    // spelling in PDF and become 0, and 1e20 is too large to be formatted through a 64-bit
    // integer.
    struct Case {
        double value;
        const char* want;
    } cases[] = {
        { 12, "12" }, { 12.345, "12.35" }, { 0.5, "0.50" }, { -0.004, "0" }, { -0.0, "0" },
        { std::numeric_limits<double>::infinity(), "0" }, { std::nan(""), "0" }, { -7.25, "-7.25" },
        { 1e20, "100000000000000000000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(number(c.value), c.want);
    }
}

TEST(PDFFormWriterTest, RectanglesAndCircles)
{
    // A width of -5 from x 10 is the same box as a width of 5 from x 5. The output gives corners,
    // so 5 + 5 = 10 and 20 + 30 = 50.
    EXPECT_EQ(rectArray({ 10, 20, -5, 30 }), rectArray({ 5, 20, 5, 30 }));
    EXPECT_EQ(rectArray({ 5, 20, 5, 30 }), "[ 5 20 10 50 ]");
    EXPECT_EQ(circlePath(0, 0, 0), "");
    EXPECT_EQ(circlePath(0, 0, 1),
        "-1 0 m -1 0.55 -0.55 1 0 1 c 0.55 1 1 0.55 1 0 c 1 -0.55 0.55 -1 0 -1 c -0.55 -1 -1 -0.55 -1 0 c h");
}

TEST(PDFFormWriterTest, AppearanceStreams)
{
    // /Length counts the content lines and the breaks between them, 28 + 34 + 47 = 109, but not
    // the break before endstream. The border is inset by 0.5, half its line width, so the stroke
    // stays inside the box.
    EXPECT_EQ(appearanceStream(false, true, 7, true, 12, 12),
        "<< /Type /XObject /Subtype /Form /BBox [ 0 0 12 12 ] /Resources << /ProcSet [ /PDF /Text ] /Font << /ZaDb "
        "7 0 R >> >> /Length 109 >>\nstream\n"
        "q 1 1 1 rg 0 0 12 12 re f Q\n"
        "q 0.25 G 1 w 0.5 0.5 11 11 re S Q\n"
        "q BT /ZaDb 9.84 Tf 0 g 2.11 2.56 Td (4) Tj ET Q\n"
        "endstream");
    EXPECT_EQ(appearanceStream(false, false, 7, false, 12, 12),
        "<< /Type /XObject /Subtype /Form /BBox [ 0 0 12 12 ] /Resources << /ProcSet [ /PDF /Text ] /Font << /ZaDb "
        "7 0 R >> >> /Length 0 >>\nstream\n\nendstream");
    EXPECT_NE(appearanceStream(true, false, 7, true, 0.5, 20).find("/BBox [ 0 0 1 20 ]"), std::string::npos);

    const std::string radio = appearanceStream(true, true, 7, true, 20, 20);
    // The content runs from the 7 characters of the stream keyword and its line break up to the
    // break before endstream, the same span that /Length must measure.
    const std::string content = radio.substr(radio.find("stream\n") + 7, radio.rfind("\nendstream") - radio.find("stream\n") - 7);
    EXPECT_NE(radio.find("/Length " + std::to_string(content.size()) + " >>"), std::string::npos);
    // The radius 9.5 is half of 20 less half the line width, and the inner dot takes 0.55 of it.
    EXPECT_EQ(content, "q 1 1 1 rg " + circlePath(10, 10, 9.5) + " f Q\nq 0.25 G 1 w " + circlePath(10, 10, 9.5)
            + " S Q\nq 0 g " + circlePath(10, 10, 9.5 * 0.55) + " f Q");
}

}  // namespace
}  // namespace quillo::pdf
