/*
 * Converts a PDF to an Office format through an HTTP service. A job goes through upload, poll and
 * download; upload returns the job id that the later calls, remove included, put into their URL
 * path. Stages reach the caller through OnStage, and progress made on the client's thread passes
 * through a ProgressReports that is closed before the transfer's coroutine goes on. check turns
 * bad HTTP statuses into a Failure with text for the user, and mapError does the same for
 * transport errors and a full disk.
 */
#include "quillo/cloud/CloudConvert.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/FileDescriptors.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"
#include "platform/net/HttpClient.h"
#include "quillo/storage/FileStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace quillo::cloud {

using namespace std::chrono_literals;
using Stage = CloudConvert::Stage;
using Failure = CloudConvert::Failure;

namespace {

// Progress reports handed from the client's thread to the caller's executor,
// one at a time and in the order they were made. Once closed, no report is
// delivered and none is still being delivered: the executor may be a pool
// that runs two tasks at once, and the caller may be gone the moment its
// transfer has ended.
class ProgressReports : public std::enable_shared_from_this<ProgressReports> {
public:
    // Make it on the caller's executor: that one is remembered as the place for deliveries, with
    // the shared pool standing in when there is none.
    explicit ProgressReports(CloudConvert::OnStage onStage)
        : m_onStage(std::move(onStage)),
          m_home(concurrency::currentExecutor() ? concurrency::currentExecutor() : &concurrency::ThreadPool::shared())
    {
    }

    // From any thread; never waits for a report being delivered.
    void post(Stage stage)
    {
        {
            std::lock_guard lock(m_queueMutex);
            m_pending.push_back(std::move(stage));
        }
        // The captured self keeps the object alive until this delivery has run, even after the
        // transfer has let go of it.
        m_home->post([self = shared_from_this()] { self->deliver(); });
    }

    void close()
    {
        // Waits for a delivery that is under way. It must not be called from inside onStage, where
        // the same thread already holds this mutex.
        std::lock_guard lock(m_deliveryMutex);
        m_open = false;
    }

private:
    void deliver()
    {
        // Taken before the queue is emptied. If a pool thread took its batch first and waited
        // afterwards, another thread could deliver a later batch ahead of it.
        std::lock_guard delivering(m_deliveryMutex);
        std::vector<Stage> reports;
        {
            std::lock_guard lock(m_queueMutex);
            // One delivery takes whatever has gathered, so after three quick posts the first may
            // deliver all three and the other two find nothing. The callbacks run without the
            // queue lock, which keeps post from waiting on them.
            reports.swap(m_pending);
        }
        for (const Stage& stage : reports)
            if (m_open)
                m_onStage(stage);
    }

    std::mutex m_deliveryMutex;  // held while reports are delivered, and to close
    bool m_open = true;
    std::mutex m_queueMutex;
    std::vector<Stage> m_pending;
    CloudConvert::OnStage m_onStage;
    concurrency::Executor* m_home;
};

}  // namespace

// These words serve twice: as the upload form's format field and as the extension of the
// downloaded file. A change here alters both.
std::string_view CloudConvert::rawValue(Format format)
{
    switch (format) {
    case Format::docx: return "docx";
    case Format::xlsx: return "xlsx";
    case Format::pptx: return "pptx";
    }
    return "docx";
}

// Compares against rawValue itself, so the spellings live in one place. The match is exact: "DOCX"
// gives nullopt.
std::optional<CloudConvert::Format> CloudConvert::formatFromRawValue(std::string_view raw)
{
    for (const Format format : {Format::docx, Format::xlsx, Format::pptx})
        if (rawValue(format) == raw)
            return format;
    return std::nullopt;
}

// The name for messages to the user, as in mapError's offline text; rawValue is the one for the
// server.
std::string_view displayWord(CloudConvert::Format format)
{
    switch (format) {
    case CloudConvert::Format::docx: return "Word";
    case CloudConvert::Format::xlsx: return "Excel";
    case CloudConvert::Format::pptx: return "PowerPoint";
    }
    return "Word";
}

// Maps the stages onto one bar: upload fills 0 to 0.22, conversion 0.22 to 0.85, download 0.85 to
// 0.99, and 1.0 is kept for finished. Converting at 0.5 gives 0.22 + 0.5 * 0.63 = 0.535. Queued
// sits at the end of the upload's share, so the bar does not step back between the two.
double Stage::overallFraction() const
{
    double value = 0;
    switch (kind) {
    case Kind::uploading: value = fraction * 0.22; break;
    case Kind::converting: value = 0.22 + fraction * 0.63; break;
    case Kind::downloading: value = 0.85 + fraction * 0.14; break;
    case Kind::queued: value = 0.22; break;
    case Kind::finished: value = 1.0; break;
    }
    // NaN would slip through both comparisons, hence the separate test; infinity also ends up as
    // 0.
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return value > 1 ? 1 : value;
}

// Compares the fields that matter for the kind and no others: two queued stages are equal whatever
// their fraction or page holds.
bool Stage::operator==(const Stage& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::uploading:
    case Kind::downloading: return fraction == other.fraction;
    case Kind::converting:
        return phase == other.phase && page == other.page && pages == other.pages && fraction == other.fraction;
    case Kind::queued:
    case Kind::finished: return true;
    }
    return true;
}

// A key that still begins with the placeholder word "REPLACE" counts as no key.
bool CloudConvert::Configuration::isConfigured() const
{
    return baseURL && !apiKey.empty() && !apiKey.starts_with("REPLACE");
}

// Takes https for any host and plain http for loopback hosts alone. The text comes back unchanged,
// trailing slashes included; endpoint strips those later.
std::optional<std::string> CloudConvert::acceptedBaseURL(std::string_view text)
{
    const auto parts = net::parseURL(text);
    if (!parts || parts->host.empty())
        return std::nullopt;
    // Exact: a scheme spelled in capitals is not the one we speak.
    const std::string_view scheme = text.substr(0, text.find(':'));
    if (scheme == "https" || (scheme == "http" && net::isLoopbackHost(parts->host)))
        return std::string(text);
    return std::nullopt;
}

// A stored string wins over the built-in value even when acceptedBaseURL refuses it: baseURL is
// then empty and isConfigured false, with no fallback to builtBaseURL. A stored value of another
// type counts as absent.
CloudConvert::Configuration CloudConvert::configuration(const foundation::UserDefaults& defaults,
                                                        std::string_view builtBaseURL, std::string_view builtAPIKey)
{
    Configuration configuration;
    const auto stored = defaults.getJson(kBaseURLKey);
    if (stored.is_string())
        configuration.baseURL = acceptedBaseURL(stored.get<std::string>());
    else if (!builtBaseURL.empty())
        configuration.baseURL = acceptedBaseURL(builtBaseURL);
    const auto key = defaults.getJson(kAPIKeyKey);
    configuration.apiKey = key.is_string() ? key.get<std::string>() : std::string(builtAPIKey);
    return configuration;
}

namespace {

std::string endpoint(const CloudConvert::Service& service, std::string_view path)
{
    std::string base = service.baseURL;
    // The base may end in one slash, several or none; the joined URL has exactly one before the
    // path.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/" + std::string(path);
}

// The four calls to the service are built here, so they share the key header and the loopback
// permission.
net::HttpRequest request(const CloudConvert::Service& service, std::string method, std::string_view path,
                         std::chrono::milliseconds timeout)
{
    net::HttpRequest r;
    r.method = std::move(method);
    r.url = endpoint(service, path);
    r.timeout = timeout;
    r.allowsLoopbackHTTP = true;  // acceptedBaseURL allowed http only for loopback
    r.headers.emplace_back("X-API-Key", service.apiKey);
    return r;
}

// A new file of the owner's only, refusing anything already at the path
// (another user's file or link in a shared folder).
int createPrivate(const std::filesystem::path& path)
{
    // O_EXCL fails when the path is taken, so a caller needs a fresh name, as in writeUploadBody,
    // or must remove the old file first, as download does in onHead.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw foundation::files::FileError(foundation::files::FileOperation::write, std::error_code(errno, std::generic_category()), path);
    return fd;
}

// The FileError carries errno, by which mapError recognises a full disk.
void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path)
{
    if (!foundation::files::writeAll(fd, bytes))
        throw foundation::files::FileError(foundation::files::FileOperation::write, std::error_code(errno, std::generic_category()), path);
}

// Sole owner of a file descriptor. It cannot be copied, as two owners would close the same number
// twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Makes a second close harmless: the destructor runs after an explicit close, when the
        // system may already have given the old number to another file.
        m_fd = -1;
    }

private:
    int m_fd;
};

// Gives the server's own explanation from a JSON error body. A body that does not parse, such as
// an HTML error page, gives nullopt, and check falls back on its fixed text.
std::optional<std::string> detailOf(const std::string& body)
{
    try {
        return foundation::required<std::string>(foundation::parseJson(body), "detail");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// The id comes from the server and goes into a URL path, so characters with a meaning there, such
// as '/', '?' and '%', are refused, and so are the path steps "." and "..". For example "a-1_b.2"
// passes and "a/b" does not.
bool CloudConvert::isValidJobId(std::string_view id)
{
    if (id.empty() || id.size() > 128 || id == "." || id == "..")
        return false;
    // The cast is needed because isalnum is undefined for negative values, which bytes above 0x7f
    // become where char is signed.
    for (const char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

std::string CloudConvert::uploadFileName(const std::filesystem::path& file)
{
    std::string name;
    for (const char c : file.filename().string())
        if (c != '"' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            name += c;
    return name;
}

// Returns for 200 to 299 and throws a Failure otherwise, redirects included. withBody is false
// where just the head has arrived, as in download; the fixed texts are used then. For 401, 404 and
// 423 the fixed text is used even if the server sent a detail.
void CloudConvert::check(const net::HttpResponse& response, bool withBody)
{
    const int status = response.status;
    if (status >= 200 && status <= 299)
        return;
    const auto detail = withBody && !response.body.empty() ? detailOf(response.body) : std::nullopt;
    switch (status) {
    case 401: throw Failure("This build of Quillo is not authorised with the conversion server.");
    case 404: throw Failure("The conversion expired before it could be downloaded. Please try again.");
    case 413: throw Failure(detail.value_or("The file is too large for the service."));
    case 415:
    case 422: throw Failure(detail.value_or("The server could not read this PDF."));
    case 423: throw Failure("This PDF is password protected. Remove the password first, then convert.");
    default:
        throw Failure(detail.value_or("The conversion server answered with an error (" + std::to_string(status) +
                                      ")."));
    }
}

// Turns an error into the one to show. Cancellation and Failure come back as the same pointer, so
// a caller can still tell a cancelled job from a failed one; an error of a kind not handled here
// also passes unchanged.
std::exception_ptr CloudConvert::mapError(std::exception_ptr error, Format format)
{
    try {
        // Throwing it again is how the type behind an exception_ptr is found out.
        std::rethrow_exception(error);
    } catch (const concurrency::CancellationError&) {
        return error;
    } catch (const Failure&) {
        return error;
    } catch (const net::TransportFailure& failure) {
        switch (failure.code()) {
        case net::TransportError::notConnectedToInternet:
        case net::TransportError::networkConnectionLost:
            return std::make_exception_ptr(Failure("No internet connection. Converting to " +
                                                   std::string(displayWord(format)) + " needs the Quillo server."));
        case net::TransportError::cannotFindHost:
        case net::TransportError::cannotConnectToHost:
        case net::TransportError::timedOut:
        case net::TransportError::secureConnectionFailed:
            return std::make_exception_ptr(
                Failure("The conversion server is not reachable right now. Please try again in a moment."));
        default: return std::make_exception_ptr(Failure(failure.what()));
        }
    } catch (const foundation::files::FileError& failure) {
        // The conversion's own files on this device (the upload's body, the
        // downloaded result) met a full disk: the device is told, not their
        // names or paths.
        if (foundation::files::isOutOfSpace(failure.code()))
            return std::make_exception_ptr(
                Failure("The file could not be saved. There may not be enough free space on this device."));
        return error;
    } catch (...) {
        return error;
    }
}

// Writes the multipart body to a file in the workspace, so that a large PDF need not be held in
// memory. On success the caller has to remove the file; on failure it is removed here.
std::filesystem::path CloudConvert::writeUploadBody(const std::filesystem::path& file, std::string_view boundary,
                                                    Format format, const std::filesystem::path& workspace)
{
    // The random part lets several uploads share a workspace without meeting createPrivate's
    // refusal of existing files.
    const auto bodyPath = workspace / ("upload-" + foundation::Uuid::random().text() + ".bin");
    Descriptor body(createPrivate(bodyPath));
    try {
        std::string head = "--" + std::string(boundary) +
                           "\r\nContent-Disposition: form-data; name=\"format\"\r\n\r\n" +
                           std::string(rawValue(format)) + "\r\n";
        head += "--" + std::string(boundary) + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                uploadFileName(file) + "\"\r\nContent-Type: application/pdf\r\n\r\n";
        writeAll(body.get(), head, bodyPath);
        foundation::files::ReadHandle pdf(file);
        // Copies in pieces of 1 MiB (1 << 20 bytes); a read of 0 bytes marks the end of the PDF.
        std::vector<char> chunk(1 << 20);
        for (;;) {
            const std::size_t read = pdf.read(chunk);
            if (read == 0)
                break;
            writeAll(body.get(), std::string_view(chunk.data(), read), bodyPath);
        }
        // The leading line break belongs to the delimiter and not to the part, so the PDF keeps
        // its exact bytes. The closing "--" marks the last boundary.
        writeAll(body.get(), "\r\n--" + std::string(boundary) + "--\r\n", bodyPath);
    } catch (...) {
        body.close();
        std::error_code ignored;
        // The error_code form does not throw, so a failed removal cannot hide the error that led
        // here.
        std::filesystem::remove(bodyPath, ignored);
        throw;
    }
    return bodyPath;
}

// Sends the PDF and returns the id of the job the server made. service is a reference used across
// suspensions, here and in poll and download, so the caller must keep it alive until the task
// ends.
concurrency::Task<std::string> CloudConvert::upload(const Service& service, std::filesystem::path file,
                                                    Format format, OnStage onStage)
{
    // Random, so that the delimiter is most unlikely to occur within the PDF's own bytes.
    const std::string boundary = "quillo-" + foundation::Uuid::random().text();
    const auto bodyPath = writeUploadBody(file, boundary, format, service.workspace);

    auto r = request(service, "POST", "v1/convert", 300s);
    r.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    r.bodyFile = bodyPath;
    onStage(Stage::uploading(0));

    // Progress comes from the client's thread; each report is handed back
    // here and dropped once the upload has moved past sending.
    const auto reports = std::make_shared<ProgressReports>(onStage);
    net::HttpStreaming streaming;
    streaming.onUploadProgress = [reports](std::uint64_t sent, std::uint64_t total) {
        reports->post(Stage::uploading(std::min(1.0, static_cast<double>(sent) / static_cast<double>(total))));
    };

    // The error is held instead of leaving at once, so that closing the reports and removing the
    // body file happen on both paths.
    std::exception_ptr failure;
    std::string id;
    try {
        const net::HttpResponse response = co_await service.http.send(std::move(r), std::move(streaming));
        check(response, true);
        std::optional<std::string> created;
        try {
            created = foundation::required<std::string>(foundation::parseJson(response.body), "id");
        } catch (const std::exception&) {
        }
        // A body that could not be parsed leaves created empty and ends here too, with the same
        // message as an unusable id.
        if (!created || !isValidJobId(*created))
            throw Failure("The server gave an unexpected answer.");
        id = *created;
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before queued is announced; otherwise a late uploading report could follow it and
    // move the stage backwards.
    reports->close();
    std::error_code ignored;
    std::filesystem::remove(bodyPath, ignored);
    if (failure)
        std::rethrow_exception(failure);
    onStage(Stage::queued());
    co_return id;
}

// Asks for the job's status until it is done. The other ways out are a Failure, cancellation, or
// too many failed attempts in a row. The pause comes first, so even the first question waits one
// interval.
concurrency::Task<void> CloudConvert::poll(const Service& service, std::string id, OnStage onStage)
{
    const auto r = request(service, "GET", "v1/convert/" + id, 60s);
    int failedInARow = 0;
    for (;;) {
        co_await service.clock.sleep(service.pollInterval);
        // Stops a task cancelled during the pause before it sends another request.
        co_await concurrency::checkCancellation();
        std::exception_ptr attemptFailure;
        try {
            const net::HttpResponse response = co_await service.http.send(r);
            check(response, true);
            const auto status = foundation::parseJson(response.body);
            const auto state = foundation::required<std::string>(status, "status");
            const double progress = foundation::required<double>(status, "progress");
            const int page = foundation::required<int>(status, "page");
            const int pages = foundation::required<int>(status, "pages");
            const auto error = foundation::optional<std::string>(status, "error");
            // Reset after the fields have been read, so an answer with status 200 but unreadable
            // content counts as a failed attempt.
            failedInARow = 0;
            if (state == "done") {
                // A short job can end between two polls: its last phase is
                // still shown whole before the download starts.
                if (pages > 0)
                    onStage(Stage::converting(Stage::Phase::writing, pages, pages, 1.0));
                co_return;
            }
            if (state == "failed" || state == "cancelled")
                throw Failure(error ? "The server could not convert this file. " + *error
                                    : "The server could not convert this file.");
            // clamp alone would let NaN through. A progress of 1.7 becomes 1.0; NaN and infinity
            // become 0.
            const double fraction = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
            // The server's "parsing" is shown as layout and "building" as writing. A state not
            // listed here is shown as queued, so an unfamiliar one does not end the job.
            if (state == "reading")
                onStage(Stage::converting(Stage::Phase::reading, page, pages, fraction));
            else if (state == "parsing")
                onStage(Stage::converting(Stage::Phase::layout, page, pages, fraction));
            else if (state == "building")
                onStage(Stage::converting(Stage::Phase::writing, page, pages, fraction));
            else
                onStage(Stage::queued());
        } catch (const concurrency::CancellationError&) {
            throw;
        } catch (const Failure&) {
            // An HTTP error status thrown by check also passes here, so a 500 ends the polling at
            // once. Transport errors and unreadable answers are the ones tried again.
            throw;
        } catch (...) {
            attemptFailure = std::current_exception();
        }
        if (attemptFailure) {
            // Five failures in a row are tolerated and the sixth is thrown: the count is 0 at the
            // first failure and 5 at the sixth. One good answer starts it over.
            if (failedInARow >= 5)
                std::rethrow_exception(attemptFailure);
            ++failedInARow;
        }
    }
}

// Streams the result into a file in the workspace and returns its path. onHead opens the file,
// onData fills it in blocks, and the coroutine writes the remainder once send has ended.
concurrency::Task<std::filesystem::path> CloudConvert::download(const Service& service, std::string id,
                                                                std::string name, Format format, OnStage onStage)
{
    auto r = request(service, "GET", "v1/convert/" + id + "/result", 60s);
    onStage(Stage::downloading(0));

    const auto result =
        service.workspace / (storage::FileStore::sanitizedFileName(name) + "." + std::string(rawValue(format)));
    // The whole state of the stream lives on the client's thread until the
    // transfer ends; only progress reports come back here.
    struct Sink {
        std::filesystem::path path;
        // Empty until onHead has accepted the answer.
        std::optional<Descriptor> file;
        std::vector<char> buffer;
        // Counts bytes handed to the file; those still in buffer are added by flush.
        std::uint64_t written = 0;
        std::int64_t expected = -1;
        std::shared_ptr<ProgressReports> reports;
        std::exception_ptr failure;

        void flush()
        {
            writeAll(file->get(), std::string_view(buffer.data(), buffer.size()), path);
            written += buffer.size();
            buffer.clear();
        }
    };
    auto sink = std::make_shared<Sink>();
    sink->path = result;
    sink->buffer.reserve(65'536);
    sink->reports = std::make_shared<ProgressReports>(onStage);

    net::HttpStreaming streaming;
    streaming.onHead = [sink](const net::HttpResponse& head) {
        try {
            // Checked before the old file is removed, so an error answer leaves an earlier result
            // at this path untouched.
            check(head, false);
            std::error_code ignored;
            std::filesystem::remove(sink->path, ignored);
            sink->file.emplace(createPrivate(sink->path));
        } catch (...) {
            // Kept for the coroutine to throw, since this callback runs on the client's thread.
            sink->failure = std::current_exception();
            return false;
        }
        sink->expected = head.expectedLength;
        return true;
    };
    streaming.onData = [sink](std::span<const char> bytes) {
        while (!bytes.empty()) {
            // Fills the buffer to exactly 65,536 bytes before writing. With 60,000 held and 10,000
            // arriving, 5,536 complete the block, which is flushed, and 4,464 stay for the next.
            const std::size_t room = 65'536 - sink->buffer.size();
            const std::size_t take = std::min(room, bytes.size());
            sink->buffer.insert(sink->buffer.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
            bytes = bytes.subspan(take);
            if (sink->buffer.size() == 65'536) {
                sink->flush();
                // Without a known length there is no fraction to give. A result smaller than one
                // block also reports nothing between 0 and 1.
                if (sink->expected > 0) {
                    const double fraction =
                        std::min(1.0, static_cast<double>(sink->written) / static_cast<double>(sink->expected));
                    sink->reports->post(Stage::downloading(fraction));
                }
            }
        }
    };

    std::exception_ptr failure;
    try {
        co_await service.http.send(std::move(r), std::move(streaming));
        if (sink->failure)
            std::rethrow_exception(sink->failure);
        if (!sink->file)  // an answer that never started a body still makes the file
            sink->file.emplace(createPrivate(result));
        // The last bytes seldom fill a whole block, so they are still waiting here. The stream has
        // ended, and this side may now touch the sink.
        if (!sink->buffer.empty())
            sink->flush();
    } catch (...) {
        failure = std::current_exception();
    }
    // Progress still queued behind us is not reported after the end.
    sink->reports->close();
    if (failure)
        std::rethrow_exception(failure);
    // The last flush is done, so written is the final size.
    if (sink->written == 0) {
        sink->file->close();
        throw Failure("The converted file came back empty.");
    }
    onStage(Stage::downloading(1));
    // Closed explicitly before the path is handed out, because the callbacks share the sink and
    // could keep the file open longer.
    sink->file->close();
    co_return result;
}

// Deletes the job on the server as a best effort: the status is not looked at and errors,
// cancellation included, are dropped. Service is taken by value, so this task may outlive the
// caller's copy.
concurrency::Task<void> CloudConvert::remove(Service service, std::string id)
{
    try {
        co_await service.http.send(request(service, "DELETE", "v1/convert/" + id, 60s));
    } catch (...) {
    }
}

}  // namespace quillo::cloud
