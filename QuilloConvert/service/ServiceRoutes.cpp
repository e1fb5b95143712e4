/*
 * Puts a job store behind HTTP routes. A gate looks at each request first, for the key and for
 * uploads that have no chance, and then a handler per route asks the store and words the answer.
 * An upload is written to its slot's file while it arrives, judged once reading has ended, and
 * submitted as a job whose id the client uses for status, result and removal. The handlers hold
 * the store by reference, so it must outlive them; limits and key are copied in.
 */
#include "QuilloConvert/service/ServiceRoutes.h"

#include "platform/crypto/HMAC.h"
#include "platform/crypto/SHA256.h"
#include "platform/foundation/FileDescriptors.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quillo::convert::service {

using Response = net::HttpServer::Response;
using Request = net::HttpServer::Request;

namespace {

const foundation::Logger& routesLog()
{
    static const foundation::Logger logger("convert-service");
    return logger;
}

Response json(int status, const foundation::Json& body)
{
    Response r;
    r.status = status;
    r.body = body.dump();
    return r;
}

Response detail(int status, const std::string& text) { return json(status, {{"detail", text}}); }

Response busy()
{
    Response r = detail(503, "The conversion service is busy. Please try again in a moment.");
    r.headers.emplace_back("Retry-After", "5");
    return r;
}

// Whole units of 1048576 bytes, rounded down: the default limit of 100 << 20 reads "100 MB".
std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

bool isUpload(const Request& request) { return request.method == "POST" && request.path == "/v1/convert"; }

}  // namespace

bool keysMatch(std::string_view given, std::string_view expected)
{
    // Digests first, so that the comparison's time says nothing about the
    // length of the key either.
    const auto a = crypto::sha256(given);
    const auto b = crypto::sha256(expected);
    return crypto::constantTimeEqual(a, b) && given.size() == expected.size();
}

void installRoutes(net::HttpServer& server, JobStore& jobs, const Limits& limits, std::string key)
{
    // The key comes first, so a caller without it learns neither the size limit nor how busy the
    // service is. An empty optional lets the request go on to its route.
    server.setGate([key = std::move(key), &jobs, limits](const Request& request) -> std::optional<Response> {
        if (!keysMatch(request.header("X-API-Key"), key)) {
            routesLog().info("refused a request without the key from " + request.remoteAddress);
            return detail(401, "A valid X-API-Key is required.");
        }
        if (isUpload(request)) {
            // The length covers the whole multipart body, so 64 KiB are allowed for boundaries,
            // part headers and the format field. A request without a length passes here and is
            // held to the limit while its bytes are counted.
            if (request.contentLength && *request.contentLength > limits.maxUploadBytes + 64 * 1024)
                return detail(413, "The file is too large for the service (at most " + megabytes(limits.maxUploadBytes) + ").");
            if (jobs.isFull())
                return busy();
        }
        return std::nullopt;
    });
    server.setFailureAnswer([] { return detail(500, "The conversion service failed on this request."); });

    server.routeUpload("/v1/convert", [&jobs, limits](const Request&, const net::HttpServer::PartReader& parts) {
        // The gate's isFull() reserved nothing, and other uploads may have come in since, so this
        // can still come back empty.
        auto upload = jobs.beginUpload();
        if (!upload) {
            // Taken in to its end, so that the client reads the refusal.
            parts([](const net::HttpServer::Part&) { return true; }, [](std::span<const char>) { return true; });
            return busy();
        }
        // The bytes arrive without their part's name, so the name is kept here from one callback
        // to the next.
        std::string part;
        std::string formatText;
        bool formatTooLong = false, twoFiles = false, notPDF = false, tooLarge = false, writeFailed = false;
        int fd = -1;
        std::uint64_t written = 0;
        std::string head;
        // Either callback returns false to give up the rest. The flags set beside it say why, and
        // the answer is chosen after the reading.
        const bool complete = parts(
            [&](const net::HttpServer::Part& p) {
                part = p.name;
                if (part == "format")
                    formatText.clear();
                if (part != "file")
                    return true;
                if (fd >= 0 || notPDF) {
                    twoFiles = fd >= 0;
                    part = "ignored";  // the rest is read and dropped
                    return true;
                }
                // O_EXCL and O_NOFOLLOW make the open fail if something, even a link, is already
                // at that path; 0600 keeps the document to the service's own user.
                fd = ::open(upload->pdf().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                writeFailed = fd < 0;
                return fd >= 0;
            },
            [&](std::span<const char> bytes) {
                if (part == "format") {
                    // Keeps 17 characters at most, one more than allowed: enough to tell that a
                    // value is too long without storing all of it.
                    if (formatText.size() <= 16)
                        formatText.append(bytes.data(), std::min<std::size_t>(bytes.size(), 17 - formatText.size()));
                    formatTooLong = formatText.size() > 16;
                    return true;
                }
                if (part != "file" || notPDF)
                    return true;
                // The first five bytes may come in several pieces. "%P" is a fitting start and
                // waits for more, while "%PX" is refused at once.
                if (head.size() < 5) {
                    head.append(bytes.data(), std::min<std::size_t>(5 - head.size(), bytes.size()));
                    if (!std::string_view("%PDF-").starts_with(head)) {
                        notPDF = true;  // nothing of it is kept; the rest is read and dropped
                        return true;
                    }
                }
                // Counted before writing, so the file never grows past the limit; exactly
                // maxUploadBytes still passes.
                written += bytes.size();
                if (written > limits.maxUploadBytes) {
                    tooLarge = true;
                    return false;
                }
                if (!foundation::files::writeAll(fd, std::string_view(bytes.data(), bytes.size()))) {
                    writeFailed = true;
                    return false;
                }
                return true;
            });
        // A late write error may show up only at close, so it counts as a failed write.
        if (fd >= 0 && ::close(fd) != 0)
            writeFailed = true;
        // The order matters: a file too large or a failed write also leaves complete false, and
        // would be reported as a malformed form if that test came first.
        if (tooLarge)
            return detail(413, "The file is too large for the service (at most " + megabytes(limits.maxUploadBytes) + ").");
        // The second half catches a file that ended within its first five bytes, such as an empty
        // one or just "%PD".
        if (notPDF || (complete && fd >= 0 && head != "%PDF-"))
            return detail(415, "Only PDF files can be converted.");
        if (writeFailed)
            return detail(507, "The conversion service has no room for this file right now.");
        if (!complete || twoFiles)
            return detail(400, "The upload must be a multipart form with one \"format\" and one \"file\".");
        // Judged only now, because the format part may come after the file.
        const auto format = formatTooLong ? std::nullopt : outputFormat(formatText);
        if (!format)
            return detail(422, "The format must be docx, xlsx or pptx.");
        if (fd < 0)
            return detail(422, "The upload holds no PDF file.");
        const std::string id = jobs.submit(std::move(upload), *format);
        return json(201, {{"id", id}});
    });

    // The class has no slash, so an id cannot run on into "/result".
    const std::string idPattern = "/v1/convert/([A-Za-z0-9._-]{1,128})";
    server.route("GET", idPattern, [&jobs](const Request& request) {
        const auto status = jobs.status(request.captures.at(0));
        if (!status)
            return detail(404, "No such conversion: it may have expired.");
        foundation::Json body{{"status", status->status}, {"progress", status->progress}, {"page", status->page},
                              {"pages", status->pages}, {"error", nullptr}};
        if (status->error)
            body["error"] = *status->error;
        return json(200, body);
    });
    server.route("GET", idPattern + "/result", [&jobs](const Request& request) {
        const std::string id = request.captures.at(0);
        const auto result = jobs.result(id);
        switch (result.state) {
        case JobStore::Result::State::unknown: return detail(404, "No such conversion: it may have expired.");
        case JobStore::Result::State::notReady: return detail(409, "The conversion has no result yet.");
        case JobStore::Result::State::ready: break;
        }
        Response r;
        r.contentType = std::string(contentType(result.format));
        r.headers.emplace_back("Content-Disposition",
                               "attachment; filename=\"converted." + std::string(rawValue(result.format)) + "\"");
        // The store hears of the download only when the whole file went out, so a broken-off
        // transfer does not count as one. id is captured by value because the handler has returned
        // by then.
        r.file = net::HttpServer::FileBody{result.file, [&jobs, id](bool complete) {
                                               if (complete)
                                                   jobs.downloaded(id);
                                           }};
        return r;
    });
    server.route("DELETE", idPattern, [&jobs](const Request& request) {
        const std::string id = request.captures.at(0);
        if (!jobs.remove(id))
            return detail(404, "No such conversion: it may have expired.");
        return json(200, {{"id", id}, {"status", "cancelled"}});
    });
}

}  // namespace quillo::convert::service
