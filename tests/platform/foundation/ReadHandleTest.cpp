/*
 * Checks that a ReadHandle delivers a file block by block and opens regular files only. Both tests
 * build their files in the fixture's home folder. A refusal arrives as a FileError thrown by the
 * constructor, carrying a code and the failed operation.
 */
#include "platform/foundation/Files.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include <sys/stat.h>

using namespace quillo::foundation::files;
using quillo::test::HomeTest;

namespace {

class ReadHandleTest : public HomeTest { };

TEST_F(ReadHandleTest, ReadsARegularFileInBlocksToItsEnd)
{
    const Path file = home() / "a.pdf";
    std::string content(10'000, 'x');
    // Five characters replace five, so the size stays 10,000 bytes. That is more than two buffers
    // of 4096, so one read cannot deliver it.
    content.replace(0, 5, "%PDF-");
    writeFileAtomically(file, content);
    ReadHandle handle(file);
    std::array<char, 4096> buffer{};
    std::string read;
    for (std::size_t n; (n = handle.read(buffer)) > 0;)
        read.append(buffer.data(), n);
    EXPECT_EQ(read, content);
    EXPECT_EQ(handle.read(buffer), 0u) << "stays at the end";
}

TEST_F(ReadHandleTest, RefusesEverythingButARegularFile)
{
    const Path target = home() / "target.pdf";
    writeFileAtomically(target, "%PDF-1.7");
    // The link is refused although it points to a regular file that is itself acceptable.
    std::filesystem::create_symlink(target, home() / "link.pdf");
    std::filesystem::create_directory(home() / "folder.pdf");
    ASSERT_EQ(::mkfifo((home() / "pipe.pdf").c_str(), 0600), 0);

    struct Case {
        const char* name;
        std::errc code;
    };
    for (const Case& c : {Case{"link.pdf", std::errc::too_many_symbolic_link_levels},
                          Case{"folder.pdf", std::errc::invalid_argument},
                          Case{"pipe.pdf", std::errc::invalid_argument},  // and no hang waiting for a writer
                          Case{"missing.pdf", std::errc::no_such_file_or_directory}}) {
        SCOPED_TRACE(c.name);
        try {
            ReadHandle handle(home() / c.name);
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << "opened";
        } catch (const FileError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.operation(), FileOperation::read);
        }
    }
}

}  // namespace
