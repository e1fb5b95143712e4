/*
 * Puts plain Request and Response values in front of httplib's server: requestOf translates the
 * incoming side and apply writes the answer back. When the gate is asked depends on
 * bodyIsTakenFirst: before routing, or at the Expect header, if the body will not be read first,
 * otherwise inside the route. Pool threads read the gate, the failure answer and the routes
 * without a lock, so all of them must be in place before run(), which itself needs a successful
 * bind().
 */
#include "platform/net/HttpServer.h"

#include "platform/net/TcpListener.h"

#include <httplib.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillo::net {

namespace {

// The result borrows from `r` through its `header` function, so it must not be kept beyond the
// call that received it.
HttpServer::Request requestOf(const httplib::Request& r)
{
    HttpServer::Request request;
    request.method = r.method;
    request.path = r.path;
    // Match 0 is the whole path, so the groups start at 1: "/jobs/(\d+)" on "/jobs/42" gives one
    // capture, "42". Before routing nothing has been matched yet, so the gate sees no captures
    // there.
    for (std::size_t i = 1; i < r.matches.size(); ++i)
        request.captures.push_back(r.matches[i].str());
    request.remoteAddress = r.remote_addr;
    request.header = [&r](std::string_view name) { return r.get_header_value(std::string(name)); };
    if (r.has_header("Content-Length")) {
        const std::string text = r.get_header_value("Content-Length");
        std::uint64_t length = 0;
        // Nineteen digits are at most 9999999999999999999, which still fits in 64 bits; a
        // twentieth could overflow. Longer, empty or non-numeric text leaves contentLength unset,
        // which the gate logic treats as an unknown length.
        bool digits = !text.empty() && text.size() <= 19;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            length = length * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (digits)
            request.contentLength = length;
    }
    return request;
}

// An open file answered in pieces; the descriptor outlives a removal of the path.
struct OpenFile {
    int fd = -1;
    // Both callbacks in apply share ownership of this object, so the descriptor is closed when the
    // last of them is destroyed, after the sending has ended.
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A file takes precedence over `body`. If it cannot be opened or is not a regular file, the status
// becomes 500 and `finished(false)` runs at once, because no content provider will be there to
// report later.
void apply(const HttpServer::Response& from, httplib::Response& to, bool closeConnection)
{
    to.status = from.status;
    for (const auto& [name, value] : from.headers)
        to.set_header(name, value);
    if (closeConnection)
        to.set_header("Connection", "close");
    if (!from.file) {
        to.set_content(from.body, from.contentType);
        return;
    }
    auto file = std::make_shared<OpenFile>();
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, and
    // O_CLOEXEC keeps the descriptor out of programs the process starts. The size and type are
    // then taken from the descriptor, so they describe the very file being sent even if the path
    // changes meanwhile.
    file->fd = ::open(from.file->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat info {};
    if (file->fd < 0 || ::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        to.status = 500;
        to.set_content(R"({"detail":"The result could not be read."})", "application/json");
        if (from.file->finished)
            from.file->finished(false);
        return;
    }
    auto finished = from.file->finished;
    to.set_content_provider(
        static_cast<std::size_t>(info.st_size), from.contentType,
        [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            char buffer[65536];
            // The library calls again with a higher offset until the stated size is out: with full
            // reads, 150000 bytes leave as 65536, 65536 and 18928.
            const std::size_t want = std::min(length, sizeof buffer);
            ssize_t got;
            do
                got = ::pread(file->fd, buffer, want, static_cast<off_t>(offset));
            while (got < 0 && errno == EINTR);
            // Zero here means the file has shrunk since its size was announced. The promised
            // length can no longer be met, so the transfer is failed instead of retried.
            if (got <= 0)
                return false;
            return sink.write(buffer, static_cast<std::size_t>(got));
        },
        [file, finished](bool success) {
            if (finished)
                finished(success);
        });
}

// Content-Length decides when both headers are present; "0" counts as no body. Without it, a
// Transfer-Encoding header announces a body of unknown length.
bool expectsBody(const httplib::Request& r)
{
    return r.has_header("Content-Length") ? r.get_header_value("Content-Length") != "0"
                                          : r.has_header("Transfer-Encoding");
}

// A refusal is read by the client only when its body was taken in first:
// closing a connection with unread bytes resets it, and the answer with it.
// Bodies of a stated length within the cap are read before any answer.
bool bodyIsTakenFirst(const httplib::Request& r, std::size_t maxBodyBytes)
{
    if (!expectsBody(r))
        return false;
    const auto length = requestOf(r).contentLength;
    // With a cap of 100, a stated length of 100 gives true and 101 gives false. A chunked body has
    // no stated length and gives false too.
    return length && *length <= maxBodyBytes;
}

}  // namespace

// The library's server, with its listening socket in reach.
class ListeningServer : public httplib::Server {
public:
    // The socket is a protected member of the library's class, so a derived class is needed to
    // reach it; bind() uses it to enlarge the backlog.
    int listeningSocket() const { return svr_sock_; }
};

// The callbacks registered with the server hold a raw pointer to this, so it must outlive any
// request still being served.
struct HttpServer::Impl {
    Options options;
    ListeningServer server;
    Gate gate;
    std::function<Response()> failureAnswer;
};

HttpServer::HttpServer(Options options) : m_impl(std::make_unique<Impl>())
{
    m_impl->options = options;
    auto& server = m_impl->server;
    // A pool without threads would accept connections and never serve them, so zero and negative
    // settings become 1.
    const int threads = std::max(1, options.threads);
    // The library calls this factory when it starts serving and deletes the pool itself.
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server.set_payload_max_length(options.maxBodyBytes);
    server.set_read_timeout(options.readTimeout);
    server.set_write_timeout(options.writeTimeout);
    // A connection keeps its pool thread while it waits for the next request, so this bounds how
    // long an idle client can occupy one.
    server.set_keep_alive_timeout(options.keepAlive.count());
    Impl* impl = m_impl.get();
    // Unhandled passes the request on to the routes; Handled sends `res` as it stands.
    server.set_pre_routing_handler([impl](const httplib::Request& r, httplib::Response& res) {
        if (!impl->gate || bodyIsTakenFirst(r, impl->options.maxBodyBytes))
            return httplib::Server::HandlerResponse::Unhandled;
        const auto answer = impl->gate(requestOf(r));
        if (!answer)
            return httplib::Server::HandlerResponse::Unhandled;
        // The body was not read: the connection cannot carry another request.
        apply(*answer, res, expectsBody(r));
        return httplib::Server::HandlerResponse::Handled;
    });
    // Returning 100 tells the client to send its body; the gate's status refuses it instead. A
    // request let through here meets the gate again before routing, so the gate must tolerate
    // being asked twice for one request.
    server.set_expect_100_continue_handler([impl](const httplib::Request& r, httplib::Response& res) {
        // A client that sends its body anyway after a while would find the
        // connection reset: only a body that would not be read is refused here.
        if (impl->gate && !bodyIsTakenFirst(r, impl->options.maxBodyBytes)) {
            if (const auto answer = impl->gate(requestOf(r))) {
                apply(*answer, res, true);
                return answer->status;
            }
        }
        return 100;
    });
    server.set_exception_handler([impl](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        Response answer;
        if (impl->failureAnswer)
            answer = impl->failureAnswer();
        else
            answer.status = 500;
        // A Response starts out with status 200, so a failure answer that sets only a body would
        // otherwise report success. 503 stays 503, while 200 or 404 becomes 500.
        if (answer.status < 500)
            answer.status = 500;
        // Without a file the answer comes from memory and cannot fail on opening one.
        answer.file.reset();
        apply(answer, res, true);
    });
}

HttpServer::~HttpServer() { stop(); }

// Method names are compared exactly, in upper case; any other text throws std::invalid_argument at
// registration. The library tries patterns in the order they were added, so a specific one must
// precede a general one that also matches.
void HttpServer::route(std::string method, const std::string& pattern, Handler handler)
{
    Impl* impl = m_impl.get();
    auto run = [impl, handler = std::move(handler)](const httplib::Request& r, httplib::Response& res) {
        // A body's request meets the gate here, once its body has been read.
        if (impl->gate && bodyIsTakenFirst(r, impl->options.maxBodyBytes))
            if (const auto answer = impl->gate(requestOf(r))) {
                apply(*answer, res, false);
                return;
            }
        apply(handler(requestOf(r)), res, false);
    };
    auto& server = m_impl->server;
    if (method == "GET")
        server.Get(pattern, run);
    else if (method == "DELETE")
        server.Delete(pattern, run);
    else if (method == "POST")
        server.Post(pattern, run);
    else if (method == "PUT")
        server.Put(pattern, run);
    else
        throw std::invalid_argument("HttpServer::route: unsupported method " + method);
}

// The handler is called with the body still unread and pulls it through `parts`, so a large upload
// need not be held in memory.
void HttpServer::routeUpload(const std::string& pattern, UploadHandler handler)
{
    Impl* impl = m_impl.get();
    m_impl->server.Post(pattern, [impl, handler = std::move(handler)](const httplib::Request& r, httplib::Response& res,
                                                                        const httplib::ContentReader& content) {
        if (impl->gate && bodyIsTakenFirst(r, impl->options.maxBodyBytes))
            if (const auto answer = impl->gate(requestOf(r))) {
                // The reader parses a multipart body whichever form is called.
                const auto dropData = [](const char*, std::size_t) { return true; };
                // False means the body could not be read to its end, for instance because the
                // client went away. The leftover bytes would be taken for the next request, so the
                // connection is then closed.
                const bool drained =
                    r.is_multipart_form_data()
                        ? content([](const httplib::MultipartFormData&) { return true; }, dropData)
                        : content(dropData);
                apply(*answer, res, !drained);
                return;
            }
        bool readAll = false;
        // This reader refers to locals of the running call, so a handler must not store it or use
        // it after returning.
        const PartReader parts = [&](const std::function<bool(const Part&)>& onPart,
                                     const std::function<bool(std::span<const char>)>& onData) {
            if (!r.is_multipart_form_data())
                return false;
            readAll = content(
                [&](const httplib::MultipartFormData& part) {
                    return onPart(Part{part.name, part.filename, part.content_type});
                },
                [&](const char* data, std::size_t length) { return onData({data, length}); });
            return readAll;
        };
        // A body the handler left unread (or stopped) ends the connection.
        apply(handler(requestOf(r), parts), res, !readAll);
    });
}

void HttpServer::setGate(Gate gate) { m_impl->gate = std::move(gate); }

void HttpServer::setFailureAnswer(std::function<Response()> answer) { m_impl->failureAnswer = std::move(answer); }

int HttpServer::bind(const std::string& address, int port)
{
    // The library reports failure without a reason, so errno is cleared first to keep a stale
    // value from being taken for it. If it is still 0 after a failure, EADDRNOTAVAIL stands in.
    errno = 0;
    int bound = port;
    if (port == 0)
        bound = m_impl->server.bind_to_any_port(address);
    else if (!m_impl->server.bind_to_port(address, port))
        bound = -1;
    if (bound <= 0) {
        const int code = errno ? errno : EADDRNOTAVAIL;
        throw NetError(code, "Cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(code));
    }
    // The library listens with a backlog of five: a burst of clients would
    // find connections dropped before a thread could take them.
    ::listen(m_impl->server.listeningSocket(), SOMAXCONN);
    return bound;
}

// Blocks the calling thread until stop() is called from another one.
bool HttpServer::run() { return m_impl->server.listen_after_bind(); }

void HttpServer::stop() { m_impl->server.stop(); }

}  // namespace quillo::net
