#include "platform/pdf/CheckedPDF.h"

#include "platform/foundation/Files.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <string>

namespace quillo::pdfdoc {
namespace {

namespace files = foundation::files;

// A one-object file whose "startxref" gives `xref` (the table's own offset
// when absent), followed by `after`.
std::string smallPDF(std::optional<std::size_t> xref = std::nullopt, const std::string& after = "")
{
    std::string bytes = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const std::size_t table = bytes.size();
    bytes += "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<< /Size 2 /Root 1 0 R >>\n";
    return bytes + "startxref\n" + std::to_string(xref.value_or(table)) + "\n%%EOF\n" + after;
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
        {"a cross-reference stream", "%PDF-1.5\n" + std::string(40, 'x') + "\n7 0 obj\n<< /Type /XRef >>\nstream\nendstream\nendobj\nstartxref\n50\n%%EOF\n", true},
        {"no header", smallPDF().substr(1), false},
        {"cut before its end", smallPDF().substr(0, smallPDF().size() - 7), false},
        {"more after its end", smallPDF(std::nullopt, "garbage"), false},
        {"startxref beyond the file", smallPDF(100000), false},
        {"startxref at an object that is no table", smallPDF(9), false},
        {"startxref inside an object", smallPDF(17), false},
        {"no PDF at all", "hello", false},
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
            EXPECT_EQ(files::readFile(file), c.bytes);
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
