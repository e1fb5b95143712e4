/*
 * Reads written archives back with command line tools and Python, so that the writer is not judged
 * by its own code. Each step runs a tool and expects exit code 0, with the tool's output as the
 * failure message. These expectations do not stop the test, so one run can report several faults.
 * The entry names that Python lists also give the count against which the zipinfo lines are
 * checked.
 */
#include "tests/QuilloConvert/docx/PackageChecks.h"

#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quillo::test::docx {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Drops empty lines, so the size of the result can serve as the number of entries.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

}  // namespace

// Matches may overlap, since the search resumes one character after each hit: "aa" occurs twice in
// "aaa".
std::size_t occurrences(const std::string& text, const std::string& needle)
{
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    // The stream is a temporary that closes at the end of this statement, so tools can read the
    // file once the function returns.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> checkArchive(const fs::path& file, Reading reading)
{
    const auto tested = runTool({"unzip", "-t", file.string()});
    EXPECT_EQ(tested.exitCode, 0) << tested.output;

    // zipfile raises on a CRC that does not match the bytes it read.
    const auto python = runTool({kPython, "-c",
                                 "import sys, zipfile, zlib\n"
                                 "for info in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                 "    data = zipfile.ZipFile(sys.argv[1]).read(info)\n"
                                 "    assert info.compress_type == zipfile.ZIP_STORED, info.filename\n"
                                 "    assert info.CRC == zlib.crc32(data), info.filename\n"
                                 "    print(info.filename)\n",
                                 file.string()});
    EXPECT_EQ(python.exitCode, 0) << python.output;
    // Python prints a name after the entry has passed its assertions, in the archive's own order.
    const auto names = splitLines(python.output);

    const auto info = runTool({"zipinfo", "-v", file.string()});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    // zipinfo prints such a line for each entry, so three entries need three matches. The spaces
    // are part of the text matched.
    EXPECT_EQ(occurrences(info.output, "compression method:                             none (stored)"), names.size())
        << info.output;
    EXPECT_EQ(occurrences(info.output, "minimum software version required to extract:   2.0"), names.size()) << info.output;
    EXPECT_EQ(occurrences(info.output, "version of encoding software:                   2.0"), names.size()) << info.output;

    if (reading == Reading::archive)
        return names;
    const fs::path parts = file.parent_path() / (file.stem().string() + "-parts");
    // Clears what an interrupted run may have left, so that no old part is checked in place of a
    // new one. For "out.docx" the folder is "out-parts" beside it.
    fs::remove_all(parts);
    const auto unpacked = runTool({"unzip", "-q", "-o", file.string(), "-d", parts.string()});
    EXPECT_EQ(unpacked.exitCode, 0) << unpacked.output;
    for (const auto& name : names) {
        const auto ext = fs::path(name).extension();
        if (ext == ".xml" || ext == ".rels") {
            // Without a schema or validation option this tests only that the part is well formed.
            const auto lint = runTool({"xmllint", "--noout", (parts / name).string()});
            EXPECT_EQ(lint.exitCode, 0) << name << ": " << lint.output;
        }
    }
    fs::remove_all(parts);

    if (reading == Reading::document) {
        const auto opened = runTool({kPython, "-c", "import sys, docx\ndocx.Document(sys.argv[1])\n", file.string()});
        EXPECT_EQ(opened.exitCode, 0) << opened.output;
    }
    return names;
}

std::string entryText(const fs::path& file, const std::string& name)
{
    // Writes to the raw buffer so that the bytes are not re-encoded as text. A name that is not in
    // the archive makes zipfile raise, which fails the exit code check.
    const auto read = runTool({kPython, "-c",
                               "import sys, zipfile\n"
                               "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))\n",
                               file.string(), name});
    EXPECT_EQ(read.exitCode, 0) << read.output;
    return read.output;
}

}  // namespace quillo::test::docx
