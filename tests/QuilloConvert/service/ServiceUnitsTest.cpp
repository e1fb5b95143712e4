/*
 * Tests the service's parts without starting the service: its arguments, key file and key
 * comparison, job ids, cell numbers, the Word conversion and the job store. The refusal tests are
 * tables of cases, each naming a fragment that the UsageError's message must hold, so rewording a
 * message can fail them. Tests that need files work under home(), and the Word test also runs the
 * quillo-convert command and Python.
 */
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/service/Conversions.h"
#include "QuilloConvert/service/JobStore.h"
#include "QuilloConvert/service/ServiceOptions.h"
#include "QuilloConvert/service/ServiceRoutes.h"
#include "platform/foundation/Files.h"
#include "tests/QuilloConvert/extraction/fixtures/ProducedDocuments.h"
#include "tests/QuilloConvert/service/ServicePages.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillo::convert::service {
namespace {

namespace fs = std::filesystem;

TEST(ServiceArgumentsTest, TakesTheThreeRequiredFlagsAndBoundedLimits)
{
    const auto options = parseArguments({"--listen", "127.0.0.1:0", "--key-file", "/k", "--state-dir", "/s",
                                         "--max-upload-mb", "3", "--timeout-seconds", "7", "--workers", "5"});
    EXPECT_EQ(options.address, "127.0.0.1");
    // Port 0 is accepted, and not taken as a missing port.
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.keyFile, "/k");
    EXPECT_EQ(options.stateDir, "/s");
    // A megabyte here is 2^20 bytes, so 3 gives 3,145,728.
    EXPECT_EQ(options.limits.maxUploadBytes, 3u << 20);
    EXPECT_EQ(options.limits.timeout, std::chrono::seconds(7));
    EXPECT_EQ(options.limits.workers, 5);
    // An IPv6 address has colons of its own, so brackets set it apart from the port; they are not
    // part of the parsed address.
    EXPECT_EQ(parseArguments({"--listen", "[::1]:8080", "--key-file", "k", "--state-dir", "s"}).address, "::1");

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string says;
    };
    // Several cases lack required flags as well, yet expect the complaint about a bad flag or
    // value: "--workers 0" comes without a key file or state directory. Flags and their values
    // therefore have to be judged before the check for missing ones.
    const Case refused[] = {
        {"no listen", {"--key-file", "k", "--state-dir", "s"}, "--listen is required"},
        {"no key file", {"--listen", "127.0.0.1:1", "--state-dir", "s"}, "--key-file is required"},
        {"no state dir", {"--listen", "127.0.0.1:1", "--key-file", "k"}, "--state-dir is required"},
        {"no port", {"--listen", "127.0.0.1", "--key-file", "k", "--state-dir", "s"}, "ADDRESS:PORT"},
        {"port too high", {"--listen", "127.0.0.1:70000", "--key-file", "k", "--state-dir", "s"}, "65535"},
        {"a flag without value", {"--listen"}, "needs a value"},
        {"an unknown flag", {"--listen", "a:1", "--fast", "1"}, "unknown option --fast"},
        {"zero workers", {"--listen", "a:1", "--workers", "0"}, "--workers takes a whole number"},
        {"words for a number", {"--listen", "a:1", "--queue", "many"}, "\"many\""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            parseArguments(c.arguments);
            // Reached only when nothing was thrown. An exception of another type passes the catch
            // and ends the test, leaving the later cases unrun.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

class KeyFileTest : public test::HomeTest { };

TEST_F(KeyFileTest, ReadsTheOwnersKeyAndRefusesAnyOther)
{
    // The mode is set by chmod after writing, so the umask has no say in it. Returning the path
    // lets the cases below create their files inside the table itself.
    const auto write = [&](const std::string& name, const std::string& text, mode_t mode) {
        const auto path = home() / name;
        foundation::files::writeFileAtomically(path, text);
        ::chmod(path.c_str(), mode);
        return path;
    };
    // The key is the first line without the blanks around it; later lines are ignored.
    EXPECT_EQ(readKeyFile(write("good", "  s3cret-key \nsecond line\n", 0600)), "s3cret-key");
    EXPECT_EQ(readKeyFile(write("readonly", "k", 0400)), "k");

    // Closed to others, so its refusal can only be about not being a regular file.
    fs::create_directory(home() / "folder");
    ::chmod((home() / "folder").c_str(), 0700);
    struct Case {
        const char* name;
        fs::path file;
        std::string says;
    };
    // A blank first line is refused even though the second holds text: the reader does not search
    // on for a key. Mode 0602 shows that write permission alone, without read, is also too open.
    const Case refused[] = {
        {"missing", home() / "none", "cannot read the key file"},
        {"empty", write("empty", "", 0600), "holds no key"},
        {"blank first line", write("blank", "   \nkey\n", 0600), "holds no key"},
        {"readable by all", write("world", "k", 0644), "open to others"},
        {"readable by its group", write("group", "k", 0640), "open to others"},
        {"writable by others", write("others", "k", 0602), "open to others"},
        {"a folder", home() / "folder", "not a regular file"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            readKeyFile(c.file);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

TEST(ServiceKeyTest, MatchesOnlyTheSameKey)
{
    EXPECT_TRUE(keysMatch("abc", "abc"));
    EXPECT_FALSE(keysMatch("abd", "abc"));
    // Here the given key is the beginning of the right one, and in the next case the reverse; a
    // comparison over the shorter length would accept both.
    EXPECT_FALSE(keysMatch("ab", "abc"));
    EXPECT_FALSE(keysMatch("abcd", "abc"));
    EXPECT_FALSE(keysMatch("", "abc"));
    EXPECT_FALSE(keysMatch("ABC", "abc"));
}

TEST(ServiceJobIdTest, IdsAreRandomHex)
{
    const auto a = newJobId(), b = newJobId();
    EXPECT_TRUE(isJobId(a)) << a;
    EXPECT_NE(a, b);
    EXPECT_FALSE(isJobId("../etc"));
    // One digit short of a good id, so the length counts; the case after it has 32 characters,
    // none of them a hex digit.
    EXPECT_FALSE(isJobId(a.substr(1)));
    EXPECT_FALSE(isJobId(std::string(32, 'G')));
}

TEST(CellNumberTest, PlainNumbersOnly)
{
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    // Commas must part groups of exactly three digits with digits before the first: "12,34",
    // "1,2345" and ",123" fail. A leading zero before more digits, as in "0042", makes it text,
    // because a number would lose the zeros; "0" and "0.5" stay numbers.
    const Case cases[] = {
        {"12", 12},          {"-7.25", -7.25},   {"+3", 3},         {"1,250.50", 1250.5},
        {" 89 ", 89},        {"0", 0},           {"0.5", 0.5},      {".5", 0.5},
        {"1,234,567", 1234567},
        {"0042", std::nullopt}, {"1.2.3", std::nullopt}, {"12,34", std::nullopt}, {"1,2345", std::nullopt},
        {",123", std::nullopt}, {"12a", std::nullopt},   {"", std::nullopt},      {"-", std::nullopt},
        {"1.", std::nullopt},   {"1e5", std::nullopt},   {"Rope", std::nullopt},  {"12 %", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Exact equality works because the expected values, such as 1250.5 and -7.25, have exact
        // binary forms.
        EXPECT_EQ(cellNumber(c.text), c.number);
    }
}

class WordJobTest : public test::HomeTest { };

// The Word job joins a paragraph's lines into one paragraph, as the source
// has them, and quillo-convert without options writes exactly its bytes.
TEST_F(WordJobTest, TheCommandWithoutOptionsWritesTheJobsBytesWithParagraphsWhole)
{
    const auto document = test::convert::producedDocuments({"cairo-justified"}).at(0);
    const auto pdf = test::convert::produce(document, home()).pdf;
    const auto job = home() / "job.docx", command = home() / "command.docx";
    // Run inside the test process, with progress ignored; the command below does the same work in
    // a process of its own.
    convert({OutputFormat::docx, pdf, job, home() / "work"}, [](Phase, int, int) {});
    const auto run = test::runTool({QUILLO_CONVERT_EXECUTABLE, pdf.string(), command.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Compared inside EXPECT_TRUE so that a failure does not print two binary files. Equal bytes
    // also mean that nothing varying between runs, such as the current time, may enter the
    // document.
    EXPECT_TRUE(foundation::files::readFile(command) == foundation::files::readFile(job))
        << "the command's file differs from the job's";

    // python-docx lists the body's paragraphs, without those inside tables; blank ones are not
    // counted.
    const auto counted = test::runTool(
        {"/usr/bin/python3", "-c",
         "import sys, docx\nprint(sum(1 for p in docx.Document(sys.argv[1]).paragraphs if p.text.strip()))",
         job.string()});
    ASSERT_EQ(counted.exitCode, 0) << counted.output;
    const std::size_t source = document.truth.heading.size() + document.truth.body.size();
    // Leaves room for some extra breaks: 10 source paragraphs allow up to 15. One paragraph for
    // each printed line would go well past that when paragraphs run over several lines.
    EXPECT_LE(std::stod(counted.output), 1.5 * static_cast<double>(source)) << "paragraphs in the source: " << source;
}

}  // namespace
}  // namespace quillo::convert::service

namespace quillo::convert::service {
namespace {

class JobStoreTest : public test::HomeTest { };

TEST_F(JobStoreTest, OneStorePerStateDirectoryAndAnEarlierRunsJobsGo)
{
    const auto state = home() / "state";
    // Stands in for a job left by an earlier run. It also means the state directory exists before
    // the store opens it.
    fs::create_directories(state / "jobs" / "0123");
    foundation::files::writeFileAtomically(state / "jobs" / "0123" / "input.pdf", "%PDF-");
    Limits limits;
    limits.workers = 1;
    {
        JobStore first({state, limits, "/bin/false"});
        // Gone as soon as the constructor returns, before any job is asked for.
        EXPECT_FALSE(fs::exists(state / "jobs" / "0123"));
        struct stat info {};
        ASSERT_EQ(::stat(state.c_str(), &info), 0);
        // The mask drops the file type bits. The directory was made with default permissions, so
        // the store has to narrow an existing one too.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // The first store is still alive and holds the directory's lock, so a second must fail at
        // construction.
        EXPECT_THROW(JobStore({state, limits, "/bin/false"}), fs::filesystem_error);
        auto upload = first.beginUpload();
        ASSERT_TRUE(upload);
        EXPECT_EQ(first.heldJobs(), 1u);
        // Dropping the upload is what gives it up: the held count returns from 1 to 0 and its
        // folder goes.
        upload.reset();
        EXPECT_EQ(first.heldJobs(), 0u) << "an upload given up leaves nothing";
        EXPECT_TRUE(fs::is_empty(state / "jobs"));
    }
    // The inner block has ended and destroyed the first store; the same arguments that threw above
    // now succeed.
    EXPECT_NO_THROW(JobStore({state, limits, "/bin/false"})) << "the lock goes with the store";
}

}  // namespace
}  // namespace quillo::convert::service
