/*
 * Builds small files and drives FileSource, through qpdf's InputSource interface, over them. The
 * main test plays short scripts of steps on it and on qpdf's FileInputSource over the same bytes,
 * and compares the text each step returns. A step starts wherever the one before left the source,
 * so the order within a script matters. The other tests check header detection, opening a missing
 * file and seeks to a negative position.
 */
#include "platform/pdf/FileSource.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <qpdf/FileInputSource.hh>

#include <fstream>
#include <functional>

namespace quillo::pdfdoc {
namespace {

// The block is 4096 bytes: line ends sit on both sides of its edges, and
// one \r\n pair straddles the second.
std::string sample()
{
    std::string bytes = "%PDF-1.7\n";
    // The pads are worked out from the current size, so the offsets hold even if the text before
    // them changes length, as long as it stays shorter than the target; otherwise the unsigned
    // subtraction wraps.
    bytes += std::string(4086 - bytes.size(), 'a') + "\r\n\n" + "b";  // \r at 4086, \n at 4087 and 4088
    bytes += std::string(8191 - bytes.size(), 'c') + "\r\n" + "d";    // \r at 8191, \n at 8192
    bytes += std::string(13000 - bytes.size(), 'e');                  // no line end before the end
    return bytes;
}

// What a step reports: an offset, a count and bytes, or a line.
using Step = std::function<std::string(InputSource&)>;

std::string reading(InputSource& source, std::size_t length)
{
    std::string out(length, '\0');
    // Cutting to the returned count makes a short read visible: 50 bytes asked for at 12990 of
    // 13000 come back as 10, then "@13000/12990".
    out.resize(source.read(out.data(), length));
    return out + "@" + std::to_string(source.tell()) + "/" + std::to_string(source.getLastOffset());
}

struct Case {
    const char* name;
    // Run in order on one source. The first case goes 4090, 4093, 4103, 8103, 8403, so its second
    // and fourth reads each cross a block edge.
    std::vector<Step> steps;
};

Step seekTo(qpdf_offset_t offset, int whence = SEEK_SET)
{
    // Captures by value, since the step is kept in kCases long after this call has returned.
    return [=](InputSource& s) {
        s.seek(offset, whence);
        return std::to_string(s.tell());
    };
}
Step readOf(std::size_t length)
{
    return [=](InputSource& s) { return reading(s, length); };
}
// Only the bytes: where stdio leaves a file read past its end is its own.
Step bytesOf(std::size_t length)
{
    return [=](InputSource& s) {
        std::string out(length, '\0');
        out.resize(s.read(out.data(), length));
        return out;
    };
}
Step nextEOL()
{
    return [](InputSource& s) {
        const auto at = s.findAndSkipNextEOL();
        return std::to_string(at) + "@" + std::to_string(s.tell());
    };
}
Step line(std::size_t longest)
{
    // The limit caps the text returned, not the distance moved: from 4089, a limit of 10 gives "b"
    // and nine c's, yet the source ends at 8193, after the line end.
    return [=](InputSource& s) { return s.readLine(longest) + "@" + std::to_string(s.tell()); };
}
Step unread()
{
    return [](InputSource& s) {
        char c = 0;
        s.read(&c, 1);
        // Gives back the byte just read, so the position returns to where the step began. From
        // 4095 the read stops exactly on the block edge before stepping back.
        s.unreadCh(c);
        return std::string(1, c) + "@" + std::to_string(s.tell());
    };
}

// Each sequence is run on our source and on qpdf's own over the same file:
// every step must report the same.
const std::vector<Case> kCases = {
    {"small reads across a block edge", {seekTo(4090), readOf(3), readOf(10), readOf(4000), readOf(300)}},
    {"a read of several blocks from inside one", {seekTo(100), readOf(20), readOf(9000), readOf(10)}},
    {"a read past the end stops there", {seekTo(12990), readOf(50), readOf(5)}},
    {"seeking from the end and back", {seekTo(-10, SEEK_END), readOf(4), seekTo(-4100, SEEK_CUR), readOf(8)}},
    {"seeking beyond the end reads nothing", {seekTo(20000), bytesOf(8)}},
    {"line ends run together across the edge", {seekTo(10), nextEOL(), readOf(2), nextEOL(), readOf(1)}},
    {"a \\r\\n pair split by the edge", {seekTo(8000), nextEOL(), readOf(1)}},
    {"no line end before the end of the file", {seekTo(9000), nextEOL(), readOf(1)}},
    {"lines read by qpdf's own helper", {seekTo(0), line(100), line(5000), line(10), seekTo(8180), line(100)}},
    {"a character given back", {seekTo(4095), unread(), readOf(2), seekTo(0), unread()}},
};

class FileSourceTest : public test::HomeTest { };

TEST_F(FileSourceTest, answersAsQpdfsOwnFileSource)
{
    const auto path = home() / "edges.pdf";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // either source opens the file. Binary mode keeps \r and \n as written.
    std::ofstream(path, std::ios::binary) << sample();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto ours = FileSource::open(path);
        ASSERT_TRUE(ours);
        FileInputSource theirs(path.c_str());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            // A mismatch doesn't stop the script, so one wrong position can also fail the steps
            // after it.
            EXPECT_EQ(c.steps[i](*ours), c.steps[i](theirs));
        }
    }
}

TEST_F(FileSourceTest, findsTheHeaderInTheFirstKilobyteOnly)
{
    const struct {
        const char* name;
        std::string bytes;
        bool wanted;
    } cases[] = {
        {"header first", "%PDF-1.4\n...", true},
        {"after 1,000 bytes of junk", std::string(1000, 'x') + "%PDF-1.4", true},
        {"cut by the kilobyte's end", std::string(1020, 'x') + "%PDF-1.4", false},
        {"no header", "hello", false},
        {"empty", "", false},
    };
    // With 1,000 bytes of junk the header ends at 1008, inside the 1024; with 1,020 only "%PDF"
    // fits before the limit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = home() / "head.pdf";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        const auto source = FileSource::open(path);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->startsLikePDF(), c.wanted);
        // The header check must leave the source at the start, whatever its answer.
        EXPECT_EQ(source->tell(), 0);
    }
    EXPECT_FALSE(FileSource::open(home() / "missing.pdf"));
}

TEST_F(FileSourceTest, seekingBeforeTheStartThrows)
{
    const auto path = home() / "short.pdf";
    std::ofstream(path, std::ios::binary) << "%PDF-1.4\n";
    const auto source = FileSource::open(path);
    ASSERT_TRUE(source);
    EXPECT_THROW(source->seek(-1, SEEK_SET), std::runtime_error);
    // The file holds 9 bytes, so this asks for offset -11.
    EXPECT_THROW(source->seek(-20, SEEK_END), std::runtime_error);
}

}  // namespace
}  // namespace quillo::pdfdoc
