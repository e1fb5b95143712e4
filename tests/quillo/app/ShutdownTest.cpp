#include "quillo/app/AppShell.h"

#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/storage/DocumentIndex.h"
#include "quillo/storage/FileStore.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/TestHome.h"

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "platform/vision/DataScanner.h"
#include "platform/vision/TextRecognition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace quillo::app {
namespace {

namespace fx = quillo::test::pdf;

class ShutdownTest : public quillo::test::HomeTest { };

// A scan of 100 pages in the library: every page is a picture, so indexing
// it means recognising each page on the engine.
storage::StoredDocument libraryScan()
{
    const auto& files = storage::FileStore::shared();
    const auto photo = files.preparedWorkspace() / "page.jpg";
    fx::writeBytes(photo, fx::makeJPEG(600, 800));
    const auto made = concurrency::syncWait(
        pdf::PDFEngine::shared().makePDF(std::vector<std::filesystem::path>(100, photo), {}, "Scan"));
    std::filesystem::create_directories(files.documentsURL());
    std::filesystem::rename(made, files.documentsURL() / "Scan.pdf");
    storage::StoredDocument document;
    document.relativePath = "Scan.pdf";
    document.name = "Scan";
    document.pageCount = 100;
    document.byteCount = static_cast<std::int64_t>(std::filesystem::file_size(files.documentsURL() / "Scan.pdf"));
    return document;
}

// What the app does when its window closes: the window's tasks go with their
// owners, then the background work is let end before the process exits.
// Under AddressSanitizer a crash, or a frame or job left behind, fails the
// exit status.
TEST_F(ShutdownTest, ExitsCleanlyWhileARenderAndAnIndexPassRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            connectLibraryToEngine();
            const auto scan = libraryScan();
            auto& main = concurrency::MainExecutor::shared();
            std::atomic<bool> rendering = false;
            const auto render = [](storage::StoredDocument document,
                                   std::atomic<bool>& started) -> concurrency::Task<void> {
                co_await pdf::PDFEngine::shared().exportImages(document.url(), pdf::PageScope::allPages(), 150,
                                                               "Pages", std::nullopt,
                                                               [&started](double) { started = true; });
            };
            const auto index = [](storage::StoredDocument document) -> concurrency::Task<void> {
                co_await storage::DocumentIndex::shared().index(document, true);
            };
            {
                concurrency::TaskScope window;
                window.spawn(render(scan, rendering));
                window.spawn(index(scan));
                main.runUntil([&] { return rendering.load(); });
            }
            finishBackgroundWork();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A live scanner that stops leaves the read under way to end on its own. The
// read uses the recogniser's process-wide data, so the exit waits for it: the
// child exits 0 only when the read has ended before the statics would go.
TEST_F(ShutdownTest, LetsALiveScannersTextReadEndBeforeExiting)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            imaging::Image frame(960, 640);
            std::fill(frame.pixels.begin(), frame.pixels.end(), 0xFFF6F4EEu);
            std::atomic<bool> started = false;
            std::atomic<bool> ended = false;
            concurrency::SerialExecutor* const analyses = vision::DataScanner::queues().back();
            analyses->post([&] {
                started = true;
                vision::TextRecognitionRequest read;
                read.recognitionLanguages = {"en-US"};
                (void)read.perform(frame);
                ended = true;
            });
            while (!started)
                std::this_thread::yield();
            finishBackgroundWork();
            std::exit(ended ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillo::app
