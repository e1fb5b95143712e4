#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What quillo-convert-service is started with, and the key it checks.
namespace quillo::convert::service {

// Bounds on one conversion and on the service as a whole.
struct Limits {
    std::uint64_t maxUploadBytes = 100ull << 20;
    int workers = 2;                  // conversions at once
    int queue = 16;                   // uploads waiting (and arriving) beyond those
    int maxJobs = 64;                 // jobs held at once, finished results waiting included
    std::chrono::seconds timeout{300};
    std::chrono::seconds cpu{240};
    std::uint64_t memoryBytes = 2048ull << 20;  // address space of a conversion's processes
    std::uint64_t maxResultBytes = 512ull << 20;
    int maxPages = 2000;
    std::chrono::seconds ttl{900};    // results and failures kept this long
    int httpThreads = 16;
};

struct ServiceOptions {
    std::string address;
    int port = 0;  // 0: any free port
    std::filesystem::path keyFile;
    std::filesystem::path stateDir;
    Limits limits;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's arguments without its name; throws UsageError with the reason.
ServiceOptions parseArguments(const std::vector<std::string>& arguments);
std::string usageText();

// The key on the file's first line, surrounding white space removed.
// Refuses (UsageError) a file that is missing, not a regular file, empty,
// or open to its group or to others.
std::string readKeyFile(const std::filesystem::path& file);

}  // namespace quillo::convert::service
