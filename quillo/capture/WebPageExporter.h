#pragma once

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Task.h"
#include "platform/web/WebPage.h"
#include "quillo/storage/FileStore.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace quillo::capture {

enum class WebExportErrorCode { loadFailed, timedOut, busy };

// Why a web page was not saved; loadFailed carries the engine's message.
struct WebExportError : std::runtime_error {
    WebExportError(WebExportErrorCode c, std::string detail = {});
    WebExportErrorCode code;
    std::string message;  // loadFailed only

    static std::string description(WebExportErrorCode code, const std::string& message);
};

// Saves a web page as a PDF in the temporary workspace: loads the address off
// screen, waits until it has finished loading (bounded by a time-out), waits a
// settle time for late scripts, and writes the engine's PDF of the whole page.
// Runs on the main thread. One page loads at a time; a page may settle and
// render while the next one loads, and each export only ever clears its own
// state. Only http and https addresses are loaded.
class WebPageExporter : private web::NavigationDelegate {
public:
    using PageFactory = std::function<std::unique_ptr<web::WebPage>()>;

    explicit WebPageExporter(storage::FileStore store, concurrency::Clock& clock = concurrency::Clock::system(),
                             PageFactory makePage = web::makeOffscreenPage);
    ~WebPageExporter() override;
    WebPageExporter(const WebPageExporter&) = delete;
    WebPageExporter& operator=(const WebPageExporter&) = delete;

    static WebPageExporter& shared();

    // The new PDF's location. The file is named `outputName` when given (the
    // store cleans it), else after the address's host, else "web page".
    // Throws WebExportError (busy at once while another page loads; loadFailed;
    // timedOut after `timeoutSeconds`), CancellationError when cancelled while
    // loading, the engine's failure to make the PDF as std::runtime_error and
    // the file system's errors unchanged.
    concurrency::Task<std::filesystem::path> pdf(std::string address, std::optional<std::string> outputName,
                                                 double settleSeconds, double timeoutSeconds);

    // Whether a page is loading now (what makes a new export busy).
    bool isLoading() const { return m_load != nullptr; }

    struct LoadWait;

private:
    void didFinish(web::WebPage& page) override;
    void didFail(web::WebPage& page, const std::string& message) override;
    void didFailProvisionalNavigation(web::WebPage& page, const std::string& message) override;
    void endLoad(web::WebPage& page, std::exception_ptr error);

    storage::FileStore m_store;
    concurrency::Clock& m_clock;
    PageFactory m_makePage;
    std::shared_ptr<web::WebPage> m_webView;  // the page of the newest export, until that export ends
    std::shared_ptr<LoadWait> m_load;         // the export waiting for its page to load
};

}  // namespace quillo::capture
