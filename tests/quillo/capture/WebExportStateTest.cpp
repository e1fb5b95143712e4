// The exporter's waits and state with pages of our own: no web engine, the
// main executor run by hand and time moved by a virtual clock.
#include "quillo/capture/WebPageExporter.h"

#include "platform/concurrency/Spawn.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace quillo::capture {
namespace {

namespace cc = concurrency;
using namespace std::chrono_literals;

// What the test knows of one page: the exporter owns the page itself and may
// have dropped it by the time the test speaks.
struct PageScript {
    web::WebPage* page = nullptr;  // while it exists
    web::NavigationDelegate* delegate = nullptr;
    std::string loaded;

    // What the engine would send; nothing once the page is gone or let go.
    void finish() const
    {
        if (page && delegate)
            delegate->didFinish(*page);
    }
    void fail(const std::string& message) const
    {
        if (page && delegate)
            delegate->didFailProvisionalNavigation(*page, message);
    }
};

// A page that loads only when the test says so and renders a fixed PDF.
class ScriptedPage final : public web::WebPage {
public:
    explicit ScriptedPage(std::shared_ptr<PageScript> script) : m_script(std::move(script)) { m_script->page = this; }
    ~ScriptedPage() override { m_script->page = nullptr; }
    void setNavigationDelegate(web::NavigationDelegate* delegate) override { m_script->delegate = delegate; }
    void load(const std::string& address) override { m_script->loaded = address; }
    void createPDF(std::function<void(web::PDFResult)> done) override
    {
        web::PDFResult result;
        result.data = std::vector<std::uint8_t>{'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'};
        done(std::move(result));
    }

private:
    std::shared_ptr<PageScript> m_script;
};

// One export run in the background, its outcome kept for the test.
struct ExportRun {
    bool done = false;
    std::filesystem::path file;
    std::exception_ptr error;
};

class WebExportStateTest : public test::HomeTest {
protected:
    WebExportStateTest()
        : exporter(storage::FileStore::fromEnvironment(), clock, [this] {
              pages.push_back(std::make_shared<PageScript>());
              return std::make_unique<ScriptedPage>(pages.back());
          })
    {
    }

    std::shared_ptr<ExportRun> start(std::string address, double settle, double timeout,
                               std::optional<std::string> name = std::nullopt)
    {
        auto run = std::make_shared<ExportRun>();
        cc::detach(cc::taskFrom([this, run, address, settle, timeout, name]() -> cc::Task<void> {
                       try {
                           run->file = co_await exporter.pdf(address, name, settle, timeout);
                       } catch (...) {
                           run->error = std::current_exception();
                       }
                       run->done = true;
                   }),
                   &cc::MainExecutor::shared());
        main.runUntilIdle();
        return run;
    }

    static WebExportErrorCode codeOf(const ExportRun& run)
    {
        try {
            std::rethrow_exception(run.error);
        } catch (const WebExportError& error) {
            return error.code;
        }
    }

    void advance(cc::Clock::Duration by)
    {
        clock.advance(by);
        main.runUntilIdle();
    }

    cc::MainExecutor& main = cc::MainExecutor::shared();
    cc::VirtualClock clock;
    std::vector<std::shared_ptr<PageScript>> pages;  // one per page made, in order
    WebPageExporter exporter;
};

TEST_F(WebExportStateTest, LoadsSettlesAndNamesTheFileAfterTheHost)
{
    const auto run = start("http://Example.org/a/page.html", 1, 10);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->loaded, "http://Example.org/a/page.html");
    pages[0]->finish();
    main.runUntilIdle();
    EXPECT_FALSE(run->done) << "settling";
    advance(1s);
    ASSERT_TRUE(run->done);
    ASSERT_FALSE(run->error);
    EXPECT_EQ(run->file.filename(), "example.org.pdf");
    EXPECT_EQ(run->file.parent_path(), storage::FileStore::fromEnvironment().workspaceURL());
    EXPECT_FALSE(exporter.isLoading());
}

TEST_F(WebExportStateTest, ASecondExportWhileOneLoadsIsBusyAndTheFirstGoesOn)
{
    const auto first = start("http://a.test/", 0, 10);
    const auto second = start("http://b.test/", 0, 10);
    ASSERT_TRUE(second->done);
    EXPECT_EQ(codeOf(*second), WebExportErrorCode::busy);
    EXPECT_STREQ(WebExportError(WebExportErrorCode::busy).what(), "Another page is still being saved.");
    EXPECT_EQ(pages.size(), 1u) << "a busy export makes no page";
    pages[0]->finish();
    advance(0s);
    ASSERT_TRUE(first->done);
    EXPECT_FALSE(first->error);
}

TEST_F(WebExportStateTest, TimesOutAndALateFinishChangesNothing)
{
    const auto run = start("http://slow.test/", 0, 10);
    const auto page = pages[0];
    advance(9s);
    EXPECT_FALSE(run->done);
    advance(1s);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(codeOf(*run), WebExportErrorCode::timedOut);
    EXPECT_FALSE(exporter.isLoading());
    page->finish();  // the exporter has let go of it: nothing to reach
    main.runUntilIdle();

    // Idle again: the next export is not busy.
    const auto next = start("http://next.test/", 0, 10);
    pages.back()->finish();
    advance(0s);
    ASSERT_TRUE(next->done);
    EXPECT_FALSE(next->error);
}

TEST_F(WebExportStateTest, AFailedLoadCarriesTheEnginesMessage)
{
    const auto run = start("http://down.test/", 0, 10);
    pages[0]->fail("net::ERR_NAME_NOT_RESOLVED");
    main.runUntilIdle();
    ASSERT_TRUE(run->done);
    try {
        std::rethrow_exception(run->error);
    } catch (const WebExportError& error) {
        EXPECT_EQ(error.code, WebExportErrorCode::loadFailed);
        EXPECT_STREQ(error.what(), "That page could not be loaded. net::ERR_NAME_NOT_RESOLVED");
    }
    EXPECT_EQ(clock.pendingCount(), 0u) << "the time-out is cancelled";
}

// An export that ends while a later one loads leaves the later one's wait
// alone, and a stray event of its page does not end it either.
TEST_F(WebExportStateTest, ConcurrentExportsNeverClearEachOthersState)
{
    const auto first = start("http://first.test/", 5, 60);
    pages[0]->finish();
    main.runUntilIdle();  // first settles for 5 s
    const auto second = start("http://second.test/", 0, 60);
    ASSERT_FALSE(second->done) << "not busy: the first is no longer loading";
    EXPECT_TRUE(exporter.isLoading());

    pages[0]->finish();  // a late event of the first page
    main.runUntilIdle();
    EXPECT_FALSE(second->done);

    advance(5s);  // the first renders and ends
    ASSERT_TRUE(first->done);
    EXPECT_FALSE(first->error);
    EXPECT_TRUE(exporter.isLoading()) << "the second export's wait survived";

    pages[1]->finish();
    advance(0s);
    ASSERT_TRUE(second->done);
    EXPECT_FALSE(second->error);
    EXPECT_EQ(second->file.filename(), "second.test.pdf");
}

TEST_F(WebExportStateTest, CancellingWhileLoadingEndsWithTheCancellation)
{
    auto run = std::make_shared<ExportRun>();
    const cc::TaskHandle handle =
        cc::detach(cc::taskFrom([this, run]() -> cc::Task<void> {
                       try {
                           run->file = co_await exporter.pdf("http://x.test/", std::string("Named"), 0, 60);
                       } catch (...) {
                           run->error = std::current_exception();
                       }
                       run->done = true;
                   }),
                   &main);
    main.runUntilIdle();
    handle.cancel();
    main.runUntilIdle();
    ASSERT_TRUE(run->done);
    EXPECT_THROW(std::rethrow_exception(run->error), cc::CancellationError);
    EXPECT_FALSE(exporter.isLoading());
}

TEST_F(WebExportStateTest, TheGivenNameWinsAndAnAddressWithoutHostIsAWebPage)
{
    struct Case {
        const char* name;
        std::string address;
        std::optional<std::string> outputName;
        const char* file;
    };
    const Case cases[] = {
        {"given name", "http://site.test/x", std::string("Receipt"), "Receipt.pdf"},
        {"empty name is cleaned by the store", "http://site.test/x", std::string(""), "Document.pdf"},
        {"no host", "data:text/html,hi", std::nullopt, "web page.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = start(c.address, 0, 10, c.outputName);
        pages.back()->finish();
        advance(0s);
        ASSERT_TRUE(run->done);
        ASSERT_FALSE(run->error);
        EXPECT_EQ(run->file.filename(), c.file);
    }
}

}  // namespace
}  // namespace quillo::capture
