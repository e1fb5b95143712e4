#pragma once

#include "platform/foundation/Json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The message layer of the share server: one HTTP/1.1 request per
// connection, read from the bytes received so far, and the bytes of its
// answer. Pure functions; any thread. Bytes are carried in std::string.
namespace quillo::share::http {

// The most a request body may be: 200 MiB.
inline constexpr std::int64_t kBodyLimit = 209'715'200;

struct Request {
    std::string method;  // upper-cased
    std::string path;    // before the "?", percent-decoded (raw when that fails)
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // names lower-cased and trimmed
    std::string body;

    // The "cookie" header's pairs; values kept as sent.
    std::map<std::string, std::string> cookies() const;
    // A header by its lower-case name, or nothing.
    std::optional<std::string> header(const std::string& name) const;
};

struct FilePart {
    std::string filename;     // exactly as the browser sent it
    std::string contentType;  // "application/octet-stream" when the part has none
    std::string data;
};

using Headers = std::map<std::string, std::string>;

struct Response {
    int status = 200;
    Headers headers;  // names as written, one value per name
    std::string body;
};

// A request head (the bytes before the empty line) and the body length it
// declares: the Content-Length as sent, negative or unreadable counting as 0,
// too large for 64 bits also 0.
struct Head {
    Request request;
    std::int64_t declaredLength = 0;
};

// Reads a head without its final CR LF CR LF; nothing when it is not UTF-8,
// its request line has fewer than two tokens, or its body's framing is not one
// Content-Length (a Transfer-Encoding, or two Content-Length values that differ).
std::optional<Head> parseHead(std::string_view head);

// Where the head of `buffer` ends (the index just past its CR LF CR LF),
// searching from `from`; nothing while it has not arrived.
std::optional<std::size_t> headEnd(std::string_view buffer, std::size_t from = 0);

// All bytes received so far: nothing while the head is incomplete or when it
// is unreadable; otherwise the request, whose body holds at most the expected
// length, and that length (the declared one limited to kBodyLimit).
std::optional<std::pair<Request, std::int64_t>> parse(std::string_view buffer);

// A field of an application/x-www-form-urlencoded body; the first item of that
// exact name with a value decides.
std::optional<std::string> formValue(std::string_view name, std::string_view body);

// The uploaded files of a multipart/form-data body, in body order; parts
// without a quoted file name are left out.
std::vector<FilePart> fileParts(std::string_view body, std::string_view contentType);
std::optional<std::string> boundary(std::string_view contentType);
// A header of one multipart part's header block.
std::optional<std::string> headerValue(std::string_view lowerCaseName, std::string_view headerBlock);

// A compact JSON answer ("{}" when the value cannot be written).
Response json(const foundation::Json& value, int status = 200, const std::optional<std::string>& setCookie = {});
// A short plain-text answer.
Response text(int status, std::string_view body);
// An HTML page.
Response html(int status, std::string page, const std::optional<std::string>& setCookie = {});

// The response head: status line, the caller's headers with the fixed ones set
// over them (Content-Length, Connection, X-Content-Type-Options,
// X-Frame-Options, Cache-Control, Referrer-Policy "same-origin"), sorted by name, and the
// empty line. Cache-Control is "no-store" unless the caller names another
// policy (the thumbnails' short private cache).
std::string responseHead(int status, const Headers& headers, std::int64_t contentLength,
                         std::string_view cacheControl = "no-store");
std::string_view reasonPhrase(int status);

// Percent-decoding; nothing for a "%" without two hex digits or a result that
// is not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text);
bool isValidUtf8(std::string_view text);

}  // namespace quillo::share::http
