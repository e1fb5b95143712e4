/*
 * Checks the reader that the PDF writers build on, from single tokens up to whole files. The first
 * tests call the static helpers for values, keys, references and strings on short texts. The later
 * ones build files with PdfBuilder, open them as a PDFSource and look at the object index, the
 * trailer, the page list and the widgets. Opening is where a file is accepted or refused: the
 * constructor throws a PDFFormWriter::Failure for a layout it can't handle. The last tests open
 * cut-off files and the stored fixtures to see that it does one or the other.
 */
#include "quillo/pdf/objects/PDFSource.h"

#include "quillo/pdf/objects/PDFFormWriter.h"
#include "platform/foundation/Files.h"
#include "tests/quillo/pdf/objects/PdfBuilder.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillo::pdf {
namespace {

using test::PdfBuilder;
using Kind = PDFSource::Value::Kind;

// Turns a missing object into a visible word, so that the tables can expect it like any other body
// and don't confuse it with an empty one.
std::string body(const PDFSource& source, std::int64_t number)
{
    const auto b = source.body(number);
    return b ? std::string(*b) : std::string("<missing>");
}

TEST(PDFSourceTest, ReadsValues)
{
    // The end is the offset just past the value, where the next read would start. For "12 3 R /X"
    // it is 6, right behind the R. Arrays come back without their brackets, dictionaries with
    // them. A closing >> yields no value and isn't consumed, so its offset stays 0 and an
    // enclosing reader can still see it.
    struct Case {
        const char* name;
        std::string text;
        Kind kind;
        std::string value;
        std::size_t end;
    } cases[] = {
        { "reference", "12 3 R /X", Kind::reference, "", 6 },
        { "number before a name", "12 /X", Kind::other, "12", 2 },
        { "two numbers", "1 2 3", Kind::other, "1", 1 },
        { "name ends at delimiter", "/Name[1]", Kind::name, "Name", 5 },
        { "array keeps nested", "[ 1 [ 2 ] (]) ] x", Kind::array, " 1 [ 2 ] (]) ", 15 },
        { "dictionary skips strings and comments", "<< /A (>>) % >>\n >> x", Kind::dictionary, "<< /A (>>) % >>\n >>", 19 },
        { "literal string nested", "(a (b) \\) c) d", Kind::other, "(a (b) \\) c)", 12 },
        { "hex string", "<48 49> x", Kind::other, "<48 49>", 7 },
        { "keyword", "true>>", Kind::other, "true", 4 },
        { "comment before value", "% note\n 5", Kind::other, "5", 9 },
        { "nothing", "   ", Kind::none, "", 3 },
        { "closing bracket", ">>", Kind::none, "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [value, end] = PDFSource::readValue(c.text, 0);
        EXPECT_EQ(value.kind, c.kind);
        EXPECT_EQ(value.text, c.value);
        EXPECT_EQ(end, c.end);
    }
    // The table compares kind and text, and a reference has empty text, so its two numbers are
    // checked here.
    EXPECT_EQ(PDFSource::readValue("12 3 R", 0).first.reference, (ObjectRef { 12, 3 }));
}

TEST(PDFSourceTest, LooksUpKeysOnlyWhereKeysStand)
{
    // A lookup has to walk the dictionary key by key and value by value. A plain search for /T
    // would also hit /TU, a name used as a value, or text in strings, comments and nested
    // dictionaries.
    struct Case {
        const char* name;
        std::string dictionary;
        std::string key;
        bool found;
        std::string value;  // the exact text of the value's range
    } cases[] = {
        { "T is not TU", "<< /TU (a) /T (b) >>", "T", true, "(b)" },
        { "name in value position is not a key", "<< /S /T /T (x) >>", "T", true, "(x)" },
        { "key inside a string", "<< /A (/T (no)) /T (yes) >>", "T", true, "(yes)" },
        { "key inside a comment", "<< % /T (no)\n /T (yes) >>", "T", true, "(yes)" },
        { "nested dictionary key", "<< /A << /T (inner) >> >>", "T", false, "" },
        { "escaped key name", "<< /Pro#64ucer (x) >>", "Producer", true, "(x)" },
        { "key with nothing after it", "<< /T >>", "T", true, "" },
        { "leading white space in a body", "\n  << /Length 5 >>", "Length", true, "5" },
        { "array value", "<< /Kids [ 3 0 R ] >>", "Kids", true, "[ 3 0 R ]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = PDFSource::value(c.key, c.dictionary);
        // This one must be an assertion that stops the test, as the range is read from the entry
        // next.
        ASSERT_EQ(entry.has_value(), c.found);
        if (entry) {
            // The range counts from the start of the text passed in, leading white space included,
            // so a caller can replace the value in place.
            EXPECT_EQ(c.dictionary.substr(entry->begin, entry->end - entry->begin), c.value);
        }
    }
    // A key without a value is still found; the entry then has the kind none and an empty range.
    const std::string last = "<< /T >>";
    EXPECT_EQ(PDFSource::value("T", last)->value.kind, Kind::none);
}

TEST(PDFSourceTest, ListsKeysAndReferences)
{
    // Only A, C and E stand as keys at the top level. B belongs to the inner dictionary, D is an
    // array element and F is text in a string.
    const std::string dictionary = "<< /A << /B 1 >> /C [ /D ] /E (/F) >>";
    const auto keys = PDFSource::keys(dictionary);
    // The keys are string views, so the text they refer to must outlive them.
    EXPECT_EQ(keys, (std::vector<std::string_view> { "A", "C", "E" }));

    // The digit in /F1 belongs to the name, and the 7 at the end has no second number and no R, so
    // neither forms a reference.
    EXPECT_EQ(PDFSource::references("1 0 R /F1 5 0 R 7"), (std::vector<ObjectRef> { { 1, 0 }, { 5, 0 } }));
    EXPECT_EQ(PDFSource::references("(9 0 R) % 8 0 R\n 3 2 R 12 0 R"), (std::vector<ObjectRef> { { 3, 2 }, { 12, 0 } }));
    // The 1 is part of the name /N1, which leaves "0 R" with one number too few.
    EXPECT_TRUE(PDFSource::references("/N1 0 R").empty());
}

TEST(PDFSourceTest, DecodesStrings)
{
    // An octal escape gives one byte: \101 is 65, the letter A. A string that starts with the
    // bytes FE FF is read as UTF-16 even when it is a literal, so \000 and A together make one
    // character. Without that mark the byte E9 is taken as Latin-1 and comes out as two bytes of
    // UTF-8.
    struct Case {
        const char* name;
        std::string token;
        std::string want;
    } cases[] = {
        { "escaped parentheses and octal", " (\\(\\)\\101) ", "()A" },
        { "line continuation", "(a\\\nb)", "ab" },
        { "named escapes", "(\\n\\t\\\\)", "\n\t\\" },
        { "unknown escape keeps the character", "(\\q)", "q" },
        { "UTF-16 hex", "<FEFF00E9>", "\xC3\xA9" },
        { "hex with a space", "<48 49>", "HI" },
        { "odd hex digit", "<484>", "H\x04" },
        { "Latin-1 byte", "(\xE9)", "\xC3\xA9" },
        { "UTF-16 in a literal", "(\xFE\xFF\\000A)", "A" },
        { "not a string", " true ", "true" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PDFSource::text(c.token), c.want);
    }
}

// Each row is a file whose objects must be found as listed: the scanner must
// tell keywords from the same letters in strings, names, comments and data.
TEST(PDFSourceTest, IndexesObjects)
{
    // Each file is built with the same root, and the row names the one object to look up. A
    // missing body means that the scanner must not have indexed that number.
    struct Case {
        const char* name;
        PdfBuilder file;
        std::int64_t number;
        std::string want;  // the body, or "<missing>"
    };
    std::vector<Case> cases;
    cases.push_back({ "title with the word stream", PdfBuilder::basic().object(4, "<< /Title (Upstream endobj) >>"), 4,
        "\n<< /Title (Upstream endobj) >>\n" });
    cases.push_back({ "keywords in a comment", PdfBuilder::basic().object(4, "<< /A 1 % endobj stream 9 0 obj\n/B 2 >>"), 4,
        "\n<< /A 1 % endobj stream 9 0 obj\n/B 2 >>\n" });
    cases.push_back({ "keyword as part of a name", PdfBuilder::basic().object(4, "<< /S /endobj /T /Xstream >>"), 4,
        "\n<< /S /endobj /T /Xstream >>\n" });
    cases.push_back({ "stream body ends before stream",
        PdfBuilder::basic().object(4, "<< /Length 9 >>\nstream\n9 0 obj x\nendstream"), 4, "\n<< /Length 9 >>\n" });
    // The data "9 0 obj x" is exactly 9 bytes, so the scanner can step over it by /Length and
    // doesn't see the header in it.
    cases.push_back({ "header inside stream data is not an object",
        PdfBuilder::basic().object(4, "<< /Length 9 >>\nstream\n9 0 obj x\nendstream"), 9, "<missing>" });
    // The length is a reference here, and the data has an unclosed parenthesis. Read as PDF
    // syntax, it would swallow object 5, so the scan must resume behind endstream.
    cases.push_back({ "indirect length: next object after endstream",
        PdfBuilder::basic().object(4, "<< /Length 6 0 R >>\nstream\n5 0 obj (endobj\nendstream").object(5, "(five)"), 5,
        "\n(five)\n" });
    // Two bytes in, there is no endstream, so the stated length can't be right and the keyword
    // decides where the data ends.
    cases.push_back({ "wrong length: data ends at endstream",
        PdfBuilder::basic().object(4, "<< /Length 2 >>\nstream\n(x 8 0 obj\nendstream").object(5, "(five)"), 5, "\n(five)\n" });
    // Matching /Length as a mere prefix would take 900 from /Length1 and jump far beyond the five
    // bytes of data.
    cases.push_back({ "Length1 standing first does not measure the data",
        PdfBuilder::basic().object(4, "<< /Length1 900 /Length 5 >>\nstream\nabcde\nendstream").object(5, "(five)"), 5,
        "\n(five)\n" });
    cases.push_back({ "missing endobj ends at the next header",
        PdfBuilder::basic().raw("4 0 obj\n(four)\n").object(5, "(five)"), 4, "\n(four)\n" });
    // A header needs both an object number and a generation before obj; here x stands where the
    // first number should be.
    cases.push_back({ "lone number before obj", PdfBuilder::basic().raw("x 12 obj (no) endobj\n"), 12, "<missing>" });
    cases.push_back({ "number beyond the limit", PdfBuilder::basic().raw("9999999999 0 obj (no) endobj\n"), 9999999999,
        "<missing>" });
    // Updates append new definitions behind the old ones, so the last one in the file has to
    // count.
    cases.push_back({ "later definition wins", PdfBuilder::basic().object(5, "(old)").object(5, "(new)"), 5, "\n(new)\n" });

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PDFSource source(c.file.build("/Root 1 0 R"));
        EXPECT_EQ(body(source, c.number), c.want);
        // Object 3 is the page in the basic file. Finding it in each row shows that the odd object
        // didn't throw off the rest of the index.
        EXPECT_EQ(source.pageNumbers(), (std::vector<std::int64_t> { 3 }));
    }
}

TEST(PDFSourceTest, KeepsGenerations)
{
    // Looking up by number alone ignores the generation, but a full reference must match both
    // parts: 7 3 is found and 7 0 isn't.
    const PDFSource source(PdfBuilder::basic().object(7, "<< /Title (seven) >>", 3).build("/Root 1 0 R /Info 7 3 R"));
    EXPECT_EQ(source.generation(7), 3);
    EXPECT_TRUE(source.body(ObjectRef { 7, 3 }));
    EXPECT_FALSE(source.body(ObjectRef { 7, 0 }));
    EXPECT_EQ(source.trailer().info, (ObjectRef { 7, 3 }));
}

TEST(PDFSourceTest, ReadsTheTrailer)
{
    const PDFSource source(PdfBuilder::basic().build("/Size 9 /Root 1 0 R /ID [ <AB12> % first\n <CD34> ]"));
    EXPECT_EQ(source.trailer().root, (ObjectRef { 1, 0 }));
    EXPECT_FALSE(source.trailer().info);
    // The two identifier strings are kept as raw tokens with one space between them; the comment
    // in the array is dropped.
    EXPECT_EQ(source.trailer().identifier, "<AB12> <CD34>");
    EXPECT_EQ(source.trailer().size, 9);
    // /Size is one more than the highest number, so 9 gives 8 even though the file has no such
    // object.
    EXPECT_EQ(source.highestObjectNumber(), 8);
    EXPECT_FALSE(source.trailer().encrypted);
    const std::string bytes(source.data());
    // The line break and 0 after xref pick out the table itself, since the startxref keyword is
    // followed by an offset.
    EXPECT_EQ(source.trailer().previousStartXref, static_cast<std::int64_t>(bytes.rfind("xref\n0 ")));

    // A size that isn't a whole number is read as 0 instead of being rounded.
    EXPECT_EQ(PDFSource(PdfBuilder::basic().build("/Size 9.0 /Root 1 0 R")).trailer().size, 0);
    // Object 40 exists although /Size says 4. The larger answer wins, or a new object could take a
    // number that is in use.
    EXPECT_EQ(PDFSource(PdfBuilder::basic().object(40, "null").build("/Size 4 /Root 1 0 R")).highestObjectNumber(), 40);
    // Encryption alone doesn't stop the file from opening; the flag tells the caller. The
    // reference needn't lead to an object.
    EXPECT_TRUE(PDFSource(PdfBuilder::basic().build("/Root 1 0 R /Encrypt 9 0 R")).trailer().encrypted);
    // The >> inside the string must not end the trailer dictionary.
    EXPECT_EQ(PDFSource(PdfBuilder::basic().build("/Root 1 0 R /ID [ (a>>b) (c) ]")).trailer().identifier, "(a>>b) (c)");

    EXPECT_TRUE(PDFSource::mentionsEncryption("<< /Type /XRef /Encrypt 5 0 R >>"));
    // In a name, #6e stands for the letter n, so the escaped key is the same as /Encrypt.
    EXPECT_TRUE(PDFSource::mentionsEncryption("<< /E#6ecrypt 5 0 R >>"));
    // The whole key has to match, and the word inside a string doesn't count.
    EXPECT_FALSE(PDFSource::mentionsEncryption("<< /EncryptMetadata false /Title (Encrypt) >>"));
}

// Files this reader must refuse; their users re-save them first.
TEST(PDFSourceTest, RefusesFilesItCannotUpdate)
{
    // Replaces just the digits between the startxref line and the next line break, so the table is
    // still there but the offset leads elsewhere.
    auto movedStartxref = [] {
        std::string bytes = PdfBuilder::basic().build("/Root 1 0 R");
        const std::size_t at = bytes.rfind("startxref\n") + 10;
        bytes.replace(at, bytes.find('\n', at) - at, "9");
        return bytes;
    };
    // Node 2 lists itself among its kids. The walk has to notice this instead of going round until
    // the page limit, and the whole file is refused although page 3 is fine.
    const std::string loopingTree = PdfBuilder()
                                        .object(1, "<< /Type /Catalog /Pages 2 0 R >>")
                                        .object(2, "<< /Type /Pages /Kids [ 3 0 R 2 0 R ] >>")
                                        .object(3, "<< /Type /Page >>")
                                        .build("/Root 1 0 R");
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "no startxref", "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\ntrailer << /Root 1 0 R >>" },
        { "startxref without a number", PdfBuilder::basic().build("/Root 1 0 R") + "startxref\nx\n" },
        { "startxref pointing away from the table", movedStartxref() },
        { "cross-reference stream only",
            "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /XRef /Root 1 0 R /Size 3 "
            "/Length 0 >>\nstream\n\nendstream\nendobj\nstartxref\n60\n%%EOF\n" },
        { "hybrid file", PdfBuilder::basic().build("/Root 1 0 R /XRefStm 400") },
        { "no root", PdfBuilder::basic().build("/Info 1 0 R") },
        { "root not indexed", PdfBuilder::basic().build("/Root 8 0 R") },
        { "root with another generation", PdfBuilder::basic().build("/Root 1 2 R") },
        { "no page tree", PdfBuilder().object(1, "<< /Type /Catalog >>").build("/Root 1 0 R") },
        { "empty page tree", PdfBuilder().object(1, "<< /Pages 2 0 R >>").object(2, "<< /Type /Pages /Kids [ ] >>").build("/Root 1 0 R") },
        { "page tree loop", loopingTree },
        { "absurd size", PdfBuilder::basic().build("/Size 99999999999 /Root 1 0 R") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A Failure must carry the code for an unsupported layout. Another type of exception isn't
        // caught here and fails the test as well.
        try {
            PDFSource source(c.bytes);
            ADD_FAILURE() << "opened";
        } catch (const PDFFormWriter::Failure& failure) {
            EXPECT_EQ(failure.code(), PDFFormWriter::Failure::Code::unsupportedLayout);
        }
    }
}

TEST(PDFSourceTest, WalksThePageTreeInOrderWithinItsBound)
{
    PdfBuilder nested;
    nested.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [ 5 0 R 3 0 R ] >>")
        .object(3, "<< /Contents 9 0 R >>")  // no /Type: a leaf because it has contents
        .object(5, "<< /Type /Pages /Kids [ 6 0 R 7 0 R ] >>")
        .object(6, "<< /Type /Page /Kids [ 8 0 R ] >>")  // a page is never descended
        .object(7, "<< /Type /Page >>")
        .object(8, "<< /Type /Page >>");
    // The walk goes depth first in the order of the kids: node 5 gives 6 and 7, then comes 3.
    // Object 8 hangs below a page and is left out.
    EXPECT_EQ(PDFSource(nested.build("/Root 1 0 R")).pageNumbers(), (std::vector<std::int64_t> { 6, 7, 3 }));

    PdfBuilder many;
    std::string kids;
    // Pages get the numbers from 3 upwards because 1 and 2 are needed for the catalog and the page
    // tree.
    for (int k = 0; k < 25000; ++k) {
        kids += std::to_string(3 + k) + " 0 R ";
        many.object(3 + k, "<< /Type /Page >>");
    }
    many.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(2, "<< /Type /Pages /Kids [ " + kids + "] >>");
    const PDFSource big(many.build("/Root 1 0 R"));
    // A file with too many pages is cut off, not refused. The first 20000 are kept, so the last
    // number is 3 + 20000 - 1 = 20002.
    ASSERT_EQ(big.pageNumbers().size(), PDFSource::kMaxPages);
    EXPECT_EQ(big.pageNumbers().front(), 3);
    EXPECT_EQ(big.pageNumbers().back(), 20002);
}

TEST(PDFSourceTest, ListsWidgets)
{
    // Objects 4, 6, 7, 8 and 10 count as widgets. Object 5 is a field without that subtype, and 9
    // differs in the case of a letter, which matters in PDF names.
    PdfBuilder b = PdfBuilder::basic();
    b.object(4, "<< /Subtype /Widget /T (Own) /AP << /N << /Off 9 0 R /Yes 9 0 R >> >> >>")
        .object(5, "<< /FT /Tx /T (Name) >>")
        .object(6, "<< /Subtype /Widget /Parent 5 0 R >>")
        .object(7, "<< /Subtype /Widget /AP << /N << /Off 9 0 R >> >> >>")
        .object(8, "<< /Subtype /Widget /T <FEFF004D00FC> /AP << /N << /Off 9 0 R /Choice#201 9 0 R >> >> >>")
        .object(9, "<< /Subtype /widget /T (lower case) >>")
        .object(10, "<< /Subtype /Widget /AP 11 0 R >>");
    const auto widgets = PDFSource(b.build("/Root 1 0 R")).widgets();
    ASSERT_EQ(widgets.size(), 5u);
    EXPECT_EQ(widgets[0].number, 4);
    EXPECT_EQ(widgets[0].name, "Own");
    EXPECT_EQ(widgets[0].onState, "Yes");
    // Object 6 has no /T of its own, so the name comes from its parent, object 5.
    EXPECT_EQ(widgets[1].name, "Name");
    EXPECT_EQ(widgets[1].parent, (ObjectRef { 5, 0 }));
    EXPECT_EQ(widgets[2].name, "");
    // The on state is the entry under /N that isn't Off. With nothing but Off there is none.
    EXPECT_FALSE(widgets[2].onState);
    EXPECT_EQ(widgets[3].name, "M\xC3\xBC");
    // State names are decoded, so #20 becomes a space.
    EXPECT_EQ(widgets[3].onState, "Choice 1");
    EXPECT_FALSE(widgets[4].onState);  // an indirect /AP is not followed
}

// Every prefix of a real file, so that a scan running off the end of a cut
// buffer shows up under the sanitizers.
TEST(PDFSourceTest, SurvivesEveryCut)
{
    const std::string whole = PdfBuilder::basic()
                                  .object(4, "<< /Length 5 >>\nstream\nabcde\nendstream")
                                  .object(5, "<< /Subtype /Widget /T (a\\)b) /AP << /N << /On 4 0 R >> >> >>")
                                  .build("/Root 1 0 R /ID [ <01> <02> ]");
    // A refusal is a normal outcome for a cut file and is swallowed; what counts is that no other
    // exception gets out and no read leaves the buffer.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        try {
            const PDFSource source(whole.substr(0, length));
            (void)source.widgets();
        } catch (const PDFFormWriter::Failure&) {
        }
    }
    // The uncut file must open and show its widget, or the loop might have exercised little more
    // than refusals.
    EXPECT_EQ(PDFSource(whole).widgets().size(), 1u);
}

TEST(PDFSourceTest, OpensTheCheckedInFixtures)
{
    const auto folder = quillo::test::fixturesDir() / "pdf" / "objects";
    int opened = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = foundation::files::readFile(entry.path());
        // The file name carries the expectation: a fixture starting with refused- must be turned
        // down, and the others must open with at least one page.
        const bool refused = entry.path().filename().string().starts_with("refused-");
        try {
            const PDFSource source(bytes);
            EXPECT_FALSE(refused);
            EXPECT_FALSE(source.pageNumbers().empty());
            ++opened;
        } catch (const PDFFormWriter::Failure&) {
            EXPECT_TRUE(refused);
        }
    }
    // Without this, an empty folder or one with nothing but refused files would pass.
    EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace quillo::pdf
