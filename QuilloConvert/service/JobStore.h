#pragma once

#include "QuilloConvert/service/Conversions.h"
#include "QuilloConvert/service/ServiceOptions.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The service's conversion jobs: each in a private folder under the state
// directory, waiting in a bounded queue, converted by a bounded pool of
// workers, each conversion in a process of its own with memory, processor
// time and file size limits and a time-out. Results go once downloaded or
// once their time to live is over; failures and cancellations are kept, without
// files, as long. Safe to use from any thread.
namespace quillo::convert::service {

struct JobStatus {
    std::string status;  // "queued", "reading", "parsing", "building", "done", "failed", "cancelled"
    double progress = 0;
    int page = 0;
    int pages = 0;
    std::optional<std::string> error = std::nullopt;
};

class JobStore {
public:
    struct Settings {
        std::filesystem::path stateDir;
        Limits limits;
        // The program a job's process runs: it is given
        // --run-job FORMAT PDF RESULT FOLDER MAXPAGES.
        std::filesystem::path program;
    };

    // Makes the state directory (owner only), locks it against a second
    // service and empties its jobs folder of what an earlier run left;
    // throws std::filesystem::filesystem_error.
    explicit JobStore(Settings settings);
    // Ends every running conversion and removes every job's folder.
    ~JobStore();
    JobStore(const JobStore&) = delete;
    JobStore& operator=(const JobStore&) = delete;

    // Room for one upload, held until it is submitted or dropped.
    class Upload {
    public:
        ~Upload();
        Upload(const Upload&) = delete;
        Upload& operator=(const Upload&) = delete;
        const std::filesystem::path& pdf() const { return m_pdf; }
        const std::string& id() const { return m_id; }

    private:
        friend class JobStore;
        Upload(JobStore& store, std::string id, std::filesystem::path folder);
        JobStore* m_store;
        std::string m_id;
        std::filesystem::path m_folder;
        std::filesystem::path m_pdf;
        bool m_submitted = false;
    };

    // Null when the service holds as many jobs as it may.
    std::unique_ptr<Upload> beginUpload();
    bool isFull() const;
    // Queues the uploaded PDF; returns the job's id.
    std::string submit(std::unique_ptr<Upload> upload, OutputFormat format);

    std::optional<JobStatus> status(const std::string& id) const;

    struct Result {
        enum class State { ready, notReady, unknown } state = State::unknown;
        std::filesystem::path file;
        OutputFormat format = OutputFormat::docx;
    };
    Result result(const std::string& id) const;
    // The result reached its client: the job goes.
    void downloaded(const std::string& id);
    // Cancels a job that is waiting or running (its process ends) and
    // removes its files; false for an unknown job.
    bool remove(const std::string& id);

    // Job folders and records held now (for tests and the log).
    std::size_t heldJobs() const;

private:
    struct Job {
        std::string id;
        OutputFormat format = OutputFormat::docx;
        std::filesystem::path folder;
        JobStatus status{"queued"};
        int pid = 0;  // the running conversion's process group
        bool cancelled = false;
        bool hasFiles = true;
        std::chrono::steady_clock::time_point created;
        std::chrono::steady_clock::time_point finished;
    };

    void work();
    void sweep();
    void run(const std::string& id);
    void finish(Job& job, std::string status, std::optional<std::string> error);
    void dropFiles(Job& job);
    void dropUpload(const std::string& id, const std::filesystem::path& folder);
    std::filesystem::path jobsFolder() const { return m_settings.stateDir / "jobs"; }

    Settings m_settings;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_sweepWake;
    std::map<std::string, std::shared_ptr<Job>> m_jobs;
    std::deque<std::string> m_queue;
    int m_uploading = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
    std::thread m_sweeper;
    int m_lock = -1;  // held on the state directory's lock file while the store lives
};

// A new job id: 128 random bits as 32 lower-case hexadecimal digits.
std::string newJobId();
bool isJobId(std::string_view text);

// The job process's side: runs one conversion, writing a line per progress
// report ("reading 3 10") to standard output and, when it fails, one line
// "error " and the reason. Returns the process's exit code.
int runJobProcess(const std::vector<std::string>& arguments);

}  // namespace quillo::convert::service
