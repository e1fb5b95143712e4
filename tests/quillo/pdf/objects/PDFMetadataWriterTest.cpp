/*
 * Runs PDFMetadataWriter::stamp on real files in a temporary home and checks the result with
 * PDFSource, qpdf and pdfinfo. A file with a classic cross-reference table gets its new
 * information dictionary appended behind the old bytes. One that can't be updated that way goes
 * through a PDFResaver first, and an encrypted one goes through it twice, out of its protection
 * and back. RecordingResaver stands in at that point, so the tests can count the passes, look at
 * what was asked and force a failure. When nothing can be done, the file must keep its bytes.
 */
#include "quillo/pdf/objects/PDFMetadataWriter.h"

#include "quillo/Version.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "platform/foundation/Files.h"
#include "tests/quillo/pdf/objects/PdfBuilder.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillo::pdf {
namespace {

using test::PdfBuilder;
using foundation::files::readFile;
namespace fs = std::filesystem;

// Strips line breaks but no spaces, so comparisons ignore how an object's body is set off from its
// obj and endobj lines and still pin the spacing inside the dictionary.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == '\n')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    return text;
}

// Records each request and fails it, or hands it to qpdf.
class RecordingResaver : public PDFResaver {
public:
    bool resave(const ResaveRequest& request) override
    {
        // The request is stored before the outcome is decided, so failed attempts are counted too.
        requests.push_back(request);
        // With succeed off, the right side isn't evaluated and qpdf doesn't run, so no output is
        // written.
        return succeed && qpdf.resave(request);
    }
    bool succeed = true;
    std::vector<ResaveRequest> requests;
    test::QpdfToolResaver qpdf;
};

// Gives each test its files under home(). Putting a second file under the same name replaces the
// first, which the loops below rely on when they reuse one name for all their cases.
class PDFMetadataWriterTest : public quillo::test::HomeTest {
protected:
    fs::path put(const std::string& name, const std::string& bytes)
    {
        const auto file = home() / name;
        foundation::files::writeFileAtomically(file, bytes);
        return file;
    }

    // qpdf --check, each new object at its offset, and what pdfinfo shows.
    void expectValid(const fs::path& file, const std::string& producer, const std::string& creator = {},
        const std::string& password = {})
    {
        // Both commands start with the program and end with the file. A password goes in at
        // begin() + 1, right behind the program name: qpdf takes it as one argument, pdfinfo as
        // two.
        std::vector<std::string> check { "qpdf", "--check", file.string() };
        std::vector<std::string> info { "pdfinfo", file.string() };
        if (!password.empty()) {
            check.insert(check.begin() + 1, "--password=" + password);
            info.insert(info.begin() + 1, { "-upw", password });
        }
        const auto checked = quillo::test::runTool(check);
        // qpdf also exits with a nonzero code when it has mere warnings, so a file it can read but
        // finds fault with fails here as well.
        EXPECT_EQ(checked.exitCode, 0) << checked.output;
        EXPECT_EQ(test::checkXrefOffsets(file, password), "");
        const auto shown = quillo::test::runTool(info).output;
        // The spaces are pdfinfo's column padding. The line break at the end makes the whole value
        // count, so a longer producer that merely starts with the expected text doesn't match.
        EXPECT_NE(shown.find("Producer:        " + producer + "\n"), std::string::npos) << shown;
        // An empty creator means the line isn't checked, not that it must be absent.
        if (!creator.empty()) {
            EXPECT_NE(shown.find("Creator:         " + creator + "\n"), std::string::npos) << shown;
        }
    }
};

TEST_F(PDFMetadataWriterTest, ProducerNamesTheBuild)
{
    EXPECT_EQ(PDFMetadataWriter::producer(), std::string("Quillo ") + kVersion);
    EXPECT_FALSE(std::string(kVersion).empty());
}

TEST_F(PDFMetadataWriterTest, StampsTheInformationDictionary)
{
    const std::string producer = PDFMetadataWriter::producer();
    // The builder is kept unbuilt next to its trailer text, because the trailer is handed over
    // only when the file is built in the loop.
    struct Case {
        const char* name;
        PdfBuilder file;
        std::string trailer;
        std::optional<std::string> creator;
        std::string wantInfo;  // the information dictionary after the stamp
        std::string wantCreator;
    };
    const std::string stamped = "(" + producer + ")";
    std::vector<Case> cases;
    // The title holds escaped parentheses, a backslash and a stray >>. It must survive as raw
    // text, which decoding and writing it again might not achieve.
    cases.push_back({ "other producer replaced, title kept byte for byte",
        PdfBuilder::basic().object(4, "<< /Title (Upstream \\) \\( \\\\ / # >>) /Producer (Other Lib 2.0) >>"),
        "/Root 1 0 R /Info 4 0 R /ID [ <0A0B> <0C0D> ]", std::nullopt,
        "\n<< /Title (Upstream \\) \\( \\\\ / # >>) /Producer " + stamped + " >>\n", "" });
    // The reference itself is replaced by a string, so the update doesn't have to touch object 5.
    cases.push_back({ "producer given by reference", PdfBuilder::basic().object(4, "<< /Producer 5 0 R >>").object(5, "(Ref)"),
        "/Root 1 0 R /Info 4 0 R", std::nullopt, "\n<< /Producer " + stamped + " >>\n", "" });
    // The double spaces are expected: a missing entry goes in before the closing >> with a space
    // on both sides, next to the space already there. A replaced value, as in the cases above,
    // leaves the spacing alone.
    cases.push_back({ "creator added when absent", PdfBuilder::basic().object(4, "<< /Title (T) >>"), "/Root 1 0 R /Info 4 0 R",
        "Quillo", "\n<< /Title (T)  /Producer " + stamped + "  /Creator (Quillo) >>\n", "Quillo" });
    // The creator passed to stamp fills a gap and doesn't overwrite, whereas the producer is
    // replaced.
    cases.push_back({ "existing creator kept", PdfBuilder::basic().object(4, "<< /Creator (Writer) /Producer (X) >>"),
        "/Root 1 0 R /Info 4 0 R", "Quillo", "\n<< /Creator (Writer) /Producer " + stamped + " >>\n", "Writer" });
    cases.push_back({ "generation kept", PdfBuilder::basic().object(4, "<< /Producer (X) >>", 3), "/Root 1 0 R /Info 4 3 R",
        std::nullopt, "\n<< /Producer " + stamped + " >>\n", "" });
    // Here the dictionary is written from scratch, so the spacing is single. The parentheses in
    // the creator must come out escaped.
    cases.push_back({ "no information dictionary", PdfBuilder::basic(), "/Size 6 /Root 1 0 R", "Qu (illo)",
        "\n<< /Producer " + stamped + " /Creator (Qu \\(illo\\)) >>\n", "Qu (illo)" });
    // A reference that leads to no object counts as having no dictionary, and a new one is made
    // under a fresh number.
    cases.push_back({ "information dictionary not in the file", PdfBuilder::basic(), "/Root 1 0 R /Info 9 0 R",
        std::nullopt, "\n<< /Producer " + stamped + " >>\n", "" });

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.file.build(c.trailer);
        const PDFSource original(before);
        const auto file = put("stamp.pdf", before);

        PDFMetadataWriter::stamp(file, c.creator);

        const std::string after = readFile(file);
        ASSERT_GT(after.size(), before.size());
        EXPECT_EQ(after.substr(0, before.size()), before);  // appended, nothing rewritten
        const PDFSource source(after);
        const auto& trailer = source.trailer();
        ASSERT_TRUE(trailer.info);
        EXPECT_EQ(trimmed(*source.body(*trailer.info)), trimmed(c.wantInfo));
        EXPECT_EQ(trailer.root, original.trailer().root);
        EXPECT_EQ(trailer.identifier, original.trailer().identifier);
        // Adding 1 steps over the line break to the x of xref. The leading break in the search
        // text also keeps startxref from matching.
        EXPECT_EQ(trailer.previousStartXref, static_cast<std::int64_t>(after.rfind("\nxref\n") + 1));
        // The new trailer must point back to the old table, or the objects that weren't rewritten
        // could no longer be found.
        EXPECT_NE(after.find("/Prev " + std::to_string(original.trailer().previousStartXref) + " >>"), std::string::npos);
        // An existing dictionary is redefined under its own number and generation. Otherwise the
        // number after the highest is taken: /Size 6 with no object above 5 makes the new
        // dictionary object 6.
        if (original.trailer().info && original.body(*original.trailer().info)) {
            EXPECT_EQ(trailer.info, original.trailer().info);
        } else {
            EXPECT_EQ(trailer.info->number, original.highestObjectNumber() + 1);
        }
        expectValid(file, producer, c.wantCreator);

        // A second stamp finds its own work and appends nothing.
        PDFMetadataWriter::stamp(file, c.creator);
        EXPECT_EQ(readFile(file), after);
    }
}

TEST_F(PDFMetadataWriterTest, AFileWrittenWithTheStampIsLeftAloneUnlessACreatorIsWanted)
{
    const std::string stamped = "(" + PDFMetadataWriter::producer() + ")";
    // The file already names this build as its producer, so without a creator to add there is no
    // change to make and no update is appended.
    const std::string bytes = PdfBuilder::basic().object(4, "<< /Producer " + stamped + " >>").build("/Root 1 0 R /Info 4 0 R");
    const auto file = put("written.pdf", bytes);
    PDFMetadataWriter::stamp(file);
    EXPECT_EQ(readFile(file), bytes);

    // Asked for a creator it does not have, it gets one.
    PDFMetadataWriter::stamp(file, "Quillo");
    const std::string after = readFile(file);
    ASSERT_GT(after.size(), bytes.size());
    EXPECT_EQ(trimmed(*PDFSource(after).body(4)), "<< /Producer " + stamped + "  /Creator (Quillo) >>");

    // Another producer in the last table's object is replaced, whatever an
    // earlier one said.
    const std::string other = PdfBuilder::basic().object(4, "<< /Producer (Other) >>").build("/Root 1 0 R /Info 4 0 R");
    const auto otherFile = put("other.pdf", other);
    PDFMetadataWriter::stamp(otherFile);
    EXPECT_EQ(trimmed(*PDFSource(readFile(otherFile)).body(4)), "<< /Producer " + stamped + " >>");
}

TEST_F(PDFMetadataWriterTest, UnicodeCreatorIsAHexString)
{
    // The é doesn't fit in ASCII, so the whole string is written as UTF-16 in hex: FEFF, then
    // 0043, 0061, 0066 and 00E9.
    const auto file = put("unicode.pdf", PdfBuilder::basic().build("/Root 1 0 R"));
    PDFMetadataWriter::stamp(file, "Caf\xC3\xA9");
    EXPECT_NE(readFile(file).find("/Creator <FEFF00430061006600E9>"), std::string::npos);
    expectValid(file, PDFMetadataWriter::producer(), "Caf\xC3\xA9");
}

TEST_F(PDFMetadataWriterTest, LeavesFilesItCannotChangeAlone)
{
    std::string moved = PdfBuilder::basic().build("/Root 1 0 R");
    // Adding 10 skips the keyword and its line break. The count is larger than what remains, which
    // replace cuts to the end of the string, so the rest of the file becomes the offset 12 and the
    // end marker.
    moved.replace(moved.rfind("startxref\n") + 10, moved.size(), "12\n%%EOF\n");
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "20 bytes", "%PDF-1.7\n%%EOF\n12345" },
        { "not a PDF", std::string(4000, 'x') },
        { "cross-reference stream only", readFile(quillo::test::fixturesDir() / "pdf/objects/refused-xref-stream.pdf") },
        { "startxref missing its table", moved },
        { "encrypted", PdfBuilder::basic().object(9, "<< /Filter /Standard >>").build("/Root 1 0 R /Encrypt 9 0 R") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = put("untouched.pdf", c.bytes);
        PDFMetadataWriter::stamp(file, "Quillo");  // no re-saver: nothing can be done
        EXPECT_EQ(readFile(file), c.bytes);
        // Now a re-saver is there but fails. The stamp must give up without touching the file and
        // without throwing.
        RecordingResaver failing;
        failing.succeed = false;
        PDFMetadataWriter::stamp(file, "Quillo", { &failing, "secret" });
        EXPECT_EQ(readFile(file), c.bytes);
        // The folder must hold something, or the loop below would pass without having looked at a
        // single entry.
        EXPECT_EQ(fs::directory_iterator(home()) == fs::directory_iterator(), false);
        for (const auto& entry : fs::directory_iterator(home()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".quillo-update")) << "work folder left behind";
    }
}

// Files the reader refuses are re-saved, stamped, and put in place whole.
TEST_F(PDFMetadataWriterTest, ResavesFilesWithoutAClassicTable)
{
    std::string moved = PdfBuilder::basic().object(4, "<< /Producer (Old) >>").build("/Root 1 0 R /Info 4 0 R");
    moved.replace(moved.rfind("startxref\n") + 10, moved.size(), "12\n%%EOF\n");
    const std::pair<const char*, std::string> cases[] = {
        { "cross-reference stream", readFile(quillo::test::fixturesDir() / "pdf/objects/refused-xref-stream.pdf") },
        { "startxref missing its table", moved },
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const auto file = put("resaved.pdf", bytes);
        ::chmod(file.c_str(), 0640);
        RecordingResaver resaver;
        PDFMetadataWriter::stamp(file, "Quillo", { &resaver, std::nullopt });
        // One pass is enough, as there is no protection to put back; protectionOf is empty for the
        // same reason.
        ASSERT_EQ(resaver.requests.size(), 1u);
        EXPECT_FALSE(resaver.requests[0].protectionOf);
        expectValid(file, PDFMetadataWriter::producer(), "Quillo");
        // These bits are the 0640 set above. The finished file replaces the old one, so the mode
        // has to be carried over on purpose.
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        // The reader refuses files without a classic table, so opening the result shows that the
        // re-save produced one.
        EXPECT_NO_THROW(PDFSource { readFile(file) });
    }
}

// Whether the table is classic or a stream, the stamp goes through a clear
// copy in a private folder and comes back under the file's own protection.
TEST_F(PDFMetadataWriterTest, EncryptedFilesStayEncrypted)
{
    const auto clear = put("clear.pdf", PdfBuilder::basic().object(4, "<< /Producer (Old) >>").build("/Root 1 0 R /Info 4 0 R"));
    const std::pair<const char*, const char*> layouts[] = { { "classic table", "--object-streams=disable" },
        { "cross-reference stream", "--object-streams=generate" } };
    for (const auto& [name, layout] : layouts) {
        SCOPED_TRACE(name);
        const auto file = home() / "locked.pdf";
        // The arguments after --encrypt are the user password, the owner password and the key
        // length; the bare -- ends that group before the input and output files.
        ASSERT_EQ(quillo::test::runTool({ "qpdf", layout, "--encrypt", "user pw", "owner", "256", "--", clear.string(), file.string() }).exitCode, 0);

        RecordingResaver resaver;
        PDFMetadataWriter::stamp(file, "Quillo", { &resaver, "user pw" });

        // The first request opens the file with its password and names no protection, which gives
        // a clear copy. The second names the original as the source of its protection, so the
        // original has to stay in place until then.
        ASSERT_EQ(resaver.requests.size(), 2u);
        EXPECT_EQ(resaver.requests[0].password, "user pw");
        EXPECT_FALSE(resaver.requests[0].protectionOf);
        EXPECT_EQ(resaver.requests[1].protectionOf, file);
        const std::string bytes = readFile(file);
        EXPECT_EQ(bytes.find("Quillo"), std::string::npos) << "the stamp must not stand in the clear";
        const auto encryption = quillo::test::runTool({ "qpdf", "--show-encryption", "--password=user pw", file.string() });
        // Revision 6 is what qpdf uses for 256-bit keys, so the file came back with the strength
        // it was locked with.
        EXPECT_NE(encryption.output.find("R = 6"), std::string::npos) << encryption.output;
        expectValid(file, PDFMetadataWriter::producer(), "Quillo", "user pw");

        // The wrong password: the re-save fails and the file stays as it is.
        RecordingResaver wrong;
        // succeed is still true on this recorder, so the failure comes from qpdf itself.
        PDFMetadataWriter::stamp(file, "Other", { &wrong, "nope" });
        EXPECT_EQ(readFile(file), bytes);
    }
}

}  // namespace
}  // namespace quillo::pdf
