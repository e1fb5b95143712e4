// Times a conversion to .docx through the conversion service, as the app's
// client does it (upload, poll, download), per page, beside
// `soffice --infilter=writer_pdf_import --convert-to docx` on the same file.
//
//   bench_convert_service [FILE.pdf]... [--runs N] [--warmup N] [--keep DIR]
//
// Without files it converts the converter bench's seven samples as one PDF.
// The service runs on 127.0.0.1 with its default limits; its own log lines
// (job timings) go to the kept folder's service.log. Both sides are whole
// programs, run in turn: ours is this benchmark started as the client of one
// conversion (`convert-once URL KEY-FILE WORKSPACE FILE.pdf`).

#include "QuilloConvert/bench/SampleMaker.h"
#include "bench/support/Bench.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/net/HttpClient.h"
#include "platform/pdf/Document.h"
#include "quillo/cloud/CloudConvert.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;
using namespace quillo;
using cloud::CloudConvert;

namespace {

// Formats without regard to the locale, so the decimal point stays a point: fixed(412.26, 1) gives
// "412.3". A value whose text doesn't fit the buffer comes back as "?".
std::string fixed(double value, int decimals)
{
    char buffer[32];
    // to_chars writes no terminating null, so the string is built from the range up to `end`.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

// The service on a free port of 127.0.0.1, stopped when this goes.
class Service {
public:
    // Returns only once the child has announced its address in the log, so a constructed Service
    // has a usable baseURL. Throws if that takes longer than 30 seconds.
    explicit Service(const fs::path& folder)
    {
        const std::string key = "bench-" + std::to_string(::getpid());
        keyFile = folder / "service.key";
        // The key file is written before the fork because the child gets its path as an argument.
        // convertOnce reads the key back with getline, which drops the newline added here.
        foundation::files::writeFileAtomically(keyFile, key + "\n");
        ::chmod(keyFile.c_str(), 0600);
        const auto log = folder / "service.log";
        // Port 0 lets the kernel pick a free port, so the real one is known only from what the
        // service prints.
        const std::vector<std::string> arguments{QUILLO_CONVERT_SERVICE_EXECUTABLE, "--listen", "127.0.0.1:0",
                                                 "--key-file", keyFile.string(), "--state-dir",
                                                 (folder / "state").string()};
        m_pid = ::fork();
        // In the child, stdout and stderr both go to the log, which the parent watches for the
        // address. A failed exec ends in _exit, so the child never runs on into the benchmark's
        // own code.
        if (m_pid == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            std::vector<char*> argv;
            for (const auto& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            // execv finds the end of the argument list by this null pointer.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // The newline in the pattern guards against a half-written line: if the log so far ends in
        // ":41" of ":41873", nothing matches until the whole port is there.
        const std::regex listening(R"(listening on (http://127\.0\.0\.1:\d+)\n)");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Each pass rereads the log from its start, so a line that arrived in pieces is still
        // found.
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(log);
            std::stringstream text;
            text << in.rdbuf();
            // The match holds iterators into this string, so it needs a name and must outlive the
            // use of match[1].
            const std::string s = text.str();
            std::smatch match;
            if (std::regex_search(s, match, listening)) {
                baseURL = match[1];
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        throw std::runtime_error("the service did not start; see " + log.string());
    }
    // Waiting after the signal reaps the child and blocks until it has exited, so the service no
    // longer runs when the destructor returns.
    ~Service()
    {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    std::string baseURL;
    fs::path keyFile;

private:
    pid_t m_pid = -1;
};

// Renders each sample to its own PDF, then has qpdf join them in the order of specs().
fs::path samplesPDF(const fs::path& folder)
{
    std::vector<std::string> argv{"qpdf", "--empty", "--pages"};
    for (const auto& spec : convert::SampleMaker::specs()) {
        const auto pdf = folder / (spec.name + ".pdf");
        convert::SampleMaker::render(spec, pdf);
        argv.push_back(pdf.string());
    }
    const auto out = folder / "samples.pdf";
    argv.insert(argv.end(), {"--", out.string()});
    const auto run = bench::runProgram(argv);
    // qpdf exits with 3 when it succeeded with warnings; the joined file is written then too.
    if (run.exitCode != 0 && run.exitCode != 3)
        throw std::runtime_error("qpdf could not join the samples");
    return out;
}

// One conversion as the app's client does it: upload, poll, download.
void convert(const CloudConvert::Service& connection, const fs::path& pdf)
{
    const auto ignore = [](const CloudConvert::Stage&) {};
    // syncWait blocks until each step is done. The order is fixed, as polling and download both
    // need the id that upload returns.
    const auto id = concurrency::syncWait(CloudConvert::upload(connection, pdf, CloudConvert::Format::docx, ignore));
    concurrency::syncWait(CloudConvert::poll(connection, id, ignore));
    concurrency::syncWait(
        CloudConvert::download(connection, id, pdf.stem().string(), CloudConvert::Format::docx, ignore));
}

// Our side, once: a fresh client converting `pdf` through the running service.
int convertOnce(const std::string& baseURL, const fs::path& keyFile, const fs::path& workspace, const fs::path& pdf)
{
    std::ifstream in(keyFile);
    std::string key;
    std::getline(in, key);
    // A key file that can't be opened also leaves the key empty and ends here.
    if (key.empty())
        throw std::runtime_error("no key in " + keyFile.string());
    net::HttpClient http;
    const CloudConvert::Service connection{baseURL, key, http, concurrency::Clock::system(), workspace,
                                           std::chrono::milliseconds(20)};
    convert(connection, pdf);
    return 0;
}

int run(const bench::FileCommand& o)
{
    // With --keep, the log, samples and outputs land in the given folder; otherwise in a scratch
    // folder that main removes.
    const fs::path work = o.keep ? *o.keep : bench::scratchFolder("service");
    fs::create_directories(work);
    std::vector<fs::path> inputs(o.inputs.begin(), o.inputs.end());
    if (inputs.empty())
        inputs.push_back(samplesPDF(work));
    // One service handles all inputs and is already listening before the first timing, so its
    // start-up isn't part of the measured time.
    Service service(work);
    const auto workspace = work / "client";
    fs::create_directories(workspace);
    ::chmod(workspace.c_str(), 0700);
    for (const auto& pdf : inputs) {
        // Opened here only to count pages. A document with none is refused, since the count is the
        // divisor below.
        const auto document = pdfdoc::Document::open(pdf);
        if (!document || document->pageCount() == 0)
            throw std::runtime_error(pdf.string() + " does not open as a PDF");
        const double pages = document->pageCount();
        // Our command re-enters main through its convert-once branch, so process start and the new
        // HTTP client count in our time as the start of soffice does in theirs. The separate
        // UserInstallation keeps soffice off the user's own profile and any instance running on
        // it.
        const auto timed = bench::timeInterleaved(
            o.timing,
            bench::selfCommand({"convert-once", service.baseURL, service.keyFile.string(), workspace.string(),
                                pdf.string()}),
            {"soffice", "-env:UserInstallation=file://" + (work / "office-profile").string(), "--headless",
             "--infilter=writer_pdf_import", "--convert-to", "docx", "--outdir", (work / "imported").string(),
             pdf.string()});
        const auto& ours = timed.ours;
        const auto& theirs = timed.theirs;
        // With medians of 1240 and 4960 ms over 8 pages, this gives 155.0 and 620.0 ms/page and a
        // ratio of 0.250; below 1 the service is faster.
        const double oursPerPage = ours.median() / pages, theirsPerPage = theirs.median() / pages;
        std::printf("%s (%d pages): service %s ms/page, soffice import %s ms/page, ratio %s (median of %d runs)\n",
                    pdf.filename().c_str(), static_cast<int>(pages), fixed(oursPerPage, 1).c_str(),
                    fixed(theirsPerPage, 1).c_str(), fixed(oursPerPage / theirsPerPage, 3).c_str(), o.timing.runs);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Six arguments are the program name, the command word and the four values that run() passes.
    // Any other count is parsed as an ordinary benchmark call.
    if (argc == 6 && std::string_view(argv[1]) == "convert-once")
        return bench::runReporting([&] { return convertOnce(argv[2], argv[3], argv[4], argv[5]); });
    return bench::runReporting([&] {
        // run() has destroyed its Service by the time it returns, so the scratch folder is removed
        // only after the service has exited.
        const int code = run(bench::parseFileCommand(argc, argv, 1, bench::Options{3, 1}));
        bench::removeScratch();
        return code;
    });
}
