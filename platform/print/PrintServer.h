#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillo::print {

// The answer of a job submission: the job's number, or why there is none.
struct SubmitResult {
    int jobId = 0;      // 0 when nothing was queued
    std::string error;  // the print system's message when nothing was queued

    bool ok() const { return jobId > 0; }
};

// A print scheduler (CUPS) and the queues it offers. A plain value: copy it
// freely, use it from any thread. Every call opens its own connection and
// blocks until the scheduler answers, so callers on the main thread keep to
// the quick queries and hand submissions to a worker.
class PrintServer {
public:
    // The user's own scheduler: CUPS_SERVER, the client configuration, else
    // the local one.
    PrintServer();
    // A scheduler at a host name, a host:port or a local socket's path.
    explicit PrintServer(std::string address);

    // The scheduler of this user, as the app uses it.
    static const PrintServer& system();

    const std::string& address() const { return m_address; }

    // Whether the scheduler answers and offers at least one queue.
    bool isAvailable() const;
    // The queue names, and the one marked as default (else the first).
    std::vector<std::string> destinations() const;
    std::optional<std::string> defaultDestination() const;

    // Sends the files, in order, as the documents of one job named `jobName`
    // to the queue, for mixed text and graphics. The scheduler detects each
    // file's type itself.
    SubmitResult submit(const std::string& destination, const std::vector<std::filesystem::path>& files,
                        const std::string& jobName) const;

private:
    std::string m_address;  // empty: the user's default
};

}  // namespace quillo::print
