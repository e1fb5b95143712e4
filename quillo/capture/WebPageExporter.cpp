/*
 * Loads a web page off screen and writes it to a temporary PDF, as one coroutine on the main
 * thread. A load can end by a navigation event, the time-out or cancellation; all three feed one
 * shared answer that the coroutine waits for. The exporter's load slot is taken before loading
 * starts and freed as soon as the page has loaded, so another export may begin while this one
 * settles and renders. Since exports can overlap in that way, clean-up compares pointers before it
 * clears anything in the exporter.
 */
#include "quillo/capture/WebPageExporter.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Files.h"
#include "quillo/capture/MainThreadAnswer.h"

#include <cmath>
#include <system_error>
#include <utility>

namespace quillo::capture {

namespace cc = concurrency;

// The base class is built first, so the description reads the detail before it is moved into
// message.
WebExportError::WebExportError(WebExportErrorCode c, std::string detail)
    : std::runtime_error(description(c, detail)), code(c), message(std::move(detail))
{
}

std::string WebExportError::description(WebExportErrorCode code, const std::string& message)
{
    switch (code) {
    case WebExportErrorCode::loadFailed: return "That page could not be loaded. " + message;
    case WebExportErrorCode::timedOut: return "That page took too long to load.";
    case WebExportErrorCode::busy: return "Another page is still being saved.";
    }
    // Reached only by a value outside the enumerators.
    return "That page could not be loaded. " + message;
}

// One export's wait for its page to load: ended by a navigation event, the
// time-out or cancellation, whichever comes first; the others then find it
// answered and do nothing. The answer is the error, none when it loaded.
struct WebPageExporter::LoadWait {
    // Compared with the page an event comes from, to tell whose load it ends.
    web::WebPage* page = nullptr;
    MainThreadAnswer<std::exception_ptr> end;
};

namespace {

cc::Clock::Duration seconds(double value)
{
    // NaN, infinity, zero and negative values all mean no wait. The cap of 1e6 seconds, about 11.6
    // days, keeps the conversion to clock ticks from overflowing.
    if (!std::isfinite(value) || value <= 0)
        return cc::Clock::Duration::zero();
    return std::chrono::duration_cast<cc::Clock::Duration>(std::chrono::duration<double>(std::min(value, 1e6)));
}

}  // namespace

WebPageExporter::WebPageExporter(storage::FileStore store, concurrency::Clock& clock, PageFactory makePage)
    : m_store(std::move(store)), m_clock(clock), m_makePage(std::move(makePage))
{
}

WebPageExporter::~WebPageExporter() = default;

WebPageExporter& WebPageExporter::shared()
{
    static WebPageExporter exporter(storage::FileStore::shared());
    return exporter;
}

concurrency::Task<std::filesystem::path> WebPageExporter::pdf(std::string address,
                                                              std::optional<std::string> outputName,
                                                              double settleSeconds, double timeoutSeconds)
{
    co_await cc::on(cc::MainExecutor::shared());
    // There is no suspension between this check and setting m_load, so two exports on the main
    // thread cannot both pass. Throwing here, before the clean-up object exists, leaves the
    // running export's state alone.
    if (m_load)
        throw WebExportError(WebExportErrorCode::busy);

    const std::shared_ptr<web::WebPage> page(m_makePage());
    // This may replace the page of an export that is still settling; that export keeps its page
    // through its own shared pointer.
    m_webView = page;
    page->setNavigationDelegate(this);
    const auto load = std::make_shared<LoadWait>();
    load->page = page.get();
    m_load = load;
    const cc::CancellationToken token = co_await cc::currentCancellation();

    // On every way out this export clears what is still its own, and nothing
    // that a later export has put there since.
    struct Cleanup {
        WebPageExporter& exporter;
        const std::shared_ptr<web::WebPage>& page;
        const std::shared_ptr<LoadWait>& load;
        const cc::CancellationToken& token;
        std::uint64_t timer = 0, onCancel = 0;
        // Called once the page has loaded and again by the destructor. Setting the ids to 0 and
        // comparing m_load make the second call harmless, even when a later export has taken the
        // slot.
        void endLoadWait()
        {
            if (timer)
                exporter.m_clock.cancel(std::exchange(timer, 0));
            if (onCancel)
                token.removeCallback(std::exchange(onCancel, 0));
            load->end.abandon();
            if (exporter.m_load == load)
                exporter.m_load.reset();
        }
        ~Cleanup()
        {
            endLoadWait();
            page->setNavigationDelegate(nullptr);
            if (exporter.m_webView == page)
                exporter.m_webView.reset();
        }
    } cleanup{*this, page, load, token};

    // Timer and cancellation callbacks hold the wait only weakly and answer through the main
    // thread, so a late one finds nothing to end once the export is gone.
    const std::weak_ptr<LoadWait> weak = load;
    const auto endOnMain = [weak](std::exception_ptr error) {
        cc::MainExecutor::shared().post([weak, error] {
            if (const auto wait = weak.lock())
                wait->end.give(error);
        });
    };
    cleanup.timer = m_clock.after(seconds(timeoutSeconds), [endOnMain] {
        endOnMain(std::make_exception_ptr(WebExportError(WebExportErrorCode::timedOut)));
    });
    cleanup.onCancel = token.onCancel([endOnMain] { endOnMain(std::make_exception_ptr(cc::CancellationError())); });

    // Loading starts last, when delegate, timer and cancellation callback are all in place to
    // catch its end.
    page->load(address);
    AnswerAwaiter<std::exception_ptr> loaded(load->end);
    // A null pointer means that the page loaded.
    if (const std::exception_ptr error = co_await loaded)
        std::rethrow_exception(error);
    // Frees the slot for the next export and stops the timer, so the time-out covers loading only
    // and not the settle time or the rendering.
    cleanup.endLoadWait();

    try {
        co_await m_clock.sleep(seconds(settleSeconds));
    } catch (const cc::CancellationError&) {
        // Cancelled while settling: the page has loaded, so it is saved anyway.
    }

    // The engine may answer after the export is gone: the answer keeps the
    // wait alive, not the frame.
    const auto pdfWait = std::make_shared<MainThreadAnswer<web::PDFResult>>();
    page->createPDF([pdfWait](web::PDFResult result) { pdfWait->give(std::move(result)); });
    AnswerAwaiter<web::PDFResult> rendered(*pdfWait);
    const web::PDFResult result = co_await rendered;
    if (!result.data)
        throw std::runtime_error(result.error);

    const std::string host = web::hostOf(address);
    // A given name is used even when it is empty; the host and the fixed name only replace one
    // that is absent.
    const std::string name = outputName ? *outputName : (!host.empty() ? host : std::string("web page"));
    const std::filesystem::path location = m_store.temporaryURL(name, "pdf");
    const auto& bytes = *result.data;
    // The view points into result, which must live until the write has returned.
    foundation::files::writeFileAtomically(
        location, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    co_return location;
}

void WebPageExporter::endLoad(web::WebPage& page, std::exception_ptr error)
{
    // Events of another export's page, or late ones, find no wait of theirs.
    if (!m_load || m_load->page != &page)
        return;
    // The slot is emptied before the answer is given, so a second event for the same page returns
    // at the check above.
    const auto wait = std::exchange(m_load, nullptr);
    wait->end.give(std::move(error));
}

void WebPageExporter::didFinish(web::WebPage& page) { endLoad(page, nullptr); }

void WebPageExporter::didFail(web::WebPage& page, const std::string& message)
{
    endLoad(page, std::make_exception_ptr(WebExportError(WebExportErrorCode::loadFailed, message)));
}

void WebPageExporter::didFailProvisionalNavigation(web::WebPage& page, const std::string& message)
{
    endLoad(page, std::make_exception_ptr(WebExportError(WebExportErrorCode::loadFailed, message)));
}

}  // namespace quillo::capture
