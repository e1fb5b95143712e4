/*
 * Tests the print server client against a real private scheduler: what it lists, what it submits
 * and how it reports refusals. The queue tests make small PDFs in the test's home folder, submit
 * them and then compare the client's answers with what the scheduler spooled and cups-pdf wrote.
 * Two tests need no queue and so also run without root: one talks to a socket that doesn't exist,
 * the other checks the helper that stops the daemon.
 */
#include "platform/print/PrintServer.h"

#include "platform/graphics/Canvas.h"
#include "tests/platform/print/CupsPdfQueue.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace quillo::print {
namespace {

namespace fs = std::filesystem;
using test::CupsPdfQueue;
using test::runTool;

// A file that can't be opened reads as an empty string. The daemon test below relies on this while
// its log may not exist yet.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PDF of `pages` A4 pages, each with a line of text.
fs::path makePDF(const fs::path& file, int pages, const std::string& text)
{
    // A4 in points, 72 to the inch: 210 by 297 mm is about 595 by 842.
    graphics::PDFContext context(file, {595, 842});
    for (int i = 0; i < pages; ++i) {
        graphics::Canvas& canvas = context.beginPage({595, 842});
        graphics::TextStyle style;
        style.font.size = 28;
        canvas.drawText(text + " " + std::to_string(i + 1), style, {72, 72, 450, 60});
    }
    EXPECT_TRUE(context.finish());
    return file;
}

// Reads the number after the "Pages:" label of pdfinfo, which is six characters long; atoi skips
// the blanks that follow. Without that label the result is -1, which no real count can be.
int pageCount(const fs::path& pdf)
{
    const auto info = runTool({"pdfinfo", pdf.string()});
    const auto at = info.output.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.output.c_str() + at + 6);
}

using PrintServerTest = test::CupsPdfQueueTest;

TEST_F(PrintServerTest, OffersTheQueueAsDefault)
{
    const PrintServer server(s_queue->address());
    EXPECT_TRUE(server.isAvailable());
    // The whole list is compared, so a queue of the machine's own showing up here would fail the
    // test.
    EXPECT_EQ(server.destinations(), std::vector<std::string>{CupsPdfQueue::kQueue});
    EXPECT_EQ(server.defaultDestination(), std::string(CupsPdfQueue::kQueue));
}

TEST_F(PrintServerTest, PrintsTwoFilesAsOneJobInOrder)
{
    const fs::path first = makePDF(home() / "first.pdf", 2, "First document");
    const fs::path second = makePDF(home() / "second.pdf", 1, "Second document");
    const PrintServer server(s_queue->address());

    const SubmitResult result = server.submit(CupsPdfQueue::kQueue, {first, second}, "Quarterly Report");
    // Fatal, because the checks below look up the scheduler's files by this job number.
    ASSERT_TRUE(result.ok()) << result.error;

    const auto output = s_queue->waitForOutput(result.jobId);
    ASSERT_TRUE(output) << "cups-pdf wrote nothing for job " << result.jobId;
    // cups-pdf names its file after the job, spaces made underscores.
    EXPECT_EQ(output->filename().string().rfind("Quarterly_Report", 0), 0u) << *output;
    const auto check = runTool({"qpdf", "--check", output->string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_GE(pageCount(*output), 1);

    // The scheduler holds both documents, in the order given, as they were sent.
    const auto spooled = s_queue->spooledDocuments(result.jobId);
    // Fatal as well: the next two lines index into the list.
    ASSERT_EQ(spooled.size(), 2u);
    EXPECT_EQ(readAll(spooled[0]), readAll(first));
    EXPECT_EQ(readAll(spooled[1]), readAll(second));
    // The record keeps the title with its blank, unlike the file name that cups-pdf makes from it.
    EXPECT_NE(s_queue->jobRecord(result.jobId).find("Quarterly Report"), std::string::npos);
}

TEST_F(PrintServerTest, RefusalsComeBackAsErrors)
{
    const PrintServer server(s_queue->address());
    const fs::path file = makePDF(home() / "doc.pdf", 1, "Text");
    struct Case {
        const char* name;
        std::string destination;
        std::vector<fs::path> files;
    };
    const Case cases[] = {
        {"no files", CupsPdfQueue::kQueue, {}},
        {"a queue that does not exist", "NoSuchQueue", {file}},
        {"a file that cannot be read", CupsPdfQueue::kQueue, {home() / "missing.pdf"}},
    };
    // A refusal has three signs: not ok, job number 0 and a message. The only file that is really
    // made belongs to the unknown queue, so there it is the queue name that must be refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SubmitResult result = server.submit(c.destination, c.files, "Quillo");
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.jobId, 0);
        EXPECT_FALSE(result.error.empty());
    }
}

TEST(PrintServerAbsentTest, AServerThatDoesNotAnswerOffersNothing)
{
    const test::TestHome home;
    const PrintServer server((home.path() / "no-such.sock").string());
    EXPECT_FALSE(server.isAvailable());
    EXPECT_TRUE(server.destinations().empty());
    EXPECT_EQ(server.defaultDestination(), std::nullopt);
    const SubmitResult result = server.submit("QuilloPDF", {home.path() / "x.pdf"}, "Quillo");
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error.empty());
}

// The private scheduler is stopped at the end of every program of these
// tests; one that ignores SIGTERM must not hang the program.
TEST(StopProcessTest, EndsADaemonThatIgnoresTerminate)
{
    const test::TestHome home;
    const fs::path log = home.path() / "daemon.log";
    // An ignored signal stays ignored across exec, so sleep ignores SIGTERM too, and exec keeps
    // the process id. "ready" is printed after the trap is set; signalling earlier could end the
    // shell the ordinary way and prove nothing.
    const int pid = test::startProcess({"sh", "-c", "trap '' TERM; echo ready; exec sleep 60"}, log);
    ASSERT_GT(pid, 0);
    // Waits at most 500 times 10 ms, about five seconds.
    for (int i = 0; i < 500 && readAll(log).find("ready") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    test::stopProcess(pid, std::chrono::milliseconds(300));
    // Signal 0 sends nothing and just asks whether the process exists. One that has ended but has
    // not been waited for still counts as existing, so ESRCH also shows that stopProcess() reaped
    // it.
    EXPECT_EQ(::kill(pid, 0), -1) << "the process is still there";
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace quillo::print
