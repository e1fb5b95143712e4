#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// An HTTP/1.1 server for programs that answer a small API: routes by method
// and path pattern, request bodies capped, multipart uploads read as a
// stream, files answered in pieces. Handlers run on the server's own pool
// of threads, several at once.
namespace quillo::net {

class HttpServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::vector<std::string> captures;  // the pattern's groups, in order
        std::string remoteAddress;
        std::function<std::string(std::string_view name)> header;  // "" when absent
        std::optional<std::uint64_t> contentLength;
    };

    // A file answered as the body: read in pieces from an open descriptor,
    // so it may be removed while it is sent. `finished` learns whether the
    // whole file reached the client.
    struct FileBody {
        std::filesystem::path path;
        std::function<void(bool complete)> finished;
    };

    struct Response {
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
        std::optional<FileBody> file;
        std::vector<std::pair<std::string, std::string>> headers;
    };

    // One part of a multipart/form-data body, as its headers announce it.
    struct Part {
        std::string name;
        std::string fileName;
        std::string contentType;
    };
    // Reads the body's parts in order: `onPart` at each part's start, then
    // `onData` for its bytes, piece by piece. Either returning false stops
    // reading, and the connection ends with the answer (so a handler that
    // refuses a body it can still take in reads it to its end instead).
    // Returns false when the body was not a well-formed multipart body, was
    // cut short or was stopped.
    using PartReader = std::function<bool(const std::function<bool(const Part&)>& onPart,
                                          const std::function<bool(std::span<const char>)>& onData)>;

    using Handler = std::function<Response(const Request&)>;
    using UploadHandler = std::function<Response(const Request&, const PartReader& parts)>;
    // Consulted before any route: an answer here is sent instead of the
    // route's. A body of a stated length within the cap is read (and
    // dropped) first, so that the client is done sending and reads the
    // answer; a body without a length or past the cap is never read: a
    // client that asked to continue ("Expect: 100-continue") gets the
    // answer before sending, any other the answer and the connection's end.
    using Gate = std::function<std::optional<Response>(const Request&)>;

    struct Options {
        std::size_t maxBodyBytes = 100u << 20;  // larger bodies are answered 413
        int threads = 16;
        std::chrono::seconds readTimeout{30};
        std::chrono::seconds writeTimeout{30};
        std::chrono::seconds keepAlive{2};
    };

    explicit HttpServer(Options options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Patterns are ECMAScript regular expressions matched against the whole path.
    void route(std::string method, const std::string& pattern, Handler handler);
    void routeUpload(const std::string& pattern, UploadHandler handler);  // POST
    void setGate(Gate gate);
    // Answers a handler's exception with this instead of a bare 500.
    void setFailureAnswer(std::function<Response()> answer);

    // Binds and listens: connections queue from the moment it returns.
    // Port 0 takes a free port. Returns the port; throws NetError.
    int bind(const std::string& address, int port);
    // Serves until stop(); returns false when serving failed to start.
    bool run();
    void stop();  // any thread

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quillo::net
