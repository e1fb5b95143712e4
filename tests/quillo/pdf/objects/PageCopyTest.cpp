/*
 * Tests page copying end to end: small PDF files are built in memory, opened as sources, sent page
 * by page through a writer, and the result is judged both by outside tools (qpdf, pdfinfo,
 * pdftotext) and by searching its raw bytes. Two outcomes of refusal are kept apart: opening gives
 * null for a file that cannot be copied from at all, while adding a page throws when the fault
 * lies in that page. A writer takes its pages first and is finished once, after which its gathered
 * bytes go to disk. Searches of raw bytes rely on the writer's dictionaries and drawing streams
 * being plain text.
 */
#include "quillo/pdf/objects/PageCopy.h"

#include "platform/foundation/Files.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "tests/quillo/pdf/objects/PdfBuilder.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace quillo::pdf {
namespace {

using test::PdfBuilder;
namespace fs = std::filesystem;

// A whole stream object body. /Length counts `text` alone, not the line ends after "stream" and
// before "endstream": for "q" it is 1.
std::string contentStream(const std::string& text)
{
    return "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream";
}

// Sources and results both live in the test's home folder. `copied` is the short way for plain
// pages and runs through `written`, which also serves stamped pages, so both get the qpdf check.
class PageCopyTest : public quillo::test::HomeTest {
protected:
    // A name used again replaces the earlier file, which the loops over cases rely on.
    fs::path put(const std::string& name, const std::string& bytes)
    {
        const auto file = home() / name;
        foundation::files::writeFileAtomically(file, bytes);
        return file;
    }

    // Null when the file is refused, so a test asserts the pointer before it uses it.
    std::shared_ptr<const PageCopySource> source(const std::string& name, const std::string& bytes)
    {
        return PageCopySource::open(put(name, bytes));
    }

    // The pages, each (source, index), as a file that qpdf finds sound.
    fs::path copied(const std::string& name,
                    const std::vector<std::pair<std::shared_ptr<const PageCopySource>, std::size_t>>& pages)
    {
        return written(name, [&](PageCopyWriter& writer) {
            for (const auto& [from, index] : pages)
                writer.addPage(from, index);
        });
    }

    // What `add` puts into a writer, as a file that qpdf finds sound.
    fs::path written(const std::string& name, const std::function<void(PageCopyWriter&)>& add)
    {
        // Declared before the writer, whose sink appends to it by reference. The pieces make a
        // whole file only after `finish`, so nothing is put on disk before that.
        std::string bytes;
        PageCopyWriter writer([&](std::string_view piece) { bytes.append(piece); });
        add(writer);
        writer.finish("Quillo test");
        const auto file = put(name, bytes);
        const auto check = quillo::test::runTool({"qpdf", "--check", file.string()});
        // A fatal ASSERT cannot stand in a function that returns a value, so a failed check is
        // recorded and the test goes on with the file.
        EXPECT_EQ(check.exitCode, 0) << check.output;
        return file;
    }

    // Any exit code but 0 fails the test, also qpdf's 3 for mere warnings. The output is returned
    // all the same.
    std::string tool(const std::vector<std::string>& argv)
    {
        const auto result = quillo::test::runTool(argv);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }
};

// Two pages drawing text in a font they share, under a tree that gives them
// their size, their turn and their resources.
std::string twoPageFile()
{
    // Object 3 takes its size (300 by 400), quarter turn and font from node 2; object 4 has its
    // own size and /Rotate 0 and inherits just the font. The length of stream 6 is a reference to
    // object 8, which must stay 40, the size of its drawing text. /SharedFontMarker is a word to
    // count in the copy's bytes.
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 /MediaBox [ 0 0 300 400 ] /Rotate 90"
                   " /Resources << /Font << /F1 5 0 R >> >> >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R"
                   " /Annots [ << /Type /Annot /Subtype /Link /Rect [ 0 0 10 10 ] /Dest [ 4 0 R /Fit ] >> ] >>")
        .object(4, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /MediaBox [ 0 0 500 600 ] /Rotate 0 >>")
        .object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Name /SharedFontMarker >>")
        .object(6, "<< /Length 8 0 R >>\nstream\nBT /F1 12 Tf 20 20 Td (First page) Tj ET\nendstream")
        .object(7, contentStream("BT /F1 12 Tf 20 20 Td (Second page) Tj ET"))
        .object(8, "40");
    return b.build("/Root 1 0 R");
}

// Runs of spaces as one, as tools pad their columns.
std::string squeezed(const std::string& text)
{
    // "Pages:          2" becomes "Pages: 2". Line ends and tabs stay. The test for an empty `out`
    // comes before `back()`, which has no meaning on an empty string.
    std::string out;
    for (const char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    return out;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// Copies the same source twice, with both pages and with one, since what a link's destination
// becomes depends on whether its target page came along.
TEST_F(PageCopyTest, pagesKeepWhatTheyInheritAndShareWhatTheyShare)
{
    const auto from = source("two.pdf", twoPageFile());
    ASSERT_TRUE(from);
    EXPECT_EQ(from->pageCount(), 2u);

    // Both pages, the second first: each with its own size and turn, the
    // font written once, the text of each where it was.
    const auto both = copied("both.pdf", {{from, 1}, {from, 0}});
    // With a page range pdfinfo prints size and turn for each page, as "Page 1 size", instead of
    // one line for the first page.
    const std::string info = squeezed(tool({"pdfinfo", "-f", "1", "-l", "2", both.string()}));
    for (const char* line : {"Pages: 2", "Page 1 size: 500 x 600 pts", "Page 1 rot: 0", "Page 2 size: 300 x 400 pts",
                             "Page 2 rot: 90", "Producer: Quillo test"})
        EXPECT_NE(info.find(line), std::string::npos) << line << " in " << info;
    EXPECT_EQ(occurrences(foundation::files::readFile(both), "SharedFontMarker"), 1u);
    const std::string text = tool({"pdftotext", both.string(), "-"});
    EXPECT_LT(text.find("Second page"), text.find("First page")) << text;
    // The first page's link leads to the second page's copy.
    const std::string bothBytes = foundation::files::readFile(both);
    // The matches point into the searched string, so the bytes need a named variable that outlives
    // them. `link` is used again below for the other file.
    std::smatch link, second;
    ASSERT_TRUE(std::regex_search(bothBytes, link, std::regex("/Dest \\[ (\\d+) 0 R /Fit \\]")));
    // The blank after "/Page" keeps "/Type /Pages" out. The first hit is taken, which is the page
    // added first, the one reading "Second page".
    ASSERT_TRUE(std::regex_search(bothBytes, second, std::regex("(\\d+) 0 obj\n<< /Type /Page ")));
    EXPECT_EQ(link[1], second[1]);

    // The first page alone: its link's destination is the other page, which
    // the new file does not have: null.
    const auto first = copied("first.pdf", {{from, 0}});
    const std::string bytes = foundation::files::readFile(first);
    EXPECT_EQ(occurrences(bytes, "/Type /Page "), 1u) << bytes;
    ASSERT_TRUE(std::regex_search(bytes, link, std::regex("/Dest \\[ (\\d+) 0 R /Fit \\]"))) << bytes;
    // The reference is kept and leads to an object holding null. The line end in front of the
    // number stops object 7 from being found inside "17 0 obj".
    EXPECT_NE(bytes.find("\n" + link[1].str() + " 0 obj\nnull\nendobj"), std::string::npos) << bytes;
    EXPECT_NE(tool({"pdftotext", first.string(), "-"}).find("First page"), std::string::npos);
}

// Merges pages of a 1.4 file and a 1.7 file, the older one first, so that the newer version turns
// up after the writer has begun.
TEST_F(PageCopyTest, pagesOfSeveralFilesMakeOneFileOfTheNewestVersion)
{
    std::string older = PdfBuilder::basic().build("/Root 1 0 R");
    std::string newer = twoPageFile();
    // Eight characters replace eight, so every offset in the cross-reference table stays right.
    older.replace(0, 8, "%PDF-1.4");
    newer.replace(0, 8, "%PDF-1.7");
    const auto a = source("older.pdf", older);
    const auto b = source("newer.pdf", newer);
    ASSERT_TRUE(a && b);
    const auto merged = copied("merged.pdf", {{a, 0}, {b, 0}, {b, 1}});
    const std::string bytes = foundation::files::readFile(merged);
    // The header keeps the older version and a /Version entry names the newer one, which readers
    // of PDF follow when it is later than the header's.
    EXPECT_TRUE(bytes.starts_with("%PDF-1.4"));
    EXPECT_NE(bytes.find("/Version /1.7"), std::string::npos);
    EXPECT_NE(squeezed(tool({"pdfinfo", merged.string()})).find("Pages: 3"), std::string::npos);
}

// A stream's length is believed when "endstream" follows the data it measures, with or without a
// line end between. Otherwise the page is refused while it is being added.
TEST_F(PageCopyTest, aStreamIsCopiedOnlyWhenItsLengthEndsAtItsEnd)
{
    const std::string drawing = "BT /F1 12 Tf (Hi) Tj ET";
    // 23 for this drawing. It serves as a direct /Length and as the body of object 5 for the case
    // by reference.
    const std::string length = std::to_string(drawing.size());
    struct Case {
        const char* name;
        std::string stream;
        bool copies;
    };
    // The length of 5 ends after "BT /F", where "1 12 Tf" follows and not "endstream"; 99999
    // points past the end of the file.
    const Case cases[] = {
        {"a line end before endstream", "<< /Length " + length + " >>\nstream\n" + drawing + "\nendstream", true},
        {"endstream right after the data", "<< /Length " + length + " >>\nstream\n" + drawing + "endstream", true},
        {"a length by reference", "<< /Length 5 0 R >>\nstream\r\n" + drawing + "\r\nendstream", true},
        {"a length short of the data", "<< /Length 5 >>\nstream\n" + drawing + "\nendstream", false},
        {"a length beyond the file", "<< /Length 99999 >>\nstream\n" + drawing + "\nendstream", false},
        {"no length", "<< >>\nstream\n" + drawing + "\nendstream", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Object 3 is given a second time below. The table points at the later one, so the page
        // with /Contents replaces the basic page.
        PdfBuilder b = PdfBuilder::basic();
        b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Contents 4 0 R >>")
            .object(4, c.stream)
            .object(5, length);
        const auto from = source("stream.pdf", b.build("/Root 1 0 R"));
        // Opening succeeds in the bad cases too: a wrong stream length is found by `addPage`, not
        // by `open`.
        ASSERT_TRUE(from);
        if (c.copies) {
            const std::string bytes = foundation::files::readFile(copied("copied.pdf", {{from, 0}}));
            // One expected form for all three good cases: whatever line ends the source had around
            // the data, the copy has a single "\n" on each side.
            EXPECT_NE(bytes.find("stream\n" + drawing + "\nendstream"), std::string::npos) << bytes;
        } else {
            // The bytes are dropped and `finish` is not called, as the failure comes from adding
            // the page.
            PageCopyWriter writer([](std::string_view) { });
            EXPECT_THROW(writer.addPage(from, 0), PDFFormWriter::Failure);
        }
    }
}

// Drawings as a drawing pass leaves them: a page for each stamped page, of
// its upright size, the last two alike.
std::string drawingFile(const std::string& extraResources = "")
{
    // Used for objects 8 and 9: two separate streams with equal bytes, so that writing them once
    // takes a comparison of content, not of object numbers. `extraResources` goes into the
    // resource dictionary that all three pages share.
    const std::string stamp = "BT /F1 10 Tf 5 5 Td (Stamp) Tj ET";
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R ] /Count 3 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 400 300 ] /Contents 7 0 R /Resources 6 0 R >>")
        .object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 500 600 ] /Contents 8 0 R /Resources 6 0 R >>")
        .object(5, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 500 600 ] /Contents 9 0 R /Resources 6 0 R >>")
        .object(6, "<< /Font << /F1 10 0 R >> " + extraResources + ">>")
        .object(7, contentStream("BT /F1 10 Tf 5 5 Td (Number one) Tj ET"))
        .object(8, contentStream(stamp))
        .object(9, contentStream(stamp))
        .object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return b.build("/Root 1 0 R");
}

// Puts drawings over pages in both ways the writer offers, as forms or within the page's content,
// and expects the same look from both. The results carry no turn: the matrix has set the page
// upright.
TEST_F(PageCopyTest, stampedPagesAreTheirPagesUprightUnderTheirDrawings)
{
    const auto from = source("two.pdf", twoPageFile());
    const auto drawings = source("drawings.pdf", drawingFile());
    ASSERT_TRUE(from && drawings);
    ASSERT_EQ(from->mediaBox(0), (std::array<double, 4>{0, 0, 300, 400}));
    EXPECT_EQ(from->rotation(0), 90);
    EXPECT_EQ(from->rotation(1), 0);

    // The first page turned a quarter: upright it is 400 by 300.
    const std::array<double, 6> upright{0, -1, 1, 0, 0, 300};
    const std::array<double, 6> identity{1, 0, 0, 1, 0, 0};
    for (const bool asForm : {false, true}) {
        SCOPED_TRACE(asForm ? "drawings as forms" : "drawings in the pages' content");
        const auto stamped = written(asForm ? "forms.pdf" : "inline.pdf", [&](PageCopyWriter& writer) {
            // The matrix takes (x, y) to (y, 300 - x). The corner (300, 0) lands on (0, 0) and (0,
            // 400) on (400, 300), so the 300 by 400 page fills the 400 by 300 one exactly.
            writer.addStampedPage(from, 0, upright, drawings, 0, asForm);
            writer.addStampedPage(from, 1, identity, drawings, 1, asForm);
            // Source page 1 a second time, under drawing 2, whose stream equals that of drawing 1.
            writer.addStampedPage(from, 1, identity, drawings, 2, asForm);
        });
        const std::string info = squeezed(tool({"pdfinfo", "-f", "1", "-l", "3", stamped.string()}));
        for (const char* line : {"Pages: 3", "Page 1 size: 400 x 300 pts", "Page 1 rot: 0", "Page 2 size: 500 x 600 pts"})
            EXPECT_NE(info.find(line), std::string::npos) << line << " in " << info;
        const std::string text = tool({"pdftotext", stamped.string(), "-"});
        for (const char* word : {"First page", "Number one", "Second page", "Stamp"})
            EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
        // The two alike drawings are written once.
        const std::string bytes = foundation::files::readFile(stamped);
        EXPECT_EQ(occurrences(bytes, "(Stamp)"), 1u);
        // Three forms for three stamped pages. Drawings as forms add two and not three, because
        // "Number one" and "Stamp" are the two different drawings.
        EXPECT_EQ(occurrences(bytes, "/Subtype /Form"), asForm ? 5u : 3u);
    }
}

// Each half changes one side of a stamping that is otherwise ordinary: first the page, then the
// drawing.
TEST_F(PageCopyTest, stampedPagesThatNeedTheDocumentLayerAreRefused)
{
    PdfBuilder b = PdfBuilder::basic();
    // The content is split over two streams, with "q" in one and its closing "Q" in the other, so
    // neither part is balanced by itself.
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Contents [ 4 0 R 5 0 R ] >>")
        .object(4, contentStream("q"))
        .object(5, contentStream("Q"));
    const auto split = source("split.pdf", b.build("/Root 1 0 R"));
    const auto plain = source("two.pdf", twoPageFile());
    const auto drawings = source("drawings.pdf", drawingFile());
    // Object 10 is the font and no picture is drawn: the /XObject entry in the resources is
    // enough.
    const auto withPictures = source("pictures.pdf", drawingFile("/XObject << /Im0 10 0 R >> "));
    ASSERT_TRUE(split && plain && drawings && withPictures);
    const std::array<double, 6> identity{1, 0, 0, 1, 0, 0};
    PageCopyWriter first([](std::string_view) { });
    EXPECT_THROW(first.addStampedPage(split, 0, identity, drawings, 1), PDFFormWriter::Failure);
    PageCopyWriter second([](std::string_view) { });
    // The same page, matrix and drawing index are accepted in the test above, so the /XObject
    // entry makes the difference.
    EXPECT_THROW(second.addStampedPage(plain, 1, identity, withPictures, 1), PDFFormWriter::Failure);
}

TEST_F(PageCopyTest, aFileOfManyPagesIsCopiedWhole)
{
    // More pages than any bound a reader of page trees might set itself,
    // under one node, as tools write long files.
    constexpr int kPages = 50'001;
    PdfBuilder b;
    std::string kids;
    for (int i = 0; i < kPages; ++i) {
        // Objects 1 to 3 are the catalogue, the tree and the one content stream, so pages take the
        // numbers 4 to 50,004.
        const int number = 4 + i;
        kids += std::to_string(number) + " 0 R ";
        b.object(number, "<< /Type /Page /Parent 2 0 R /Contents 3 0 R >>");
    }
    // These come after the pages in the file. Order is free, as the table is made by object
    // number.
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(kPages) + " /MediaBox [ 0 0 200 200 ] >>")
        .object(3, contentStream("BT /F1 12 Tf 20 20 Td (Page) Tj ET"));
    const auto from = source("long.pdf", b.build("/Root 1 0 R"));
    ASSERT_TRUE(from);
    EXPECT_EQ(from->pageCount(), static_cast<std::size_t>(kPages));
    // Index 50,000, the last one. Its size comes from the tree node, which must not bring the
    // other pages along.
    const auto last = copied("last.pdf", {{from, kPages - 1}});
    EXPECT_NE(squeezed(tool({"pdfinfo", last.string()})).find("Pages: 1"), std::string::npos);
}

// Files that `open` turns down as a whole, with null and not an exception, so that a caller can
// choose another way.
TEST_F(PageCopyTest, filesWhosePagesNeedTheDocumentLayerAreRefused)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string widgetPage = PdfBuilder::basic()
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Annots [ 4 0 R ] >>")
        .object(4, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [ 0 0 50 20 ] >>")
        .build("/Root 1 0 R");
    // Node 2 lists itself among its kids. The walk over the tree has to notice this to come to an
    // end.
    const std::string loop = PdfBuilder::basic()
        .object(2, "<< /Type /Pages /Kids [ 3 0 R 2 0 R ] /Count 2 >>")
        .build("/Root 1 0 R");
    // Five characters for five: the table stays right and the header is all that is wrong.
    std::string notPDF = PdfBuilder::basic().build("/Root 1 0 R");
    notPDF.replace(0, 5, "%ABC-");
    // In the encrypted case nothing is really enciphered; the trailer's /Encrypt entry decides.
    const Case cases[] = {
        {"a form field on a page", widgetPage},
        {"a page tree that loops", loop},
        {"encrypted", PdfBuilder::basic().object(4, "<< /Filter /Standard /V 1 /R 2 >>").build("/Root 1 0 R /Encrypt 4 0 R")},
        {"no PDF header", notPDF},
        {"not a PDF at all", "hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(source("refused.pdf", c.bytes), nullptr);
    }
    EXPECT_EQ(PageCopySource::open(home() / "missing.pdf"), nullptr);

    // A file with cross-reference streams is the document layer's too.
    const auto plain = put("plain.pdf", twoPageFile());
    const auto packed = home() / "packed.pdf";
    // Object streams bring a cross-reference stream with them in place of the classic table.
    tool({"qpdf", "--object-streams=generate", plain.string(), packed.string()});
    EXPECT_EQ(PageCopySource::open(packed), nullptr);
    // The same pages with a classic table open, so the form of the cross-reference section alone
    // made the refusal above.
    EXPECT_NE(PageCopySource::open(plain), nullptr);
}

}  // namespace
}  // namespace quillo::pdf
