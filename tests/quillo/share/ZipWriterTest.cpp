/*
 * Archives small files with ZipWriter and checks the result byte by byte against the ZIP layout.
 * The little-endian readers feed centralDirectory, which starts at the end record and walks the
 * directory to list the members; the tests then follow the members' offsets back to the local
 * headers. The unzip and Python tools read the same archive as a second opinion. The failure tests
 * check the error code and that nothing is left at the destination.
 */
#include "quillo/share/ZipWriter.h"

#include "platform/foundation/Files.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <fstream>

namespace quillo::share {
namespace {

namespace files = foundation::files;
using foundation::ZipError;
using foundation::ZipFailure;

// Goes from the highest byte down, so the bytes 50 4B 05 06 give 0x06054B50. The cast to unsigned
// char keeps bytes from 0x80 up from being sign-extended into the higher bits.
std::uint32_t le32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}
std::uint16_t le16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// The members of an archive as its central directory lists them.
struct Member {
    std::string name;
    std::uint16_t flags;
    std::uint32_t crc;
    std::uint32_t size;
    std::uint32_t offset;
};

// Takes the last 22 bytes as the end record, so the archive must be at least that long and carry
// no archive comment.
std::vector<Member> centralDirectory(const std::string& zip)
{
    const std::size_t end = zip.size() - 22;
    EXPECT_EQ(le32(zip, end), 0x06054B50u);
    const std::uint16_t count = le16(zip, end + 10);
    std::size_t at = le32(zip, end + 16);
    std::vector<Member> members;
    for (std::uint16_t i = 0; i < count; ++i) {
        EXPECT_EQ(le32(zip, at), 0x02014B50u);
        EXPECT_EQ(le16(zip, at + 12), 0) << "time";
        // A DOS date holds the year since 1980 from bit 9, the month from bit 5 and the day below:
        // 0x0021 is 1 January 1980. A fixed stamp keeps the file's own date out of the archive.
        EXPECT_EQ(le16(zip, at + 14), 0x0021) << "date";
        const std::uint16_t length = le16(zip, at + 28);
        members.push_back({zip.substr(at + 46, length), le16(zip, at + 8), le32(zip, at + 16), le32(zip, at + 24),
                           le32(zip, at + 42)});
        // A directory header is 46 fixed bytes and then the name. Extra fields or member comments
        // are not stepped over; with them the next signature check would fail.
        at += 46 + length;
    }
    return members;
}

class ZipWriterTest : public test::HomeTest {
protected:
    std::filesystem::path write(const std::string& name, const std::string& bytes)
    {
        const auto path = home() / "in" / name;
        std::filesystem::create_directories(path.parent_path());
        files::writeFileAtomically(path, bytes);
        return path;
    }
    std::filesystem::path zip() const { return home() / "out.zip"; }
};

// With no members the counts, sizes, offset and comment length are all 0, which leaves the 4
// signature bytes and 18 zeros.
TEST_F(ZipWriterTest, EmptyListGivesTheEndRecordAlone)
{
    ZipWriter::archive({}, zip());
    const std::string bytes = files::readFile(zip());
    EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST_F(ZipWriterTest, NamesAreCleanedAndMadeUnique)
{
    const auto a = write("a", "alpha");
    const auto empty = write("e", "");
    const std::string longName(200, 'n');
    const std::vector<ZipWriter::Entry> entries = {
        {"a.pdf", a}, {"a.pdf", a}, {"A.PDF", a}, {"a.pdf", a}, {"../x/y.pdf", a}, {"...", a}, {"", empty},
        {"missing.pdf", home() / "nowhere"}, {longName, a}, {"notes", a}, {"notes", a}, {"Übersicht.pdf", a},
    };
    ZipWriter::archive(entries, zip());
    const std::string bytes = files::readFile(zip());
    const auto members = centralDirectory(bytes);
    std::vector<std::string> names;
    for (const auto& m : members)
        names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.pdf", "a 2.pdf", "A 3.PDF",
                                               "a 4.pdf", "-x-y.pdf", "file", "file 2", std::string(120, 'n'),
                                               "notes", "notes 2", "Übersicht.pdf"}));
    // Runs along the local headers: 30 fixed bytes, the name, then the data. "a.pdf" holding
    // "alpha" takes 30 + 5 + 5 = 40 bytes, so the second member must start at 40. The sum works
    // out only if the data is stored uncompressed with nothing in between.
    std::uint32_t localBytes = 0;
    for (const auto& m : members) {
        EXPECT_EQ(m.offset, localBytes);
        EXPECT_EQ(le32(bytes, m.offset), 0x04034B50u);
        EXPECT_EQ(le16(bytes, m.offset + 6), m.flags) << "local and central flags agree";
        // Bit 0x0800 declares the name to be UTF-8; plain ASCII names go without it.
        EXPECT_EQ(m.flags, m.name == "Übersicht.pdf" ? 0x0800 : 0) << m.name;
        localBytes += 30 + static_cast<std::uint32_t>(m.name.size()) + m.size;
    }
    EXPECT_EQ(le32(bytes, bytes.size() - 6), localBytes) << "directory offset";
    // Member 6 is "file 2", made from the empty source; the CRC of no bytes is 0.
    EXPECT_EQ(members[6].crc, 0u);
    EXPECT_EQ(members[6].size, 0u);
    EXPECT_EQ(members[0].crc, crc32(0, reinterpret_cast<const Bytef*>("alpha"), 5));

    if (test::haveTool("unzip")) {
        const auto result = test::runTool({"unzip", "-t", zip().string()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
    const auto python = test::runTool(
        {"python3", "-c",
         "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
         "assert z.read('a 4.pdf') == b'alpha'\nassert 'Übersicht.pdf' in z.namelist()\nprint(len(z.namelist()))",
         zip().string()});
    EXPECT_EQ(python.exitCode, 0) << python.output;
    EXPECT_EQ(python.output, "11\n");
}

TEST_F(ZipWriterTest, LimitsOfTheFormatFailAndLeaveNoFile)
{
    struct Case {
        const char* name;
        // A function, so that the list of 65536 entries is built when its case runs.
        std::function<std::vector<ZipWriter::Entry>()> entries;
        ZipError error;
    };
    const auto small = write("s", "x");
    const auto huge = home() / "in" / "huge";
    {
        std::ofstream(huge).close();
        std::filesystem::resize_file(huge, (std::uint64_t(1) << 32));  // sparse: no disk used
    }
    // The size field has 32 bits and the member count 16, so 2^32 bytes and 65536 members are each
    // one more than fits.
    const Case cases[] = {
        {"member_of_4_GiB", [&] { return std::vector<ZipWriter::Entry>{{"a", small}, {"huge", huge}}; },
         ZipError::tooLarge},
        {"65536_members",
         [&] { return std::vector<ZipWriter::Entry>(65536, ZipWriter::Entry{"m", small}); },
         ZipError::tooManyEntries},
    };
    for (const Case& c : cases) {
        // An earlier archive is in place, so its absence afterwards shows that a failure does not
        // leave the old file behind either.
        files::writeFileAtomically(zip(), "old");
        try {
            ZipWriter::archive(c.entries(), zip());
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const ZipFailure& failure) {
            EXPECT_EQ(failure.code(), c.error) << c.name;
        }
        EXPECT_FALSE(files::exists(zip())) << c.name;
    }
}

TEST_F(ZipWriterTest, FailedWriteFailsAndLeavesNoFile)
{
    const auto member = write("big", std::string(256 * 1024, 'b'));
    // Writes past 64 KiB fail with EFBIG for the length of this test.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process. Ignored, it lets the write return an error that the
    // writer can report, so this must come before the limit is lowered.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    // Lowering just the soft limit allows it to be raised again. The 256 KiB input is written
    // before this, as it would not fit under the limit.
    tight.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    std::optional<ZipError> error;
    try {
        ZipWriter::archive({{"big", member}}, zip());
    } catch (const ZipFailure& failure) {
        error = failure.code();
    }
    // The limit applies to the whole process, so it is lifted before the checks run.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(error, ZipError::writeFailed);
    EXPECT_FALSE(files::exists(zip()));
}

TEST_F(ZipWriterTest, UnwritableDestinationFails)
{
    // The writer does not create missing parent folders. An empty list leaves the destination as
    // the one thing that can fail.
    EXPECT_THROW(ZipWriter::archive({}, home() / "no" / "such" / "folder.zip"), ZipFailure);
}

}  // namespace
}  // namespace quillo::share
