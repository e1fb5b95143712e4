#include "platform/pdf/CheckedPDF.h"

#include "platform/foundation/Files.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillo::pdfdoc {
namespace {

namespace files = foundation::files;

// A catalog and an empty page tree whose "startxref" gives `xref` (the
// table's own offset when absent), followed by `after`; `trailer` is the
// trailer dictionary's inside and `shift` moves the table's offset of the
// page tree.
std::string smallPDF(std::optional<std::size_t> xref = std::nullopt, const std::string& after = "",
                     const std::string& trailer = "/Size 3 /Root 1 0 R", int shift = 0)
{
    std::string bytes = "%PDF-1.4\n";
    const std::size_t catalog = bytes.size();
    bytes += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const std::size_t pages = bytes.size();
    bytes += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    const std::size_t table = bytes.size();
    const auto entry = [](std::size_t offset) {
        std::string digits = std::to_string(offset);
        return std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    };
    bytes += "xref\n0 3\n0000000000 65535 f \n" + entry(catalog) + entry(pages + shift) + "trailer\n<< " + trailer
             + " >>\n";
    return bytes + "startxref\n" + std::to_string(xref.value_or(table)) + "\n%%EOF\n" + after;
}

// The same file as qpdf writes it with a cross-reference stream.
std::string smallPDFWithAStream(const std::filesystem::path& folder)
{
    const auto plain = folder / "plain.pdf";
    const auto streamed = folder / "streamed.pdf";
    files::writeFileAtomically(plain, smallPDF());
    const auto made = quillo::test::runTool({"qpdf", "--object-streams=generate", plain.string(), streamed.string()});
    EXPECT_EQ(made.exitCode, 0) << made.output;
    std::string bytes = files::readFile(streamed);
    std::filesystem::remove(plain);
    std::filesystem::remove(streamed);
    return bytes;
}

// A document of `pages` empty pages, its tree one node over them, whose
// table moves page `misplaced` (when given) a few bytes off its object.
std::string longPDF(const std::filesystem::path& folder, int pages, int misplaced = -1)
{
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    for (int i = 0; i < pages; ++i) {
        objects[1] += std::to_string(i + 3) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    }
    objects[1] = "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + objects[1] + "] >>";
    const auto file = folder / "long.pdf";
    quillo::test::pdf::writeObjectsPDF(file, objects);
    std::string bytes = files::readFile(file);
    std::filesystem::remove(file);
    if (misplaced >= 0) {
        // Entries of 20 bytes after "xref\n0 N\n" and the free entry.
        const std::size_t table = bytes.rfind("\nxref\n") + 1;
        const std::size_t entries = bytes.find('\n', table + 5) + 1 + 20;
        const std::size_t at = entries + std::size_t(misplaced + 2) * 20;
        const std::string digits = std::to_string(std::stoull(bytes.substr(at, 10)) + 5);
        bytes.replace(at, 10, std::string(10 - digits.size(), '0') + digits);
    }
    return bytes;
}

class CheckedPDFTest : public quillo::test::HomeTest { };

TEST_F(CheckedPDFTest, onlyAWholePDFTakesThePlaceOfTheFile)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool written;
    };
    const Case cases[] = {
        {"whole", smallPDF(), true},
        {"white space after the end", smallPDF(std::nullopt, "\r\n"), true},
        {"a cross-reference stream", smallPDFWithAStream(home()), true},
        {"no header", smallPDF().substr(1), false},
        {"cut before its end", smallPDF().substr(0, smallPDF().size() - 7), false},
        {"more after its end", smallPDF(std::nullopt, "garbage"), false},
        {"startxref beyond the file", smallPDF(100000), false},
        {"startxref at an object that is no table", smallPDF(9), false},
        {"startxref inside an object", smallPDF(17), false},
        {"no PDF at all", "hello", false},
        // Whole bytes, but a file qpdf could read only by repairing it.
        {"a trailer without /Size", smallPDF(std::nullopt, "", "/Root 1 0 R"), false},
        {"a trailer without /Root", smallPDF(std::nullopt, "", "/Size 3"), false},
        {"a table that misplaces an object", smallPDF(std::nullopt, "", "/Size 3 /Root 1 0 R", 5), false},
        // Long enough for the pages to be read in shares.
        {"a long document", longPDF(home(), 45'000), true},
        {"a long document misplacing a page of its first share", longPDF(home(), 45'000, 7), false},
        {"a long document misplacing a page of its last share", longPDF(home(), 45'000, 44'990), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = home() / "out.pdf";
        files::writeFileAtomically(file, "before");
        const auto write = [&] {
            writeCheckedPDF(file, files::Durability::synced, [&](const ByteSink& sink) {
                // In pieces, as writers hand them over.
                for (std::size_t at = 0; at < c.bytes.size(); at += 7)
                    sink(std::string_view(c.bytes).substr(at, 7));
            });
        };
        if (c.written) {
            EXPECT_NO_THROW(write());
            EXPECT_TRUE(files::readFile(file) == c.bytes) << "the file holds other bytes than were written";
        } else {
            EXPECT_THROW(write(), files::FileError);
            EXPECT_EQ(files::readFile(file), "before");
        }
        // Nothing is left beside it either way.
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home()))
            ++entries;
        EXPECT_EQ(entries, 1u);
    }
}

TEST_F(CheckedPDFTest, whatTheProducerThrowsPassesThroughAndLeavesTheFile)
{
    const auto file = home() / "out.pdf";
    files::writeFileAtomically(file, "before");
    EXPECT_THROW(writeCheckedPDF(file, files::Durability::synced,
                                 [](const ByteSink& sink) {
                                     sink("%PDF-1.4\n");
                                     throw std::logic_error("stopped");
                                 }),
                 std::logic_error);
    EXPECT_EQ(files::readFile(file), "before");
}

}  // namespace
}  // namespace quillo::pdfdoc
