#pragma once

#include "platform/concurrency/Task.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An HTTPS client on libcurl: one thread of the client's own drives every
// transfer, and each operation resumes its caller on the executor it was
// awaited from.
namespace quillo::net {

// What went wrong below HTTP, in the families callers tell apart.
enum class TransportError {
    notConnectedToInternet,
    networkConnectionLost,
    cannotFindHost,
    cannotConnectToHost,
    timedOut,
    secureConnectionFailed,
    unsupportedURL,      // not a URL, or a scheme this client does not speak
    tooManyRedirects,
    responseTooLarge,    // the answer went past the request's limit
    other,
};
std::string_view description(TransportError error);

class TransportFailure : public std::runtime_error {
public:
    explicit TransportFailure(TransportError code)
        : std::runtime_error(std::string(description(code))), m_code(code) { }
    TransportError code() const { return m_code; }

private:
    TransportError m_code;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    // The longest the transfer may stand still: connecting, or no byte
    // moving either way. A long upload that keeps moving never times out.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
    std::string body;
    // Sent from this file instead of `body`, read as it goes out.
    std::optional<std::filesystem::path> bodyFile;
    // Plain http to 127.0.0.1 or localhost (a local service); every other
    // request, and every redirect, is https only.
    bool allowsLoopbackHTTP = false;
    // An answer body longer than this fails with responseTooLarge.
    std::uint64_t maxBodyBytes = UINT64_MAX;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;     // names in lower case, of the final answer only
    std::string body;        // empty when the body was streamed
    std::int64_t expectedLength = -1;  // Content-Length, or -1 when not stated

    std::optional<std::string> header(std::string_view lowerCaseName) const;
};

// Callbacks of one transfer. They run on the client's thread: they should
// do little and post anything else.
struct HttpStreaming {
    // The status and headers, before the first body byte; returning false
    // ends the transfer there (the response then comes back without body).
    std::function<bool(const HttpResponse& head)> onHead;
    // Body bytes as they arrive, instead of collecting them. An exception
    // thrown here fails the transfer with that exception.
    std::function<void(std::span<const char> bytes)> onData;
    // Bytes of the request body sent so far, of `total`.
    std::function<void(std::uint64_t sent, std::uint64_t total)> onUploadProgress;
};

class HttpClient {
public:
    struct Options {
        // Trust only the certificates of this file instead of the system's.
        // Verification itself is never switched off.
        std::optional<std::filesystem::path> caFile;
    };

    explicit HttpClient(Options options = {});
    // Ends the running transfers with a cancellation and joins the thread.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process-wide client with the system's certificates.
    static HttpClient& shared();

    // Sends the request and returns the answer, whatever its status. Throws
    // TransportFailure, CancellationError when the awaiting task is
    // cancelled (also mid-transfer), a file error for an unreadable body
    // file, or what a streaming callback threw.
    concurrency::Task<HttpResponse> send(HttpRequest request, HttpStreaming streaming = {});

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

// The scheme and host of an absolute URL, both in lower case; nothing when
// the text is not one.
struct URLParts {
    std::string scheme;
    std::string host;
    std::string path;
};
std::optional<URLParts> parseURL(std::string_view url);
bool isLoopbackHost(std::string_view host);

}  // namespace quillo::net
