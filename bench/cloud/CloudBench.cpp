// The conversion client's upload and download of a large file through the
// scripted service on 127.0.0.1 (TLS), beside curl doing the same transfer:
// `curl -F` for the multipart upload, `curl -o` for the download. Both sides
// are whole programs, run in turn: ours is this benchmark started to do the
// transfer once (`self-upload`, `self-download`). Our side also reports its
// peak resident set above an idle run of this program.
//
//   bench_cloud [--size-mb 200] [--runs N] [--warmup N] [--keep DIR]

#include "bench/support/Bench.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/net/HttpClient.h"
#include "quillo/cloud/CloudConvert.h"
#include "tests/support/FakeService.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace bench = quillo::bench;
namespace cloud = quillo::cloud;
using quillo::foundation::Json;

namespace {

// Writes one 1 MiB block again and again, so memory use does not grow with the file. The result is
// exactly `bytes` long from 9 bytes up; below that, only the header line is written.
void writeLargeFile(const std::filesystem::path& path, std::uint64_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << "%PDF-1.7\n";
    std::vector<char> block(1 << 20);
    // The values repeat every 251 bytes, so the content is the same on every run.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 131) % 251);
    // Counting starts at 9, the length of the header line, and the last write is cut to fit. For
    // 209,715,200 bytes that means 199 full blocks and then 1,048,567 bytes.
    for (std::uint64_t written = 9; written < bytes; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), bytes - written)));
}

// The client is passed by reference, so callers declare it before the service and it is destroyed
// after it. The key is the one curl sends in its X-API-Key header.
cloud::CloudConvert::Service serviceFor(quillo::net::HttpClient& http, const std::string& base,
                                        const std::filesystem::path& workspace)
{
    return {base, "bench-key", http, quillo::concurrency::Clock::system(), workspace, std::chrono::nanoseconds(0)};
}

// Does one upload and blocks until it ends, so the process's lifetime spans the transfer. The
// stage callback is empty because nothing shows progress here.
void upload(const std::string& base, const std::filesystem::path& ca, const std::filesystem::path& file,
            const std::filesystem::path& workspace)
{
    quillo::net::HttpClient http({ca});
    const auto service = serviceFor(http, base, workspace);
    quillo::concurrency::syncWait(cloud::CloudConvert::upload(service, file, cloud::CloudConvert::Format::docx,
                                                              [](const cloud::CloudConvert::Stage&) {}));
}

// The id "bench" is the one in the scripted result route, so a download needs no upload before it.
void download(const std::string& base, const std::filesystem::path& ca, const std::filesystem::path& workspace)
{
    quillo::net::HttpClient http({ca});
    const auto service = serviceFor(http, base, workspace);
    quillo::concurrency::syncWait(cloud::CloudConvert::download(service, "bench", "result",
                                                                cloud::CloudConvert::Format::docx,
                                                                [](const cloud::CloudConvert::Stage&) {}));
}

}  // namespace

int main(int argc, char** argv)
{
    // Our side's single runs, each a fresh process.
    if (argc >= 2 && std::string_view(argv[1]) == "self-idle")
        return 0;
    // Six arguments are the program, the command, the base address, the CA file, the input and the
    // workspace. The download below has no input file, hence five.
    if (argc == 6 && std::string_view(argv[1]) == "self-upload")
        return bench::runReporting([&] { upload(argv[2], argv[3], argv[4], argv[5]); return 0; });
    if (argc == 5 && std::string_view(argv[1]) == "self-download")
        return bench::runReporting([&] { download(argv[2], argv[3], argv[4]); return 0; });

    return bench::runReporting([&] {
        std::uint64_t megabytes = 200;
        // Everything but --size-mb and its value is passed on, with argv[0] first as the parser
        // expects.
        std::vector<char*> rest{argv[0]};
        for (int i = 1; i < argc; ++i) {
            if (std::string_view(argv[i]) == "--size-mb" && i + 1 < argc)
                megabytes = std::stoull(argv[++i]);
            else
                rest.push_back(argv[i]);
        }
        // Without --runs and --warmup there are three timed runs after one warm-up.
        const auto command = bench::parseFileCommand(static_cast<int>(rest.size()), rest.data(), 1, {3, 1});
        const auto folder = command.keep.value_or(bench::scratchFolder("cloud"));
        std::filesystem::create_directories(folder / "workspace");
        const auto input = folder / "large.pdf";
        // The shift turns megabytes into bytes in units of 1,048,576, so 200 becomes 209,715,200.
        writeLargeFile(input, megabytes << 20);

        // Lives to the end of this lambda, because the child processes of both comparisons connect
        // to it.
        quillo::test::FakeService service(folder / "service");
        // The result route answers with the upload's input file, so both directions carry the same
        // number of bytes.
        service.setRoutes(Json::array(
            {quillo::test::route("POST", "/v1/convert", {{{"status", 200}, {"body", "{\"id\":\"bench\"}"}}}),
             quillo::test::route("GET", "/v1/convert/bench/result", {{{"status", 200}, {"body_file", input.string()}}})}));
        const std::string base = service.baseURL();
        const std::string ca = service.caFile().string();
        const std::string label = std::to_string(megabytes) + " MB";

        const auto workspace = (folder / "workspace").string();
        // Both sides get the same CA file, input, key and service, and curl discards the reply's
        // body.
        const auto up = bench::timeInterleaved(
            command.timing, bench::selfCommand({"self-upload", base, ca, input.string(), workspace}),
            {"curl", "-sS", "-o", "/dev/null", "--cacert", ca, "-H", "X-API-Key: bench-key", "-F", "format=docx", "-F",
             "file=@" + input.string() + ";type=application/pdf", base + "/v1/convert"});
        const auto& ours = up.ours;
        bench::printComparison("upload " + label + " (multipart, TLS) beside curl -F", ours, up.theirs);

        // Each side writes its result to a place of its own under the folder.
        const auto down = bench::timeInterleaved(
            command.timing, bench::selfCommand({"self-download", base, ca, workspace}),
            {"curl", "-sS", "-o", (folder / "curl-result.docx").string(), "--cacert", ca, "-H", "X-API-Key: bench-key",
             base + "/v1/convert/bench/result"});
        const auto& oursDown = down.ours;
        bench::printComparison("download " + label + " (TLS) beside curl -o", oursDown, down.theirs);

        // The idle run returns at once from main, so its peak is what the program costs by merely
        // starting. Taking it off leaves the transfer's share: a peak of 40,960 KiB over an idle
        // 8,192 is 32 MiB.
        const long idle = bench::peakRssOfSelf({"self-idle"});
        // The goal is only printed for the reader; the exit status does not depend on it.
        std::cout << "peak RSS above idle: upload " << (ours.peakRssKiB - idle) / 1024.0 << " MiB, download "
                  << (oursDown.peakRssKiB - idle) / 1024.0 << " MiB (goal: under 64 MiB)\n";
        return 0;
    });
}
