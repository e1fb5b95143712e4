/*
 * Runs HTTP requests for coroutines on one background thread around a curl multi handle. send()
 * builds a Transfer, configure() checks the URL and sets up its easy handle, and TransferAwaiter
 * stores how to resume the coroutine before submitting. Impl::run() drives curl, whose callbacks
 * fill the Transfer, then releases the handle and schedules the coroutine, which turns the
 * recorded flags and curl code into a response or an exception. A mutex guards the submission
 * queue; cancellation crosses threads as an atomic flag followed by a wake-up of the loop.
 */
#include "platform/net/HttpClient.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Unicode.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <thread>

namespace quillo::net {

// The texts are string literals, so the returned view stays valid. The final return covers a value
// outside the enumeration.
std::string_view description(TransportError error)
{
    switch (error) {
    case TransportError::notConnectedToInternet: return "The Internet connection appears to be offline.";
    case TransportError::networkConnectionLost: return "The network connection was lost.";
    case TransportError::cannotFindHost: return "A server with the specified hostname could not be found.";
    case TransportError::cannotConnectToHost: return "Could not connect to the server.";
    case TransportError::timedOut: return "The request timed out.";
    case TransportError::secureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case TransportError::unsupportedURL: return "unsupported URL";
    case TransportError::tooManyRedirects: return "too many HTTP redirects";
    case TransportError::responseTooLarge: return "The answer was larger than allowed.";
    case TransportError::other: return "The network request failed.";
    }
    return "The network request failed.";
}

// Compares exactly, which works because onHeader() stores names in lower case. Of a repeated
// header the first one received is returned.
std::optional<std::string> HttpResponse::header(std::string_view lowerCaseName) const
{
    for (const auto& [name, value] : headers)
        if (name == lowerCaseName)
            return value;
    return std::nullopt;
}

namespace {

std::string lowered(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, and bytes above 127 are negative where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Folds curl's many codes into the few errors callers tell apart; osErrno counts only for a failed
// connect.
TransportError mapCurlCode(CURLcode code, long osErrno)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return TransportError::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        // An unreachable or downed network is reported as being offline, while a refused
        // connection, for example, is the host's failure.
        return osErrno == ENETUNREACH || osErrno == ENETDOWN ? TransportError::notConnectedToInternet
                                                              : TransportError::cannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT: return TransportError::timedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED: return TransportError::secureConnectionFailed;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return TransportError::unsupportedURL;
    case CURLE_TOO_MANY_REDIRECTS: return TransportError::tooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED: return TransportError::responseTooLarge;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return TransportError::networkConnectionLost;
    default: return TransportError::other;
    }
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void ensureCurlGlobal()
{
    // A function-local static is initialised once even when several threads arrive together. Both
    // the client's constructor and parseURL() come through here, as either may be the first to use
    // curl.
    static CurlGlobal global;
    (void)global;
}

}  // namespace

// One request in flight. The loop thread owns the easy handle from
// submission to completion; the awaiting frame reads the outcome only after
// it was resumed.
struct Transfer {
    // Kept for the whole transfer because curl holds a pointer to the body text instead of a copy.
    HttpRequest request;
    HttpStreaming streaming;
    CURL* easy = nullptr;
    // curl doesn't copy this list either, so it is freed in the destructor, after the easy handle.
    curl_slist* headerList = nullptr;
    std::optional<foundation::files::ReadHandle> bodyFile;
    std::uint64_t bodySize = 0;

    HttpResponse response;
    bool headDelivered = false;
    // Set when onHead declines the body. Refusing the bytes makes curl report a write error, which
    // send() ignores in this case, returning the head with an empty body.
    bool stoppedByHead = false;
    bool tooLarge = false;
    std::uint64_t received = 0;
    // A C++ exception must not travel through curl's C frames, so onBody() and onRead() keep it
    // here and send() rethrows it in the coroutine.
    std::exception_ptr callbackError;
    // Set from a cancel callback, possibly on another thread, or by the loop when it stops. send()
    // checks it before the other outcomes.
    std::atomic<bool> cancelled{false};
    CURLcode result = CURLE_OK;
    long osErrno = 0;

    // Set by the awaiter before submission; run once on the loop thread.
    std::function<void()> resume;

    // On the loop thread, before the awaiting frame is resumed: the handle
    // leaves the multi handle and goes, so no other thread ever touches it
    // while the loop drives the others.
    void release(CURLM* multi)
    {
        // curl requires the handle to leave the multi handle before clean-up. The null afterwards
        // keeps the destructor from freeing it twice.
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        easy = nullptr;
    }

    ~Transfer()
    {
        // Still set when the transfer never went through release(), for instance because
        // configure() threw after creating the handle.
        if (easy)
            curl_easy_cleanup(easy);
        if (headerList)
            curl_slist_free_all(headerList);
    }

    // The status and headers once the final answer starts; true to go on.
    bool deliverHead()
    {
        // onBody() asks again for each chunk, so the first verdict is repeated here without a
        // second call of onHead.
        if (headDelivered)
            return !stoppedByHead;
        headDelivered = true;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        // curl gives -1 when the length is unknown, and expectedLength passes that on.
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        response.expectedLength = length;
        if (streaming.onHead && !streaming.onHead(response))
            stoppedByHead = true;
        return !stoppedByHead;
    }

    // Called once per header line. The first colon separates name and value, so "Location: a:b" is
    // stored as "location" and "a:b". The blank line that ends the headers has no colon and is
    // skipped, and repeated headers stay separate entries.
    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto& transfer = *static_cast<Transfer*>(self);
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            transfer.response.headers.clear();  // a new answer of a redirect chain
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            transfer.response.headers.emplace_back(lowered(std::string(line.substr(0, colon))),
                                                   std::string(foundation::unicode::trimmingAsciiSpaces(line.substr(colon + 1))));
        }
        // Returning a different count would make curl abort the transfer.
        return size * count;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto& transfer = *static_cast<Transfer*>(self);
        const size_t length = size * count;
        if (!transfer.deliverHead())
            return CURL_WRITEFUNC_ERROR;
        transfer.received += length;
        // The total includes the new chunk before it is delivered: with a limit of 10, chunks of 6
        // and 4 pass, and one more byte fails without reaching onData or the body.
        if (transfer.received > transfer.request.maxBodyBytes) {
            transfer.tooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        try {
            // Streamed data goes to onData alone, so response.body stays empty then.
            if (transfer.streaming.onData)
                transfer.streaming.onData(std::span<const char>(data, length));
            else
                transfer.response.body.append(data, length);
        } catch (...) {
            transfer.callbackError = std::current_exception();
            return CURL_WRITEFUNC_ERROR;
        }
        return length;
    }

    // Hands curl the next piece of the body file, at most size * count bytes.
    static size_t onRead(char* buffer, size_t size, size_t count, void* self)
    {
        auto& transfer = *static_cast<Transfer*>(self);
        try {
            return transfer.bodyFile->read(std::span<char>(buffer, size * count));
        } catch (...) {
            transfer.callbackError = std::current_exception();
            return CURL_READFUNC_ABORT;
        }
    }

    // curl calls this repeatedly during a transfer, and a non-zero result aborts it. Upload
    // progress needs a known total above zero, so a request without a body reports none.
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
    {
        auto& transfer = *static_cast<Transfer*>(self);
        // Relaxed order is enough, as the flag publishes no other data.
        if (transfer.cancelled.load(std::memory_order_relaxed))
            return 1;
        if (transfer.streaming.onUploadProgress && uploadTotal > 0)
            transfer.streaming.onUploadProgress(static_cast<std::uint64_t>(uploaded),
                                                static_cast<std::uint64_t>(uploadTotal));
        return 0;
    }
};

// Holds the queue that other threads fill and the multi handle that run() drives. While the loop
// runs, other threads touch curl only through wake().
struct HttpClient::Impl {
    Options options;
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<std::shared_ptr<Transfer>> submitted;  // guarded by mutex
    bool stopping = false;                             // guarded by mutex
    std::thread thread;

    explicit Impl(Options opts) : options(std::move(opts))
    {
        ensureCurlGlobal();
        multi = curl_multi_init();
    }
    // The loop thread has to be gone by now, which ~HttpClient() ensures through stop(). The last
    // reference may be one that a cancel callback locked for a moment.
    ~Impl() { curl_multi_cleanup(multi); }

    // A wake-up sent while the loop is busy isn't lost: the next curl_multi_poll() then returns at
    // once.
    void wake() { curl_multi_wakeup(multi); }

    void submit(std::shared_ptr<Transfer> transfer)
    {
        {
            // The first submission starts the thread. The lock covers the queue and the thread
            // check together, the same pair stop() examines.
            std::lock_guard lock(mutex);
            submitted.push_back(std::move(transfer));
            if (!thread.joinable())
                thread = std::thread([this] { run(); });
        }
        wake();
    }

    // Empties resume before calling it, so the closure runs once. The caller must hold a reference
    // to the transfer, because the resumed coroutine may drop its own before this returns.
    static void finish(Transfer& transfer) { std::exchange(transfer.resume, {})(); }

    // Each round takes in submissions, ends cancelled transfers, lets curl work, finishes what
    // completed and then sleeps. The active list owns a reference to each transfer, which keeps
    // valid the pointers curl holds into it.
    void run()
    {
        std::vector<std::shared_ptr<Transfer>> active;
        for (;;) {
            bool stop = false;
            {
                std::lock_guard lock(mutex);
                for (auto& transfer : submitted) {
                    curl_multi_add_handle(multi, transfer->easy);
                    active.push_back(std::move(transfer));
                }
                submitted.clear();
                // Read under the same lock that empties the queue, so whatever was queued before
                // stop() is in active and gets ended below.
                stop = stopping;
            }
            // Cancelled transfers leave at once, without waiting for curl
            // to call back.
            for (auto it = active.begin(); it != active.end();) {
                // Stopping counts as cancelling everything still active, so no waiting coroutine
                // is left suspended. The result stays CURLE_OK for these; the flag alone makes
                // send() throw.
                if (stop || (*it)->cancelled.load()) {
                    (*it)->cancelled = true;
                    (*it)->release(multi);
                    finish(**it);
                    it = active.erase(it);
                } else {
                    ++it;
                }
            }
            if (stop)
                return;
            int running = 0;
            // Does not block: it advances the transfers as far as they can go and runs their
            // callbacks on this thread.
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                auto found = std::find_if(active.begin(), active.end(),
                                          [&](const auto& t) { return t->easy == message->easy_handle; });
                if (found == active.end())
                    continue;
                Transfer& transfer = **found;
                // The code and the errno have to be copied before release(), because cleaning up
                // the handle invalidates both the message and the handle they are read from.
                transfer.result = message->data.result;
                curl_easy_getinfo(transfer.easy, CURLINFO_OS_ERRNO, &transfer.osErrno);
                if (transfer.result == CURLE_OK)
                    transfer.deliverHead();  // an answer without body bytes
                transfer.release(multi);
                // Keeps the transfer alive through finish() although its entry has already left
                // active.
                auto keep = std::move(*found);
                active.erase(found);
                finish(*keep);
            }
            // Sleeps until a socket is ready, a curl timer is due, wake() is called or 1000 ms
            // have passed.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    void stop()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            // Never started: nothing but these to end.
            if (!thread.joinable()) {
                for (auto& transfer : submitted) {
                    transfer->cancelled = true;
                    finish(*transfer);
                }
                submitted.clear();
                return;
            }
        }
        // The lock is released by now. run() must take it to see stopping, so joining while
        // holding it would hang.
        wake();
        thread.join();
    }
};

HttpClient::HttpClient(Options options) : m_impl(std::make_shared<Impl>(std::move(options))) { }

HttpClient::~HttpClient() { m_impl->stop(); }

HttpClient& HttpClient::shared()
{
    // Never deleted, so no destructor has to join the loop thread while the process exits.
    static auto* client = new HttpClient();
    return *client;
}

namespace {

// Prepares the easy handle; throws for a URL this client refuses.
void configure(Transfer& transfer, const HttpClient::Options& options)
{
    const HttpRequest& request = transfer.request;
    const auto parts = parseURL(request.url);
    if (!parts)
        throw TransportFailure(TransportError::unsupportedURL);
    // Plain http needs both the request's permission and a loopback host; the permission with
    // another host still ends in unsupportedURL.
    const bool plainAllowed = request.allowsLoopbackHTTP && isLoopbackHost(parts->host);
    if (parts->scheme != "https" && !(parts->scheme == "http" && plainAllowed))
        throw TransportFailure(TransportError::unsupportedURL);

    CURL* easy = transfer.easy = curl_easy_init();
    if (!easy)
        throw TransportFailure(TransportError::other);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, plainAllowed ? "http,https" : "https");
    // Redirects to https only: a loopback exception never carries elsewhere.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // A ninth redirect ends the request as tooManyRedirects.
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (options.caFile)
        curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile->c_str());
    // Keeps curl from using signals for timeouts, which doesn't suit a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Loopback requests bypass a proxy configured in the environment, which couldn't reach this
    // machine's own loopback.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost");

    // At least 1 ms, because curl reads zero as its default connect timeout.
    const long timeoutMs = static_cast<long>(std::max<std::int64_t>(request.timeout.count(), 1));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Total time has no limit; a transfer fails when it stays under 1 byte per second for this
    // long. Milliseconds round up to whole seconds: 1500 gives 2 and 1 gives 1.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, (timeoutMs + 999) / 1000));

    // curl_slist_append copies the text, so the temporary string is enough.
    for (const auto& [name, value] : request.headers)
        transfer.headerList = curl_slist_append(transfer.headerList, (name + ": " + value).c_str());
    // No 100-continue round trip before a body.
    transfer.headerList = curl_slist_append(transfer.headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);

    // A body file wins over body. CURLOPT_POST without post fields makes curl fetch the bytes
    // through onRead(), and the size set here tells it how many to expect.
    if (request.bodyFile) {
        transfer.bodyFile.emplace(*request.bodyFile);
        transfer.bodySize = foundation::files::fileSize(*request.bodyFile).value_or(0);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Transfer::onRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.bodySize));
    } else if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
        // An explicit size lets the body contain zero bytes. An empty POST or PUT also comes here
        // and so announces a length of 0.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    }
    // Replaces just the method word, so a PUT keeps the body set up above. POST needs no override
    // because both body branches already select it.
    if (request.method != "GET" && request.method != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    // curl calls the progress function only with this option at zero, and onProgress() is what
    // aborts a cancelled transfer from inside curl.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
}

// Waits for one transfer; trivially destructible (see Task.h).
class TransferAwaiter {
public:
    // Holds a plain pointer to the client and the address of send()'s own shared_ptr, since an
    // owning member would make the destructor non-trivial. The coroutine frame keeps that
    // shared_ptr in place while suspended.
    TransferAwaiter(HttpClient::Impl* client, std::shared_ptr<Transfer>* transfer)
        : m_client(client), m_transfer(transfer) { }

    bool await_ready() const noexcept { return false; }

    template <class P>
    void await_suspend(std::coroutine_handle<P> handle)
    {
        const auto* chain = concurrency::detail::chainOf(handle);
        // The coroutine returns to the executor it was suspended on, or to the shared pool when
        // there was none.
        concurrency::Executor* executor = concurrency::currentExecutor();
        if (!executor)
            executor = &concurrency::ThreadPool::shared();
        (*m_transfer)->resume = [executor, handle, chain = chain ? *chain : concurrency::detail::ChainContext{}] {
            concurrency::detail::scheduleResume(executor, handle, chain);
        };
        // Must stay last: the loop thread may complete the transfer and resume the coroutine
        // before submit() returns. So resume has to be set already, and the awaiter must not be
        // touched afterwards.
        m_client->submit(*m_transfer);
    }

    void await_resume() const noexcept { }

private:
    HttpClient::Impl* m_client;
    std::shared_ptr<Transfer>* m_transfer;
};
static_assert(std::is_trivially_destructible_v<TransferAwaiter>);

}  // namespace

concurrency::Task<HttpResponse> HttpClient::send(HttpRequest request, HttpStreaming streaming)
{
    const concurrency::CancellationToken token = co_await concurrency::currentCancellation();
    token.check();
    auto transfer = std::make_shared<Transfer>();
    transfer->request = std::move(request);
    transfer->streaming = std::move(streaming);
    configure(*transfer, m_impl->options);

    const std::weak_ptr<Transfer> weakTransfer = transfer;
    const std::weak_ptr<Impl> weakClient = m_impl;
    // Weak references keep the callback from prolonging the life of transfer or client. The flag
    // is set before the wake-up, so the round that follows finds it and ends the transfer.
    const auto callback = token.onCancel([weakTransfer, weakClient] {
        if (auto t = weakTransfer.lock())
            t->cancelled = true;
        if (auto c = weakClient.lock())
            c->wake();
    });
    TransferAwaiter wait(m_impl.get(), &transfer);
    co_await wait;
    // Comes before the throws below, so the callback is removed whatever the outcome.
    token.removeCallback(callback);

    // The flags are checked before the curl code because a failed callback, an oversized body and
    // a stop by onHead all look like an aborted transfer to curl; the code alone couldn't tell
    // them apart.
    if (transfer->cancelled)
        throw concurrency::CancellationError();
    if (transfer->callbackError)
        std::rethrow_exception(transfer->callbackError);
    if (transfer->tooLarge)
        throw TransportFailure(TransportError::responseTooLarge);
    if (transfer->result != CURLE_OK && !transfer->stoppedByHead)
        throw TransportFailure(mapCurlCode(transfer->result, transfer->osErrno));
    co_return std::move(transfer->response);
}

// Accepts schemes curl doesn't support, leaving the refusal to configure(). Scheme and host come
// back in lower case, which the exact comparisons there and in isLoopbackHost() rely on. A URL
// without a host still yields parts, with host empty.
std::optional<URLParts> parseURL(std::string_view url)
{
    ensureCurlGlobal();
    CURLU* handle = curl_url();
    if (!handle)
        return std::nullopt;
    std::optional<URLParts> parts;
    // Only absolute URLs with a scheme of their own read.
    if (curl_url_set(handle, CURLUPART_URL, std::string(url).c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        // Null to begin with, as curl_free() accepts null; a part that isn't found then needs no
        // special case.
        char* scheme = nullptr;
        char* host = nullptr;
        char* path = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
            parts = URLParts{lowered(scheme), {}, {}};
            if (curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK)
                parts->host = lowered(host);
            if (curl_url_get(handle, CURLUPART_PATH, &path, 0) == CURLUE_OK)
                parts->path = path;
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(path);
    }
    curl_url_cleanup(handle);
    return parts;
}

// Compares text exactly and resolves nothing, so any other spelling of a loopback host is treated
// as remote and must use https.
bool isLoopbackHost(std::string_view host) { return host == "127.0.0.1" || host == "localhost"; }

}  // namespace quillo::net
