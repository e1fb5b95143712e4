#pragma once

#include "platform/concurrency/Task.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillo::concurrency {
class Clock;
}
namespace quillo::foundation {
class UserDefaults;
}
namespace quillo::net {
class HttpClient;
struct HttpResponse;
}

namespace quillo::cloud {

// The client of the office-file conversion service: upload a PDF to make a
// job, poll it, download the result, delete a job given up. It keeps no
// state between calls: the job id is the caller's only handle.
struct CloudConvert {
    enum class Format { docx, xlsx, pptx };
    static std::string_view rawValue(Format format);
    static std::optional<Format> formatFromRawValue(std::string_view raw);

    // Where a conversion stands.
    struct Stage {
        enum class Kind { uploading, converting, downloading, queued, finished };
        enum class Phase { reading, layout, writing };

        Kind kind = Kind::queued;
        double fraction = 0;  // uploading, converting, downloading
        Phase phase = Phase::reading;
        int page = 0;
        int pages = 0;

        static Stage uploading(double fraction) { return {Kind::uploading, fraction}; }
        static Stage converting(Phase phase, int page, int pages, double fraction)
        {
            return {Kind::converting, fraction, phase, page, pages};
        }
        static Stage downloading(double fraction) { return {Kind::downloading, fraction}; }
        static Stage queued() { return {Kind::queued}; }
        static Stage finished() { return {Kind::finished}; }

        // One number for the whole conversion: uploading 0 to 0.22,
        // converting to 0.85, downloading to 0.99, finished 1.
        double overallFraction() const;
        bool operator==(const Stage& other) const;
    };

    // The client's one error; its message is what users see.
    class Failure : public std::runtime_error {
    public:
        explicit Failure(std::string message) : std::runtime_error(message), m_message(std::move(message)) { }
        const std::string& message() const { return m_message; }

    private:
        std::string m_message;
    };

    static constexpr std::string_view kBaseURLKey = "QuilloConvertBaseURL";
    static constexpr std::string_view kAPIKeyKey = "QuilloConvertAPIKey";

    // The user defaults' value for a key, else the build's.
    struct Configuration {
        std::optional<std::string> baseURL;
        std::string apiKey;
        bool isConfigured() const;
    };
    // The base URL is accepted with https, or with http on 127.0.0.1 or
    // localhost (a local service); a rejected user value does not fall
    // back to the build's.
    static Configuration configuration(const foundation::UserDefaults& defaults, std::string_view builtBaseURL,
                                       std::string_view builtAPIKey);
    static std::optional<std::string> acceptedBaseURL(std::string_view text);

    // One conversion's connection to the service.
    struct Service {
        std::string baseURL;
        std::string apiKey;
        net::HttpClient& http;
        concurrency::Clock& clock;
        // A folder of the user's own (0700): upload bodies and results.
        std::filesystem::path workspace;
        std::chrono::nanoseconds pollInterval = std::chrono::milliseconds(700);
    };

    // Stage reports, on the awaiting executor. Reports of a run that has
    // moved on are dropped: `current` false drops the rest.
    using OnStage = std::function<void(const Stage&)>;

    static concurrency::Task<std::string> upload(const Service& service, std::filesystem::path file, Format format,
                                                 OnStage onStage);
    static concurrency::Task<void> poll(const Service& service, std::string id, OnStage onStage);
    static concurrency::Task<std::filesystem::path> download(const Service& service, std::string id,
                                                            std::string name, Format format, OnStage onStage);
    // Never throws; the answer is ignored.
    static concurrency::Task<void> remove(Service service, std::string id);

    // A failure for an HTTP answer outside 200…299 (with the body's
    // "detail" where the status allows it).
    static void check(const net::HttpResponse& response, bool withBody);
    // The error to show for what a conversion threw; the offline text
    // names the format.
    static std::exception_ptr mapError(std::exception_ptr error, Format format);

    // The multipart body of an upload, written into a new file of the
    // workspace that nobody else can have made or linked.
    static std::filesystem::path writeUploadBody(const std::filesystem::path& file, std::string_view boundary,
                                                 Format format, const std::filesystem::path& workspace);
    // Job ids the service hands out: [A-Za-z0-9._-]{1,128}, not "." or "..".
    static bool isValidJobId(std::string_view id);
    // The file name sent with the upload: no double quotes, no control characters.
    static std::string uploadFileName(const std::filesystem::path& file);
};

std::string_view displayWord(CloudConvert::Format format);  // "Word", "Excel", "PowerPoint"

}  // namespace quillo::cloud
