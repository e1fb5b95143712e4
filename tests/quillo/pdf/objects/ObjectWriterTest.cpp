/*
 * Checks the incremental updates that are appended to a PDF to change or add objects. A test
 * builds a small file, hands it to an ObjectWriter, sets objects by number and lets finish() turn
 * them into bytes made of the objects, a cross-reference section and a trailer that points back to
 * the old one. The first tests compare those bytes, others try the text edits on dictionaries, and
 * the last ones append to real files and have outside tools read the result.
 */
#include "quillo/pdf/objects/ObjectWriter.h"

#include "quillo/pdf/objects/PDFFormWriter.h"
#include "platform/foundation/Files.h"
#include "tests/quillo/pdf/objects/PdfBuilder.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::pdf {
namespace {

using test::PdfBuilder;

// A file of exactly `size` bytes, padded by a comment.
PDFSource sourceOfSize(std::size_t size)
{
    // The padding line costs two bytes besides its x characters, the percent sign and the line
    // break. The size asked for must be at least two more than the plain file, since the unsigned
    // subtraction would wrap around otherwise.
    const std::size_t plain = PdfBuilder::basic().build("/Root 1 0 R").size();
    return PDFSource(PdfBuilder::basic().raw("%" + std::string(size - plain - 2, 'x') + "\n").build("/Root 1 0 R"));
}

TEST(ObjectWriterTest, WritesTheUpdateByteForByte)
{
    const PDFSource source = sourceOfSize(1000);
    ASSERT_EQ(source.size(), 1000u);
    ObjectWriter writer(source);
    writer.set(4, "<< /A 1 >>");
    // The update starts with a line break, so object 4 begins at 1000 + 1 = 1001, the offset in
    // its table entry. The object takes 26 bytes, which puts the table at 1027.
    const std::string xref = std::to_string(1000 + 1 + std::string("4 0 obj\n<< /A 1 >>\nendobj\n").size());
    EXPECT_EQ(writer.finish(source.trailer()),
        "\n4 0 obj\n<< /A 1 >>\nendobj\nxref\n4 1\n0000001001 00000 n \ntrailer\n<< /Size 5 /Root 1 0 R /Prev "
            + std::to_string(source.trailer().previousStartXref) + " >>\nstartxref\n" + xref + "\n%%EOF\n");
}

TEST(ObjectWriterTest, KeepsOrderSplitsRunsAndSizes)
{
    const PDFSource source(PdfBuilder::basic().build("/Size 10 /Root 1 0 R /Info 3 0 R /ID [ <01> <02> ]"));
    ObjectWriter writer(source);
    EXPECT_EQ(writer.nextNumber(), 10);
    // Object 12 is set before object 3 to tell two orders apart: the bodies follow the order of
    // the calls, the table goes by number. As 3 and 12 are not neighbours, the table needs two
    // sections, "3 1" and "12 1". The size becomes 12 + 1 = 13.
    writer.set(12, "(new)");
    writer.set(3, "(first)");
    writer.set(3, "(second)");
    // Unlike set, which adds object 12 although the file has none, replace leaves a number alone
    // that the file does not know.
    writer.replace(99, "(ignored)");
    const std::string update = writer.finish(source.trailer());
    EXPECT_LT(update.find("12 0 obj\n(new)"), update.find("3 0 obj\n(second)"));
    EXPECT_EQ(update.find("(first)"), std::string::npos);
    EXPECT_EQ(update.find("99 0 obj"), std::string::npos);
    const std::string section = update.substr(update.find("xref\n"));
    EXPECT_TRUE(section.starts_with("xref\n3 1\n")) << section;
    EXPECT_NE(section.find(" 00000 n \n12 1\n"), std::string::npos);
    EXPECT_NE(section.find("<< /Size 13 /Root 1 0 R /Info 3 0 R /ID [ <01> <02> ] /Prev "), std::string::npos);
    EXPECT_EQ(writer.finish(source.trailer()), update);  // finishing consumes nothing

    // The highest number written would ask for 13, but the file already declares 40, and the size
    // must not shrink.
    const PDFSource large(PdfBuilder::basic().build("/Size 40 /Root 1 0 R"));
    ObjectWriter keeps(large);
    keeps.set(12, "null");
    EXPECT_NE(keeps.finish(large.trailer()).find("<< /Size 40 /Root 1 0 R /Prev "), std::string::npos);
}

TEST(ObjectWriterTest, KeepsTheGenerationOfReplacedObjects)
{
    // Object 7 has generation 3, and references to it name that generation, so its replacement has
    // to keep it. The new object gets the next number, 8, and starts at generation 0.
    const PDFSource source(PdfBuilder::basic().object(7, "<< /Title (t) >>", 3).build("/Root 1 0 R /Info 7 3 R"));
    ObjectWriter writer(source);
    writer.set(7, "<< /Title (u) >>");
    writer.set(writer.takeNumber(), "(new)");
    const std::string update = writer.finish(source.trailer());
    EXPECT_NE(update.find("\n7 3 obj\n"), std::string::npos);
    EXPECT_NE(update.find("\n8 0 obj\n"), std::string::npos);
    EXPECT_NE(update.find(" 00003 n \n"), std::string::npos);
    EXPECT_NE(update.find("/Info 7 3 R"), std::string::npos);
}

TEST(ObjectWriterTest, RefusesEncryptedFiles)
{
    const PDFSource source(PdfBuilder::basic().object(9, "<< /Filter /Standard >>").build("/Root 1 0 R /Encrypt 9 0 R"));
    // The braces matter: with round brackets the statement would declare a variable called source
    // instead of building a writer from the existing one.
    EXPECT_THROW(ObjectWriter { source }, PDFFormWriter::Failure);
}

TEST(ObjectWriterTest, EditsDictionaries)
{
    // The entry goes in before the closing brackets and the old space stays, hence the two spaces.
    EXPECT_EQ(ObjectWriter::addingEntry("/NeedAppearances true", "<< /Fields [ ] >>"),
        "<< /Fields [ ]  /NeedAppearances true >>");
    // The brackets inside the text (>>) do not end the dictionary. Input without a dictionary, or
    // with one that is never closed, comes back unchanged.
    EXPECT_EQ(ObjectWriter::addingEntry("/B 2", "\n<< /A (>>) >>\n"), "\n<< /A (>>)  /B 2 >>\n");
    EXPECT_EQ(ObjectWriter::addingEntry("/B 2", "(no dictionary)"), "(no dictionary)");
    EXPECT_EQ(ObjectWriter::addingEntry("/B 2", "<< /A 1"), "<< /A 1");
    // The value goes along with its key, even when it is a dictionary itself. In the next case the
    // first /T is the value of /S and stays; only the /T in a key's place is removed.
    EXPECT_EQ(ObjectWriter::removingKey("AP", "<< /A 1 /AP << /N 4 0 R >> /B 2 >>"), "<< /A 1  /B 2 >>");
    EXPECT_EQ(ObjectWriter::removingKey("T", "<< /S /T /T (x) /U 1 >>"), "<< /S /T  /U 1 >>");
    EXPECT_EQ(ObjectWriter::removingKey("Z", "<< /A 1 >>"), "<< /A 1 >>");
}

class ObjectWriterFileTest : public quillo::test::HomeTest {};

TEST_F(ObjectWriterFileTest, AppendsAnUpdateThatQpdfAccepts)
{
    const auto file = home() / "update.pdf";
    foundation::files::writeFileAtomically(file, PdfBuilder::basic().object(7, "<< /Title (t) >>", 3).build("/Root 1 0 R /Info 7 3 R /ID [ <0A> <0B> ]"));
    {
        const PDFSource source(foundation::files::readFile(file));
        ObjectWriter writer(source);
        writer.set(7, "<< /Title (changed) >>");
        // The number is taken first because the page list in object 2 has to name the new page.
        // With 7 as the highest number in use it is 8, as the page numbers read back below
        // confirm.
        const std::int64_t page = writer.takeNumber();
        writer.set(page, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 300 ] >>");
        writer.set(2, "<< /Type /Pages /Kids [ 3 0 R " + std::to_string(page) + " 0 R ] /Count 2 >>");
        ObjectWriter::append(writer.finish(source.trailer()), file);
    }
    const PDFSource reread(foundation::files::readFile(file));
    EXPECT_EQ(reread.pageNumbers(), (std::vector<std::int64_t> { 3, 8 }));
    EXPECT_NE(reread.body(ObjectRef { 7, 3 })->find("(changed)"), std::string_view::npos);

    const auto check = quillo::test::runTool({ "qpdf", "--check", file.string() });
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(test::checkXrefOffsets(file), "");
    EXPECT_NE(quillo::test::runTool({ "pdfinfo", file.string() }).output.find("Pages:           2"), std::string::npos);
}

TEST_F(ObjectWriterFileTest, AppendingNothingTouchesNothing)
{
    // An empty update returns without creating the file, while one with content throws when the
    // file is missing.
    EXPECT_NO_THROW(ObjectWriter::append("", home() / "missing.pdf"));
    EXPECT_FALSE(std::filesystem::exists(home() / "missing.pdf"));
    EXPECT_THROW(ObjectWriter::append("x", home() / "missing.pdf"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace quillo::pdf
