/*
 * Checks the ZIP writer from the single byte up to outside readers. Fixed offsets pin down the
 * layout of small archives, and known values pin down the CRC. Limits are tested on bare sizes, so
 * no gigabytes are needed, and then through the archive calls, which have to throw. Streamed
 * entries are compared with the archive made from the same data held in memory, so the two ways of
 * writing must agree byte for byte.
 */
#include "platform/foundation/Zip.h"

#include "tests/QuilloConvert/docx/PackageChecks.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <string>

namespace quillo::convert {
namespace {

namespace Zip = foundation::zip;
using foundation::ZipError;
using foundation::ZipFailure;

// Reads little-endian, as ZIP stores its numbers; at() throws if an archive is too short. The top
// byte is widened before the shift, because as a promoted int a value of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ZipTest, EmptyArchiveIsTheEndRecordAlone)
{
    // The end record is 22 bytes long without a comment; past its signature, all counts, sizes and
    // offsets are zero.
    const auto archive = Zip::archive(std::span<const Zip::Entry>{});
    std::vector<std::uint8_t> want(22, 0);
    want[0] = 'P', want[1] = 'K', want[2] = 5, want[3] = 6;
    EXPECT_EQ(archive, want);
}

TEST(ZipTest, OneEntryLayout)
{
    const std::vector<Zip::Entry> entries{{"a.txt", std::string_view("abc")}};
    const auto a = Zip::archive(entries);
    // 30 + 5 + 3 bytes of local header, name and data make 38; the directory record adds 46 + 5,
    // and the end record 22.
    ASSERT_EQ(a.size(), 111u);
    // Local header, name, data.
    EXPECT_EQ(le32(a, 0), 0x04034B50u);
    // Version 2.0 is needed to extract, no flags are set, and method 0 means stored, which is why
    // the two sizes further down are equal.
    EXPECT_EQ(le16(a, 4), 20);
    EXPECT_EQ(le16(a, 6), 0);
    EXPECT_EQ(le16(a, 8), 0);
    EXPECT_EQ(le16(a, 10), 0);
    // The time is zero and the date is fixed: 33 is 1 << 5 | 1, month 1 and day 1 with a year
    // field of zero. The same input therefore gives the same bytes on each run.
    EXPECT_EQ(le16(a, 12), 33);
    EXPECT_EQ(le32(a, 14), 0x352441C2u);  // CRC-32 of "abc"
    EXPECT_EQ(le32(a, 18), 3u);
    EXPECT_EQ(le32(a, 22), 3u);
    EXPECT_EQ(le16(a, 26), 5);
    EXPECT_EQ(le16(a, 28), 0);
    EXPECT_EQ(std::string(a.begin() + 30, a.begin() + 38), "a.txtabc");
    // Central directory at 38, 51 bytes.
    EXPECT_EQ(le32(a, 38), 0x02014B50u);
    EXPECT_EQ(le16(a, 38 + 4), 20);
    EXPECT_EQ(le16(a, 38 + 6), 20);
    EXPECT_EQ(le16(a, 38 + 14), 33);
    EXPECT_EQ(le32(a, 38 + 16), 0x352441C2u);
    EXPECT_EQ(le32(a, 38 + 20), 3u);
    EXPECT_EQ(le32(a, 38 + 24), 3u);
    EXPECT_EQ(le16(a, 38 + 28), 5);
    EXPECT_EQ(le32(a, 38 + 38), 0u);  // external attributes
    EXPECT_EQ(le32(a, 38 + 42), 0u);  // local header offset
    EXPECT_EQ(std::string(a.begin() + 38 + 46, a.begin() + 89), "a.txt");
    // End record.
    EXPECT_EQ(le32(a, 89), 0x06054B50u);
    // Entries on this disk and in total, then the directory's size and its offset, which equals
    // the length of everything before it.
    EXPECT_EQ(le16(a, 89 + 8), 1);
    EXPECT_EQ(le16(a, 89 + 10), 1);
    EXPECT_EQ(le32(a, 89 + 12), 51u);
    EXPECT_EQ(le32(a, 89 + 16), 38u);
    EXPECT_EQ(le16(a, 89 + 20), 0);
}

TEST(ZipTest, Crc32)
{
    struct Case {
        const char* name;
        std::string data;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"no bytes", "", 0},
        {"abc", "abc", 0x352441C2},
        {"the check string", "123456789", 0xCBF43926},
        {"a zero byte", std::string(1, '\0'), 0xD202EF8D},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Zip::crc32(bytes(c.data)), c.want);
    }
    // A stream checked a part at a time gives the CRC of the whole.
    const auto whole = bytes("123456789");
    const std::span<const std::uint8_t> all(whole);
    // The CRC of the first four bytes is passed in as the start value for the other five.
    EXPECT_EQ(Zip::crc32(all.subspan(4), Zip::crc32(all.first(4))), 0xCBF43926u);
}

TEST(ZipTest, LimitsOfTheFormat)
{
    struct Case {
        const char* name;
        // Pairs of name length and data length; no names or data have to exist.
        std::vector<Zip::EntrySize> entries;
        std::optional<ZipError> want;
    };
    // In the case that just fits, 35 is the local header with its 5-byte name and 51 the directory
    // record, so the directory ends exactly at 0xFFFFFFFF. The two entries of 3 GiB are each
    // allowed, but their sum puts the directory at over 6 GiB. In the last case the first entry's
    // size still fits its field, while the header after it would start 35 bytes further on.
    const Case cases[] = {
        {"65,535 entries fit", std::vector<Zip::EntrySize>(65535, {1, 0}), std::nullopt},
        {"65,536 entries do not", std::vector<Zip::EntrySize>(65536, {1, 0}), ZipError::tooManyEntries},
        {"a 65,535-byte name fits", {{65535, 0}}, std::nullopt},
        {"a 65,536-byte name does not", {{65536, 0}}, ZipError::nameTooLong},
        {"an entry of 4 GiB", {{5, 1ull << 32}}, ZipError::tooLarge},
        {"an entry just under 4 GiB, alone", {{5, 0xFFFFFFFF - 35 - 51}}, std::nullopt},
        {"two entries whose directory starts past 4 GiB", {{5, 3ull << 30}, {5, 3ull << 30}}, ZipError::tooLarge},
        {"a local header past 4 GiB", {{5, 0xFFFFFFFF}, {5, 0}, {5, 0}}, ZipError::tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Zip::exceededLimit(c.entries), c.want);
    }
}

TEST(ZipTest, TooManyEntriesMakeNoArchive)
{
    const std::vector<Zip::Entry> entries(65536, Zip::Entry{"x", std::vector<std::uint8_t>{}});
    try {
        Zip::archive(entries);
        // FAIL returns from the test instead of throwing, so the handler below sees only what the
        // archive call threw.
        FAIL() << "an archive of 65,536 entries was made";
    } catch (const ZipFailure& failure) {
        EXPECT_EQ(failure.code(), ZipError::tooManyEntries);
    }
}

// A streamed entry gives the archive's bytes however its parts are cut; one
// whose parts fall short of its size fails, and entries past the format's
// limits fail before a byte goes out.
TEST(ZipTest, StreamedEntriesGiveTheBytesOfHeldOnes)
{
    const std::vector<std::uint8_t> text = bytes("<w:document>one page, then another</w:document>");
    const std::vector<std::uint8_t> empty;
    const std::vector<Zip::EntryView> held{{"word/document.xml", text}, {"empty", empty}};
    // The writer keeps a reference to the data, so the vector must outlive the entries. The last
    // part may be shorter: 47 bytes in sevens are six parts and one of five. Empty data never
    // calls the sink.
    auto inParts = [](const std::vector<std::uint8_t>& data, std::size_t part) {
        return [&data, part](const Zip::Sink& out) {
            for (std::size_t at = 0; at < data.size(); at += part)
                out(std::span(data).subspan(at, std::min(part, data.size() - at)));
        };
    };
    for (const std::size_t part : {std::size_t{1}, std::size_t{7}, text.size()}) {
        SCOPED_TRACE(part);
        // Size and CRC are given up front because the local header, which holds both, is written
        // before the data.
        const std::vector<Zip::StreamedEntry> streamed{
            {"word/document.xml", text.size(), Zip::crc32(text), inParts(text, part)},
            {"empty", 0, 0, inParts(empty, part)}};
        std::vector<std::uint8_t> out;
        Zip::archive(streamed, [&](std::span<const std::uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); });
        EXPECT_EQ(out, Zip::archive(held));
    }

    // Claims 48 bytes where the parts deliver 47.
    const std::vector<Zip::StreamedEntry> short_{{"short", text.size() + 1, 0, inParts(text, 4)}};
    try {
        Zip::archive(short_, [](std::span<const std::uint8_t>) {});
        FAIL() << "an entry shorter than its size was archived";
    } catch (const ZipFailure& failure) {
        EXPECT_EQ(failure.code(), ZipError::writeFailed);
    }

    bool wrote = false;
    const std::vector<Zip::StreamedEntry> huge{{"huge", 1ull << 32, 0, [](const Zip::Sink&) {}}};
    try {
        Zip::archive(huge, [&](std::span<const std::uint8_t>) { wrote = true; });
        FAIL() << "an entry of 4 GiB was archived";
    } catch (const ZipFailure& failure) {
        EXPECT_EQ(failure.code(), ZipError::tooLarge);
    }
    // Even a local header would have set the flag, so the limits must be checked before any
    // output.
    EXPECT_FALSE(wrote);
}

class ZipToolsTest : public test::HomeTest { };

// The names and bytes as given, folders only inside names, empty data, and
// bytes of every value: readers agree on all of it.
TEST_F(ZipToolsTest, OutsideReadersAgree)
{
    std::vector<std::uint8_t> binary(1000);
    // 7 shares no factor with 256, so the first 256 bytes already take every value once.
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<std::uint8_t>(i * 7);
    const std::vector<Zip::Entry> entries{
        {"first.txt", std::string_view("one\n")},
        {"folder/inner/empty.bin", std::vector<std::uint8_t>{}},
        {"folder/binary.bin", binary},
        {"z.xml", std::string_view("<a>é</a>")},
    };
    const auto file = home() / "mixed.zip";
    test::docx::writeBytes(file, Zip::archive(entries));
    const auto names = test::docx::checkArchive(file, test::docx::Reading::archive);
    // The names come back in the order given, not sorted, and no entries appear for the folders
    // themselves.
    EXPECT_EQ(names, (std::vector<std::string>{"first.txt", "folder/inner/empty.bin", "folder/binary.bin", "z.xml"}));
    const auto read = test::docx::entryText(file, "folder/binary.bin");
    EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.end()), binary);
}

}  // namespace
}  // namespace quillo::convert
