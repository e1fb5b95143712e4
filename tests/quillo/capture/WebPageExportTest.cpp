// Web pages saved through the real web engine, served from this process.
#include "quillo/capture/WebPageExporter.h"

#include "platform/concurrency/Spawn.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// The web engine's own code frees some objects through a base type of another
// size, which the address sanitizer reports as a mismatch; not ours to fix.
extern "C" const char* __asan_default_options();
// The sanitizer runtime looks this hook up by its plain C name at start-up, hence the C linkage.
// It switches off one check and leaves the others on; in a build without the sanitizer nothing
// calls it.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

namespace quillo::capture {
namespace {

namespace cc = concurrency;
using namespace std::chrono_literals;

// Served in the page and searched for in the extracted text. It has to fit on one line of the PDF,
// since a line break inside it would defeat the search.
constexpr const char* kPageText = "Quillo keeps this sentence for the export check";

// A tiny HTTP server on 127.0.0.1 and a port of its own: it answers every
// request with one HTML page, or, when silent, accepts and never answers.
class PageServer {
public:
    // The socket is bound and listening before the thread starts, so url() is valid as soon as the
    // constructor returns and an early connection waits in the backlog.
    explicit PageServer(bool silent) : m_silent(silent)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the system picks a free one; getsockname then reads back
        // which. Tests running side by side therefore don't compete for a fixed port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no listening socket";
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~PageServer()
    {
        // The order matters: the flag ends the loop, the join waits for it, and only then is the
        // listener closed, so the thread never polls a closed or reused descriptor. An idle server
        // notices the flag within about 50 ms.
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    std::string url(const std::string& path = "/page.html") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int requests() const { return m_requests; }

    // A port where nothing listens: bound once, then closed.
    static int closedPort()
    {
        // The socket is bound but never put into listening, and the port number is copied out
        // before the close, so a connection to it is refused instead of left waiting.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    // Runs on the server's own thread and handles one client at a time. The short poll on the
    // listener lets it look at m_stop regularly instead of blocking in accept.
    void serve()
    {
        std::vector<int> open;
        while (!m_stop) {
            pollfd ready{m_listener, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            // Counted on accept, before anything is read, so silent connections count too.
            ++m_requests;
            if (m_silent) {
                // Closing it would reach the engine as a failed load; held open, the load can end
                // only by the exporter's time-out.
                open.push_back(client);  // held open, never answered
                continue;
            }
            std::string request;
            char buffer[2048];
            // Reads up to the blank line that ends the headers, which may arrive in several
            // pieces; a GET has no body to wait for. A client that sends nothing for 2 seconds is
            // given up, so it can't hold the thread for good.
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd in{client, POLLIN, 0};
                if (::poll(&in, 1, 2000) <= 0)
                    break;
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            // A prefix test: rfind from position 0 matches only at the start. Other paths, such as
            // an icon the engine asks for by itself, get the 404.
            const bool page = request.rfind("GET /page.html", 0) == 0;
            const std::string body = page ? std::string("<!doctype html><html><head><title>Check</title></head>"
                                                        "<body><h1>Export</h1><p>") +
                                                kPageText + "</p></body></html>"
                                          : std::string("not here");
            // The length is that of the body in bytes, and the close header matches what follows:
            // one answer, then the socket is closed.
            const std::string response = std::string(page ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                                         "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            (void)!::write(client, response.data(), response.size());
            ::close(client);
        }
        for (const int fd : open)
            ::close(fd);
    }

    bool m_silent;
    int m_listener = -1;
    int m_port = 0;
    // Atomic because the destructor writes it on the test's thread while serve() reads it;
    // m_requests crosses threads the other way.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// The web engine needs a GUI application on the main thread; the main
// executor's jobs run in its event loop, as in the app.
class WebPageExportTest : public test::HomeTest {
protected:
    static void SetUpTestSuite()
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Comes before the application object is built, as Qt WebEngine's set-up requires; the
        // platform variable above is also read during that construction.
        web::prepareWebEngine();
        // Static because QGuiApplication keeps a reference to argc and the argv pointer for its
        // whole life; locals would dangle once this function returns.
        static int argc = 1;
        static char name[] = "capture_web_tests";
        static char* argv[] = {name, nullptr};
        s_app = new QGuiApplication(argc, argv);
        cc::MainExecutor::shared().bindToCurrentThread();
        // Each executor job becomes a queued event on the application's thread, so coroutines
        // advance only while a test is processing events.
        cc::MainExecutor::shared().setDriver([](cc::Job job) {
            QMetaObject::invokeMethod(qApp, std::move(job), Qt::QueuedConnection);
        });
    }
    static void TearDownTestSuite()
    {
        // Cleared first, so that no further job is posted to an application about to be deleted.
        cc::MainExecutor::shared().setDriver({});
        // Pages let go of are deleted by the loop; they must go before the engine.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Runs what those deletions may have queued in turn, while the application still exists.
        QCoreApplication::processEvents();
        delete s_app;
        s_app = nullptr;
    }

    // A finished export sets either file or error; both stay empty if the deadline in exportPage
    // passes first.
    struct Outcome {
        std::optional<std::filesystem::path> file;
        std::exception_ptr error;
        std::chrono::steady_clock::duration took{};
    };

    // Runs one export to its end in the event loop.
    Outcome exportPage(WebPageExporter& exporter, std::string address, double settle, double timeout,
                       std::optional<std::string> name = std::nullopt)
    {
        // Shared with the task, which can outlive this call if the deadline passes; the exporter
        // is captured by reference and must outlive the task.
        auto outcome = std::make_shared<Outcome>();
        auto done = std::make_shared<bool>(false);
        const auto began = std::chrono::steady_clock::now();
        cc::detach(cc::taskFrom([&exporter, outcome, done, address, settle, timeout, name]() -> cc::Task<void> {
                       try {
                           outcome->file = co_await exporter.pdf(address, name, settle, timeout);
                       } catch (...) {
                           outcome->error = std::current_exception();
                       }
                       *done = true;
                   }),
                   &cc::MainExecutor::shared());
        // Twice the longest time-out used here, so an export reaches its own time-out well before
        // this guard ends the wait.
        const auto deadline = began + 120s;
        while (!*done && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        EXPECT_TRUE(*done) << "the export never ended";
        outcome->took = std::chrono::steady_clock::now() - began;
        return *outcome;
    }

    // Needs a stored error, so callers assert that first. An exception of another type passes
    // through and fails the test.
    static WebExportError errorOf(const Outcome& outcome)
    {
        try {
            std::rethrow_exception(outcome.error);
        } catch (const WebExportError& error) {
            return error;
        }
    }

    static QGuiApplication* s_app;
};

QGuiApplication* WebPageExportTest::s_app = nullptr;

TEST_F(WebPageExportTest, SavesAServedPageWithItsText)
{
    // Declared before the exporter and so destroyed after it: the server is still up while the
    // exporter goes away.
    PageServer server(false);
    WebPageExporter exporter(storage::FileStore::fromEnvironment());
    const Outcome outcome = exportPage(exporter, server.url(), 0.3, 60);
    ASSERT_FALSE(outcome.error) << (outcome.error ? "failed" : "");
    ASSERT_TRUE(outcome.file);
    // The file takes the host alone, without the port.
    EXPECT_EQ(outcome.file->filename(), "127.0.0.1.pdf");
    const auto text = test::runTool({"pdftotext", outcome.file->string(), "-"});
    EXPECT_EQ(text.exitCode, 0) << text.output;
    EXPECT_NE(text.output.find(kPageText), std::string::npos) << text.output;
    const auto check = test::runTool({"qpdf", "--check", outcome.file->string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST_F(WebPageExportTest, AClosedPortFailsToLoad)
{
    WebPageExporter exporter(storage::FileStore::fromEnvironment());
    const std::string address = "http://127.0.0.1:" + std::to_string(PageServer::closedPort()) + "/";
    const Outcome outcome = exportPage(exporter, address, 0, 60);
    ASSERT_TRUE(outcome.error);
    const WebExportError error = errorOf(outcome);
    EXPECT_EQ(error.code, WebExportErrorCode::loadFailed);
    EXPECT_FALSE(error.message.empty());
    // what() is a fixed sentence followed by the engine's message, which is kept separately in
    // message.
    EXPECT_EQ(std::string(error.what()), "That page could not be loaded. " + error.message);
    EXPECT_FALSE(exporter.isLoading());
}

TEST_F(WebPageExportTest, ASilentServerTimesOutAndASecondExportMeanwhileIsBusy)
{
    PageServer silent(true);
    WebPageExporter exporter(storage::FileStore::fromEnvironment());
    std::optional<Outcome> second;
    // Started once the first is waiting for its page.
    QMetaObject::invokeMethod(
        qApp, [&] { second = exportPage(exporter, silent.url(), 0, 60); }, Qt::QueuedConnection);
    // The queued call runs inside this call's event loop, so the second exportPage nests in the
    // first and returns before it. That is why second is already filled in below.
    const Outcome first = exportPage(exporter, silent.url(), 0, 1.5);
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->error);
    EXPECT_EQ(errorOf(*second).code, WebExportErrorCode::busy);

    ASSERT_TRUE(first.error);
    EXPECT_EQ(errorOf(first).code, WebExportErrorCode::timedOut);
    EXPECT_STREQ(errorOf(first).what(), "That page took too long to load.");
    // 100 ms under the 1.5 s time-out, to allow for timer rounding.
    EXPECT_GE(first.took, 1400ms);
    // Shows the server was reached, so the time-out came from a missing answer; the engine may
    // open more than one connection.
    EXPECT_GE(silent.requests(), 1);
    EXPECT_FALSE(exporter.isLoading()) << "idle again after the time-out";
}

TEST_F(WebPageExportTest, AddressesOutsideTheWebAreRefusedBeforeLoading)
{
    PageServer server(false);
    WebPageExporter exporter(storage::FileStore::fromEnvironment());
    // One exporter serves the whole loop, so each refusal must also leave it idle: otherwise the
    // next address would end as busy and not as loadFailed.
    for (const char* address : {"file:///etc/passwd", "data:text/html,<p>hi</p>", "ftp://127.0.0.1/x", "javascript:1",
                                "not an address", "http:///no-host"}) {
        SCOPED_TRACE(address);
        const Outcome outcome = exportPage(exporter, address, 0, 30);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(errorOf(outcome).code, WebExportErrorCode::loadFailed);
    }
    // A refused address must leave no file behind, not even an empty one.
    EXPECT_TRUE(std::filesystem::is_empty(storage::FileStore::fromEnvironment().preparedWorkspace()));
}

}  // namespace
}  // namespace quillo::capture
