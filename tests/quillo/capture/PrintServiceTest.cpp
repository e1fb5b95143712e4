/*
 * Prints small PDFs through a CUPS test queue and checks what arrives at the other end. The main
 * test follows one job from submission through the written output to the spooled copies, while the
 * others cover an empty list and a server address with no scheduler behind it. The queue is shared
 * through the fixture, so tests compare its state before and after rather than assume it is empty.
 */
#include "quillo/capture/PrintService.h"

#include "platform/graphics/Canvas.h"
#include "tests/platform/print/CupsPdfQueue.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace quillo::capture {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::CupsPdfQueue;

// Writes a one-page A4 file (595 × 842 points) and returns its path, so a call can stand directly
// in an argument list.
fs::path makePDF(const fs::path& file, const std::string& text)
{
    graphics::PDFContext context(file, {595, 842});
    graphics::Canvas& canvas = context.beginPage({595, 842});
    canvas.drawText(text, {}, {72, 72, 450, 60});
    EXPECT_TRUE(context.finish());
    return file;
}

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using PrintServiceTest = test::CupsPdfQueueTest;

TEST_F(PrintServiceTest, TwoFilesGoToTheDefaultQueueAsOneJobUnderItsName)
{
    const print::PrintServer server(s_queue->address());
    EXPECT_TRUE(PrintService::isAvailable(server));
    const fs::path first = makePDF(home() / "first.pdf", "First");
    const fs::path second = makePDF(home() / "second.pdf", "Second");

    ASSERT_TRUE(PrintService::print({first, second}, "Quillo", server));

    const auto job = s_queue->waitForAnyJob();
    ASSERT_TRUE(job) << "no job reached the scheduler";
    const auto output = s_queue->waitForOutput(*job);
    ASSERT_TRUE(output) << "cups-pdf wrote nothing for job " << *job;
    // rfind() with start position 0 can match only at the beginning, so this checks that the
    // output's name starts with the job name.
    EXPECT_EQ(output->filename().string().rfind("Quillo", 0), 0u) << *output;
    const auto check = test::runTool({"qpdf", "--check", output->string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto spooled = s_queue->spooledDocuments(*job);
    // Two documents under one job id show that the files were not sent as separate jobs; the byte
    // comparisons below also fix their order.
    ASSERT_EQ(spooled.size(), 2u);
    EXPECT_EQ(readAll(spooled[0]), readAll(first));
    EXPECT_EQ(readAll(spooled[1]), readAll(second));
}

TEST_F(PrintServiceTest, AnEmptyListDoesNothing)
{
    const print::PrintServer server(s_queue->address());
    const auto before = s_queue->waitForAnyJob(0s);
    EXPECT_FALSE(PrintService::print({}, "Quillo", server));
    // Gives a job submitted by mistake time to show up; without the pause the comparison could
    // pass too early.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(s_queue->waitForAnyJob(0s), before);
}

TEST(PrintServiceWithoutPrintingTest, ReportsNothingDoneEvenForFiles)
{
    const test::TestHome home;
    // Nothing listens at this path, so creating the server object must work without a connection,
    // and printing must report false rather than throw.
    const print::PrintServer server((home.path() / "no-scheduler.sock").string());
    EXPECT_FALSE(PrintService::isAvailable(server));
    EXPECT_FALSE(PrintService::print({makePDF(home.path() / "doc.pdf", "Text")}, "Quillo", server));
}

}  // namespace
}  // namespace quillo::capture
