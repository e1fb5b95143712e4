/*
 * Talks to a CUPS scheduler to list its queues, choose a default one and submit files as one job.
 * Each query or submission opens a fresh connection through connect() and closes it on return, so
 * the calls share only the address. When the scheduler can't be reached, the queries return an
 * empty result and submit() returns an error text.
 */
#include "platform/print/PrintServer.h"

#include <cups/cups.h>

#include <memory>

namespace quillo::print {

namespace {

constexpr int kConnectTimeoutMs = 5000;

struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

// A connection to the server; nothing when it does not answer.
Connection connect(const std::string& address)
{
    // An empty address stands for the server CUPS itself resolves for this user, which may also be
    // a socket path.
    const std::string host = address.empty() ? cupsServer() : address;
    // "host:port" names a TCP port; a path or a bare name uses the default port.
    std::string name = host;
    int port = ippPort();
    // "printhost:8631" splits into "printhost" and 8631. A socket path may contain a colon, so it
    // stays whole.
    if (!host.empty() && host.front() != '/') {
        if (const auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos) {
            name = host.substr(0, colon);
            port = std::atoi(host.c_str() + colon + 1);
        }
    }
    int cancel = 0;
    http_t* http = httpConnect2(name.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs,
                                &cancel);
    return Connection(http);
}

// Owns a destination list, so early returns release it too. It starts at zero and null and can be
// destroyed before CUPS has filled it.
struct Dests {
    int count = 0;
    cups_dest_t* list = nullptr;
    ~Dests() { cupsFreeDests(count, list); }
};

}  // namespace

PrintServer::PrintServer() = default;

PrintServer::PrintServer(std::string address) : m_address(std::move(address)) { }

const PrintServer& PrintServer::system()
{
    static const PrintServer server;
    return server;
}

bool PrintServer::isAvailable() const { return !destinations().empty(); }

std::vector<std::string> PrintServer::destinations() const
{
    std::vector<std::string> names;
    const Connection http = connect(m_address);
    if (!http)
        return names;
    Dests dests;
    dests.count = cupsGetDests2(http.get(), &dests.list);
    // A queue may have named instances, saved option sets under the same name; skipping them lists
    // the queue once.
    for (int i = 0; i < dests.count; ++i)
        if (!dests.list[i].instance)
            names.emplace_back(dests.list[i].name);
    return names;
}

std::optional<std::string> PrintServer::defaultDestination() const
{
    const Connection http = connect(m_address);
    if (!http)
        return std::nullopt;
    Dests dests;
    dests.count = cupsGetDests2(http.get(), &dests.list);
    if (dests.count == 0)
        return std::nullopt;
    for (int i = 0; i < dests.count; ++i)
        if (dests.list[i].is_default)
            return std::string(dests.list[i].name);
    return std::string(dests.list[0].name);
}

SubmitResult PrintServer::submit(const std::string& destination, const std::vector<std::filesystem::path>& files,
                                 const std::string& jobName) const
{
    SubmitResult result;
    if (files.empty()) {
        result.error = "No files to print.";
        return result;
    }
    const Connection http = connect(m_address);
    if (!http) {
        result.error = "The print server does not answer.";
        return result;
    }
    // The path strings are all stored before pointers to them are taken: a growing vector moves
    // its strings and would leave the pointers dangling.
    std::vector<std::string> paths;
    std::vector<const char*> names;
    for (const auto& file : files)
        paths.push_back(file.string());
    for (const auto& path : paths)
        names.push_back(path.c_str());

    cups_option_t* options = nullptr;
    int count = cupsAddOption("print-content-optimize", "text-and-graphic", 0, &options);
    // All documents are sent before the job may start, in the order given.
    result.jobId = cupsPrintFiles2(http.get(), destination.c_str(), static_cast<int>(names.size()), names.data(),
                                   jobName.c_str(), count, options);
    cupsFreeOptions(count, options);
    // CUPS returns 0 for a failed submission; its last error is kept per thread, so it is read
    // right after the call.
    if (result.jobId <= 0) {
        result.jobId = 0;
        const char* message = cupsLastErrorString();
        result.error = message ? message : "The print job was refused.";
    }
    return result;
}

}  // namespace quillo::print
