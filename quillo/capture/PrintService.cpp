#include "quillo/capture/PrintService.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Log.h"

namespace quillo::capture {

namespace {

const foundation::Logger& logger()
{
    static const foundation::Logger log("PrintService");
    return log;
}

}  // namespace

bool PrintService::isAvailable(const print::PrintServer& server) { return server.isAvailable(); }

bool PrintService::print(const std::vector<std::filesystem::path>& files, const std::string& jobName,
                         const print::PrintServer& server)
{
    if (!isAvailable(server))
        return false;
    if (files.empty())
        return false;
    const auto destination = server.defaultDestination();
    if (!destination)
        return false;
    // Sending the documents blocks until the server has them all.
    concurrency::ThreadPool::shared().post([server, destination = *destination, files, jobName] {
        const print::SubmitResult result = server.submit(destination, files, jobName);
        if (!result.ok())
            logger().warning("print job not queued: " + result.error);
    });
    return true;
}

}  // namespace quillo::capture
