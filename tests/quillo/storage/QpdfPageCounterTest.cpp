/*
 * Checks which files the qpdf counter can count and which give no value. Inputs are made in the
 * test's home: minimal PDFs, one with a damaged table, and copies encrypted by the qpdf
 * command-line tool, which must therefore be runnable.
 */
#include "quillo/storage/QpdfPageCounter.h"

#include "tests/quillo/storage/LibraryFixture.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::storage {
namespace {

namespace fs = std::filesystem;

class QpdfPageCounterTest : public quillo::test::HomeTest {
protected:
    fs::path pdf(const std::string& name, const std::string& bytes)
    {
        const fs::path path = home() / name;
        test::writeFile(path, bytes);
        return path;
    }

    // The same PDF encrypted by qpdf itself, with the given user password.
    fs::path encrypted(const std::string& name, const std::string& userPassword)
    {
        const fs::path plain = pdf("plain-" + name, test::minimalPdf(3));
        const fs::path out = home() / name;
        const auto result = quillo::test::runTool(
            {"qpdf", "--encrypt", userPassword, "owner secret", "256", "--", plain.string(), out.string()});
        // A failed run doesn't stop the test; the path is returned anyway.
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return out;
    }

    QpdfPageCounter counter;
};

TEST_F(QpdfPageCounterTest, CountsPagesOfReadableFiles)
{
    // The table's offset points nowhere: the reader rebuilds the table.
    std::string brokenXref = test::minimalPdf(4);
    // "startxref\n" is 10 characters long, so this lands on the first digit of the offset.
    // Everything up to the line end becomes 99999, far past the end of this small file.
    const auto offset = brokenXref.find("startxref\n") + 10;
    brokenXref.replace(offset, brokenXref.find('\n', offset) - offset, "99999");
    // The files are written while this table is initialised, before the loop starts. An empty user
    // password lets the file open without asking, hence 3 pages, while a real one gives no count.
    const struct {
        const char* name;
        fs::path file;
        std::optional<std::int64_t> want;
    } cases[] = {
        {"one page", pdf("one.pdf", test::minimalPdf(1)), 1},
        {"twelve pages", pdf("twelve.pdf", test::minimalPdf(12)), 12},
        {"a lost cross-reference table", pdf("repaired.pdf", brokenXref), 4},
        {"an owner password only", encrypted("owner-only.pdf", ""), 3},
        {"a user password", encrypted("locked.pdf", "user secret"), std::nullopt},
        {"not a PDF", pdf("text.pdf", "hello"), std::nullopt},
        {"an empty file", pdf("empty.pdf", ""), std::nullopt},
        {"a missing file", home() / "missing.pdf", std::nullopt},
        {"a folder", home(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(counter.pageCount(c.file), c.want);
    }
}

}  // namespace
}  // namespace quillo::storage
