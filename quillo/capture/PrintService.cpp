/*
 * Sends a list of files as one job to a print server's default queue, by two routes. print checks
 * the server on the calling thread, posts the blocking submission to the shared pool and returns
 * at once, so a later refusal reaches only the log. submit puts its questions to the server from
 * the pool and reports failure by throwing a PrintFailure, which errorTexts turns into words for
 * the user.
 */
#include "quillo/capture/PrintService.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/Log.h"

namespace quillo::capture {

namespace {

const foundation::Logger& logger()
{
    static const foundation::Logger log("PrintService");
    return log;
}

}  // namespace

design::ErrorTexts errorTexts(const PrintFailure& failure)
{
    switch (failure.code) {
    case PrintFailure::Code::unavailable:
        return {foundation::localized("print.error.unavailable", "Printing isn\u2019t available."),
                foundation::localized("print.error.unavailableReason", "No printer is set up on this computer."),
                std::nullopt};
    // The server's message gets a closing full stop, so "queue stopped" becomes "queue stopped.";
    // an empty message gives no reason at all rather than a lone stop.
    case PrintFailure::Code::refused:
        return {foundation::localized("print.error.refused", "The printer didn\u2019t take the document."),
                failure.message.empty() ? std::nullopt : std::optional<std::string>(failure.message + "."),
                std::nullopt};
    }
    return {};
}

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
        // The capture holds copies of the server, files and name, because print may have returned,
        // and its reference arguments ended, before this runs.
        const print::SubmitResult result = server.submit(destination, files, jobName);
        if (!result.ok())
            logger().warning("print job not queued: " + result.error);
    });
    return true;
}

concurrency::Task<int> PrintService::submit(std::vector<std::filesystem::path> files, std::string jobName,
                                            print::PrintServer server)
{
    // Every question to the scheduler blocks until it answers; the caller is
    // resumed on its own executor once this task ends.
    co_await concurrency::on(concurrency::ThreadPool::shared());
    // Stays empty for an empty list, an unavailable server or one without a default queue, so
    // these three cases share one failure below.
    std::optional<std::string> destination;
    if (!files.empty() && server.isAvailable())
        destination = server.defaultDestination();
    print::SubmitResult result;
    if (destination)
        result = server.submit(*destination, files, jobName);
    if (!destination)
        design::throwError(PrintFailure{PrintFailure::Code::unavailable, {}});
    if (!result.ok()) {
        logger().warning("print job not queued: " + result.error);
        design::throwError(PrintFailure{PrintFailure::Code::refused, result.error});
    }
    co_return result.jobId;
}

}  // namespace quillo::capture
