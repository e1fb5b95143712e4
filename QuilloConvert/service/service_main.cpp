#include "QuilloConvert/service/JobStore.h"
#include "QuilloConvert/service/ServiceOptions.h"
#include "QuilloConvert/service/ServiceRoutes.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/Log.h"
#include "platform/net/HttpServer.h"
#include "platform/net/TcpListener.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// The conversion service: PDFs in over HTTP, office files out. Run one per
// machine for its users, or many behind a reverse proxy (see the README).
int main(int argc, char** argv)
{
    using namespace quillo::convert::service;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // A job's own process, started by the service itself: one conversion,
    // then exit. The service stays up between jobs and keeps little.
    if (!arguments.empty() && arguments.front() == "--run-job") {
        quillo::foundation::configureBatchAllocator();
        return runJobProcess({arguments.begin() + 1, arguments.end()});
    }
    quillo::foundation::configureAllocator();

    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (arguments.size() == 1 && (arguments[0] == "--version" || arguments[0] == "-v")) {
        std::printf("quillo-convert-service %s\n", QUILLO_VERSION);
        return 0;
    }
    ServiceOptions options;
    std::string key;
    try {
        options = parseArguments(arguments);
        key = readKeyFile(options.keyFile);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "quillo-convert-service: %s\n%s", error.what(), usageText().c_str());
        return 2;
    }

    // Signals are taken by one thread of their own; every other thread,
    // and so every job's process until it clears the mask, has them blocked.
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    const quillo::foundation::Logger log("convert-service");
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "quillo-convert-service: cannot find its own program: %s\n", error.message().c_str());
        return 1;
    }
    try {
        JobStore jobs({options.stateDir, options.limits, program});
        quillo::net::HttpServer::Options http;
        http.maxBodyBytes = options.limits.maxUploadBytes + (1u << 20);
        http.threads = options.limits.httpThreads;
        quillo::net::HttpServer server(http);
        installRoutes(server, jobs, options.limits, key);
        const int port = server.bind(options.address, options.port);
        const bool v6 = options.address.find(':') != std::string::npos;
        std::printf("listening on http://%s%s%s:%d\n", v6 ? "[" : "", options.address.c_str(), v6 ? "]" : "", port);
        std::fflush(stdout);
        log.info("workers " + std::to_string(options.limits.workers) + ", queue " + std::to_string(options.limits.queue) +
                 ", upload cap " + std::to_string(options.limits.maxUploadBytes >> 20) + " MB, time-out " +
                 std::to_string(options.limits.timeout.count()) + " s");

        std::thread signals([&] {
            int signal = 0;
            sigwait(&stopping, &signal);
            server.stop();
        });
        const bool served = server.run();
        ::kill(::getpid(), SIGTERM);  // wakes the signal thread when serving ended by itself
        signals.join();
        log.info("stopped");
        return served ? 0 : 1;
    } catch (const quillo::net::NetError& failure) {
        std::fprintf(stderr, "quillo-convert-service: %s\n", failure.what());
        return 1;
    } catch (const std::filesystem::filesystem_error& failure) {
        std::fprintf(stderr, "quillo-convert-service: the state directory cannot be used: %s\n", failure.what());
        return 1;
    }
}
