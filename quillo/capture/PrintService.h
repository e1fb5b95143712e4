#pragma once

#include "quillo/design/ErrorText.h"

#include "platform/concurrency/Task.h"
#include "platform/print/PrintServer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillo::capture {

// Why a print job was not queued; `message` is the scheduler's own words.
struct PrintFailure {
    enum class Code { unavailable, refused };
    Code code = Code::unavailable;
    std::string message;
};
design::ErrorTexts errorTexts(const PrintFailure& failure);

// Hands files to the system's printing. Stateless; call it from the main
// thread. There is no print panel on this platform: the files go to the
// default queue of the print server.
class PrintService {
public:
    // Whether the print server answers and offers a queue.
    static bool isAvailable(const print::PrintServer& server = print::PrintServer::system());

    // True when the files were handed on for printing, in order, as one job
    // named `jobName`; false when nothing was done (no printing, an empty
    // list). The job itself is sent from a worker thread and its outcome is
    // only logged.
    static bool print(const std::vector<std::filesystem::path>& files, const std::string& jobName,
                      const print::PrintServer& server = print::PrintServer::system());

    // The same job, awaited: the submission runs on a worker thread and the
    // task ends, on the executor it started on, with the job's number once
    // the scheduler has queued it. Throws PrintFailure (unavailable: no
    // scheduler, no queue or no files; refused: the scheduler's message).
    static concurrency::Task<int> submit(std::vector<std::filesystem::path> files, std::string jobName,
                                         print::PrintServer server = print::PrintServer::system());
};

}  // namespace quillo::capture
