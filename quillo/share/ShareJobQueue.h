#pragma once

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Date.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/foundation/Json.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::pdf {
class PDFEngine;
}

namespace quillo::share {

// The one file-name rule of sharing, for uploads, downloads and job outputs:
// the last "/" component, backslashes as "-", control characters removed,
// white space trimmed, leading dots dropped, "Received" when nothing is left,
// at most 120 user-perceived characters and 200 bytes of UTF-8 (cut at a
// character boundary, so with a number added it stays below the system's 255
// bytes), an extension of up to 16 bytes kept whole at the end.
std::string safeFileName(std::string_view name);

// A check of the runner that refuses a job; what() is the message the browser shows.
class ShareJobError : public std::runtime_error {
public:
    enum class Kind { badOptions, noSource, needsTwoFiles };
    ShareJobError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) { }
    static ShareJobError badOptions(const std::string& message) { return {Kind::badOptions, message}; }
    static ShareJobError noSource() { return {Kind::noSource, "That file is no longer on the phone."}; }
    static ShareJobError needsTwoFiles() { return {Kind::needsTwoFiles, "Merging needs at least two files."}; }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The jobs a paired browser asks the phone to run, for one share server. The
// automatic ones run one at a time, in the order they were added, through
// run(); their result files go into the outbox. Main executor only.
class ShareJobQueue {
public:
    using Path = std::filesystem::path;
    using TimePoint = std::chrono::system_clock::time_point;

    enum class Status { queued, running, done, failed, cancelled, waitingOnPhone };
    enum class Operation {
        compress, split, merge, reorder, rotate, pageNumbers, watermark, password, toImages, ocr, signature, addImage
    };

    struct Output {
        std::string id;
        std::string name;
        Path url;
        std::int64_t byteCount = 0;
        friend bool operator==(const Output&, const Output&) = default;
    };

    struct Job {
        std::string id;
        Operation operation = Operation::compress;
        std::string sourceName;
        std::int64_t sourceBytes = 0;
        Status status = Status::queued;
        double progress = 0;
        std::vector<Output> outputs;
        std::optional<std::string> text;
        std::optional<std::string> error;
        TimePoint created;
        std::optional<TimePoint> finished;
        std::optional<std::int64_t> resultBytes;
        bool keptOriginal = false;
        std::optional<storage::StoredDocument> subject;
        std::optional<std::int64_t> baselineBytes;
        std::optional<foundation::Date> baselineModified;

        bool needsHands() const;
        // What the browser polls; at most 200,000 characters of text.
        foundation::Json jsonObject() const;
    };

    struct RunResult {
        std::vector<Output> outputs;
        std::optional<std::string> text;
        std::optional<std::int64_t> resultBytes;
        bool keptOriginal = false;
    };

    static constexpr std::size_t kTextLimit = 200'000;
    // "order" and "ranges" beyond this many entries are refused.
    static constexpr std::size_t kEntryLimit = 10'000;

    // `outbox` is created (with its parents) when missing; a failure is left
    // for the first output to report. The engine and `documents` must outlive the queue.
    ShareJobQueue(Path outbox, pdf::PDFEngine& engine, storage::FileStore documents,
                  std::function<TimePoint()> now = [] { return std::chrono::system_clock::now(); });
    ~ShareJobQueue();
    ShareJobQueue(const ShareJobQueue&) = delete;
    ShareJobQueue& operator=(const ShareJobQueue&) = delete;

    // Called after every change of jobs, cancelled ids or the draining flag.
    std::function<void()> onChange;

    const std::vector<Job>& jobs() const { return m_jobs; }
    const std::set<std::string>& cancelled() const { return m_cancelled; }
    bool isDraining() const { return m_isDraining; }
    const Path& outbox() const { return m_outbox; }

    std::string add(Operation operation, std::vector<Path> inputs, std::string sourceName, std::int64_t sourceBytes,
                    foundation::Json options, std::optional<storage::StoredDocument> subject);
    std::optional<Job> job(const std::string& id) const;
    void cancel(const std::string& id);
    std::vector<Job> jobsWaitingOnPhone() const;
    bool subjectChanged(const std::string& id) const;
    void sendBack(const std::string& id);
    void decline(const std::string& id);
    // Moves (copy false; copied when the move fails) or copies the file into
    // the outbox as "<new id>-<safe name>". Throws the file system's error.
    Output makeOutput(const Path& from, bool copy, const std::optional<std::string>& name);
    std::optional<Output> output(const std::string& id) const;

    // Performs one automatic job with the browser's options; throws
    // ShareJobError for refused options and passes the engine's errors on.
    concurrency::Task<RunResult> run(Job job, std::vector<Path> inputs, foundation::Json options);

private:
    struct Pending {
        std::string id;
        std::vector<Path> inputs;
        foundation::Json options;
    };

    Job* find(const std::string& id);
    void changed();
    void drainNext();
    concurrency::Task<void> drain(Pending pending);

    Path m_outbox;
    pdf::PDFEngine& m_engine;
    storage::FileStore m_documents;
    std::function<TimePoint()> m_now;
    std::vector<Job> m_jobs;
    std::set<std::string> m_cancelled;
    bool m_isDraining = false;
    std::deque<Pending> m_pending;
    concurrency::TaskScope m_tasks;
};

std::string_view rawValue(ShareJobQueue::Status status);
std::string_view rawValue(ShareJobQueue::Operation operation);
std::optional<ShareJobQueue::Operation> operationFromRawValue(std::string_view raw);
std::string_view title(ShareJobQueue::Operation operation);
bool needsHands(ShareJobQueue::Operation operation);

}  // namespace quillo::share
