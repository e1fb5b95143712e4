#pragma once

#include "platform/print/PrintServer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillo::capture {

// Hands files to the system's printing. Stateless; call it from the main
// thread. There is no print panel on this platform: the files go to the
// default queue of the print server, and the job's outcome is not followed
// (failures are logged, never reported back).
class PrintService {
public:
    // Whether the print server answers and offers a queue.
    static bool isAvailable(const print::PrintServer& server = print::PrintServer::system());

    // True when the files were handed on for printing, in order, as one job
    // named `jobName`; false when nothing was done (no printing, an empty
    // list). The job itself is sent from a worker thread.
    static bool print(const std::vector<std::filesystem::path>& files, const std::string& jobName,
                      const print::PrintServer& server = print::PrintServer::system());
};

}  // namespace quillo::capture
