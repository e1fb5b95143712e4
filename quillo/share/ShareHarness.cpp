// Serves PDFs to a browser over the share server, for tests and benchmarks:
//   share_harness [--address A] [--port P] [--qr out.png] [--device-name N] file.pdf ...
// The files are imported into the library of $QUILLO_HOME and offered; the
// program prints "address <url>", "code <digits>" and "pairing <url>" lines
// and serves until it is interrupted. SIGUSR1 stops the server as the phone
// does when it locks; SIGUSR2 starts it again.
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "platform/vision/QRCodeImage.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/share/LocalShareServer.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/QpdfPageCounter.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t pauseRequested = 0;
volatile std::sig_atomic_t resumeRequested = 0;

int usage()
{
    std::cerr << "usage: share_harness [--address A] [--port P] [--qr out.png] [--device-name N] file.pdf ...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace quillo;
    concurrency::MainExecutor& main = concurrency::MainExecutor::shared();
    main.bindToCurrentThread();

    std::string address = "127.0.0.1";
    int port = 0;
    std::string qrPath;
    std::string deviceName;
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--address")
            address = value();
        else if (arg == "--port")
            port = std::atoi(value().c_str());
        else if (arg == "--qr")
            qrPath = value();
        else if (arg == "--device-name")
            deviceName = value();
        else if (arg.starts_with("--"))
            return usage();
        else
            inputs.emplace_back(arg);
    }
    if (inputs.empty() || port < 0 || port > 65535)
        return usage();

    const storage::FileStore& files = storage::FileStore::shared();
    // The harness owns its home's workspace as the app owns its own: what a
    // run killed mid-import left there (partial copies, an unfinished
    // inbox) goes before any work starts.
    try {
        files.clearWorkspace();
    } catch (const std::exception& error) {
        std::cerr << "share_harness: could not clear the workspace: " << error.what() << "\n";
        return 1;
    }
    storage::QpdfPageCounter pages;
    quillo::storage::NoEditSidecars sidecars;
    storage::DocumentStore library(files, pages, sidecars);
    pdf::PDFEngine& engine = pdf::PDFEngine::shared();

    std::vector<storage::StoredDocument> documents;
    for (const auto& input : inputs) {
        try {
            documents.push_back(concurrency::syncWait(library.importExternalFile(std::filesystem::absolute(input))));
        } catch (const std::exception& error) {
            std::cerr << "share_harness: " << input << ": " << error.what() << "\n";
            return 1;
        }
    }

    share::LocalShareServer server(share::LocalShareServer::Config{
        files, library, engine, concurrency::Clock::system(), [address] { return std::optional(address); },
        static_cast<std::uint16_t>(port), deviceName});
    server.offer(documents);
    server.start();
    main.runUntil([&] { return server.state().kind != share::LocalShareServer::State::Kind::starting; });
    if (server.state().kind != share::LocalShareServer::State::Kind::running) {
        std::cerr << "share_harness: " << server.state().message << "\n";
        return 1;
    }
    // A new session (after "Disconnect") prints its new code; the ".local"
    // address follows once the DNS-SD advert is up (never without a daemon).
    std::string lastCode;
    std::optional<std::string> lastLocal;
    auto printChanges = [&] {
        if (const auto local = server.localNetworkURL(); local && local != lastLocal) {
            lastLocal = local;
            std::cout << "local " << *local << std::endl;
        }
        if (server.pairing().code == lastCode)
            return;
        lastCode = server.pairing().code;
        std::cout << "code " << lastCode << "\npairing " << server.pairingURL().value_or("") << std::endl;
    };
    std::cout << "address " << server.displayURL().value_or("") << "\n";
    printChanges();
    server.onChange = printChanges;
    if (!qrPath.empty()) {
        const auto image = vision::qrCodeImage(server.pairingURL().value_or(""), 240);
        const auto png = image ? imaging::encodePNG(*image) : std::nullopt;
        std::ofstream out(qrPath, std::ios::binary);
        if (png)
            out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        if (!png || !out) {
            std::cerr << "share_harness: could not write " << qrPath << "\n";
            return 1;
        }
    }

    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    std::signal(SIGUSR1, [](int) { pauseRequested = 1; });
    std::signal(SIGUSR2, [](int) { resumeRequested = 1; });
    while (!stopRequested) {
        main.runUntil([] { return stopRequested || pauseRequested || resumeRequested; }, std::chrono::milliseconds(200));
        if (pauseRequested) {
            pauseRequested = 0;
            server.stop();
            std::cout << "stopped" << std::endl;
        }
        if (resumeRequested) {
            resumeRequested = 0;
            server.offer(documents);
            server.start();
            std::cout << "started " << server.displayURL().value_or("") << std::endl;
        }
    }
    server.stop();
    return 0;
}
