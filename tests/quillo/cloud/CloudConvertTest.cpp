/*
 * Checks the conversion client against a scripted local server: which addresses and keys are
 * accepted, then upload, polling, download and delete, and how errors and stages turn into texts
 * and fractions. The network tests share one fixture. A test scripts the server's answers by
 * route, runs a client call to its end with syncWait or failureText, and then compares the
 * recorded stages, the requests the server saw or the files left in the workspace. Routes have to
 * be set before the call that uses them.
 */
#include "quillo/cloud/CloudConvert.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/crypto/SHA256.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "tests/quillo/cloud/CloudFailureText.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>
#include <thread>

namespace quillo::cloud {
namespace {

using concurrency::syncWait;
using test::failureText;
using foundation::Json;
using Stage = CloudConvert::Stage;
using Format = CloudConvert::Format;
namespace files = foundation::files;
using test::route;

// Gives the digest as hex text, the form in which the fake server reports a received part's
// sha256, so the two compare directly.
std::string hexDigest(std::string_view data) { return crypto::hexEncoded(crypto::sha256(data)); }

// One scripted poll answer: HTTP 200 with the JSON dumped to text, so the client has to parse it.
// Nothing is checked here, which lets a test send a progress of 1.7. Numbers left out become 0, so
// status("done") is a finished job without a page count.
Json status(const std::string& state, double progress = 0, int page = 0, int pages = 0)
{
    return {{"status", 200},
            {"body", Json{{"status", state}, {"progress", progress}, {"page", page}, {"pages", pages}}.dump()}};
}

class CloudConvertTest : public test::HomeTest {
protected:
    // Members are initialised in the order they are declared, and later ones read earlier ones:
    // http takes its CA file from fake, and service takes fake's address, http and workspace.
    // Moving service up would make it read members that are not constructed yet.
    test::FakeService fake{home() / "service"};
    net::HttpClient http{{fake.caFile()}};
    std::filesystem::path workspace = home() / "workspace";
    CloudConvert::Service service{fake.baseURL(), "key-123", http, concurrency::Clock::system(), workspace,
                                  std::chrono::nanoseconds(0)};
    std::vector<Stage> stages;
    // Appends to stages and never clears it, so a test that makes several calls and compares the
    // stages of each has to clear the vector itself. There is no lock: reading stages after
    // syncWait relies on reports coming one at a time and ending before the call returns, which
    // NoProgressReportOutlivesItsCall checks.
    CloudConvert::OnStage record = [this](const Stage& stage) { stages.push_back(stage); };

    void SetUp() override { std::filesystem::create_directories(workspace); }

    std::filesystem::path pdf(const std::string& name, std::size_t size = 300'000)
    {
        // The header is 9 bytes, so the first filler byte is 'a' + 9, a 'j', and the letters then
        // run on by position up to exactly size bytes. A lost or shifted piece therefore normally
        // changes the digest. A size below 9 still gives the whole header.
        std::string bytes = "%PDF-1.7\n";
        while (bytes.size() < size)
            bytes += static_cast<char>('a' + bytes.size() % 26);
        const auto path = home() / name;
        files::writeFileAtomically(path, bytes);
        return path;
    }
};

TEST(CloudConvertConfigurationTest, AcceptsHttpsAndLoopbackHttpOnly)
{
    struct Case {
        const char* url;
        bool accepted;
    };
    // Plain http passes only for the loopback hosts, and being on loopback does not help another
    // scheme such as ftp. The scheme is compared by case, so HTTPS in capitals is refused as well.
    const Case cases[] = {
        {"https://convert.example/", true},
        {"http://localhost:8080", true},
        {"http://127.0.0.1", true},
        {"http://convert.example", false},
        {"ftp://127.0.0.1", false},
        {"file://localhost/tmp", false},
        {"HTTPS://convert.example", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(CloudConvert::acceptedBaseURL(c.url).has_value(), c.accepted);
    }
}

class CloudConvertConfigurationHomeTest : public test::HomeTest { };

TEST_F(CloudConvertConfigurationHomeTest, DefaultsComeBeforeTheBuild)
{
    foundation::UserDefaults defaults(home() / "defaults.json");
    EXPECT_FALSE(CloudConvert::configuration(defaults, "", "").isConfigured()) << "nothing set";
    // An address needs a usable key beside it: the same built address is configured with "k", but
    // not with REPLACE_ME or an empty key.
    EXPECT_TRUE(CloudConvert::configuration(defaults, "https://built.example", "k").isConfigured());
    EXPECT_FALSE(CloudConvert::configuration(defaults, "https://built.example", "REPLACE_ME").isConfigured());
    EXPECT_FALSE(CloudConvert::configuration(defaults, "https://built.example", "").isConfigured());

    // The address and the key are looked up separately. The refused http address leaves baseURL
    // empty while the key "mine" is still taken; falling back to the built address would pair the
    // user's key with the build's server.
    defaults.set(CloudConvert::kBaseURLKey, "http://elsewhere.example");
    defaults.set(CloudConvert::kAPIKeyKey, "mine");
    const auto rejected = CloudConvert::configuration(defaults, "https://built.example", "k");
    EXPECT_FALSE(rejected.baseURL) << "a rejected user value does not fall back";
    EXPECT_EQ(rejected.apiKey, "mine");
    defaults.set(CloudConvert::kBaseURLKey, "https://mine.example");
    EXPECT_EQ(CloudConvert::configuration(defaults, "https://built.example", "k").baseURL, "https://mine.example");
}

TEST_F(CloudConvertTest, UploadsAMultipartBodyFromAPrivateFileAndReportsItsProgress)
{
    const auto file = pdf("Q\"uarterly\x01 report.pdf", 2'500'000);
    // The id mixes a dash, a dot, an underscore and a capital, all of which a valid job id may
    // contain.
    fake.setRoutes(Json::array({route("POST", "/v1/convert", {{{"status", 201}, {"body", "{\"id\": \"job-1.a_B\"}"}}})}));
    const std::string id = syncWait(CloudConvert::upload(service, file, Format::xlsx, record));
    EXPECT_EQ(id, "job-1.a_B");

    const auto request = fake.requests().at(0);
    EXPECT_EQ(request["headers"]["X-API-Key"], "key-123");
    EXPECT_TRUE(request["headers"]["Content-Type"].get<std::string>().starts_with("multipart/form-data; boundary=quillo-"));
    // The text up to and including "boundary=" is 30 characters. The boundary itself is 43: the 7
    // of "quillo-" and 36 more.
    EXPECT_EQ(request["headers"]["Content-Type"].get<std::string>().size(), 30u + 43u);
    ASSERT_EQ(request["parts"].size(), 2u);
    EXPECT_EQ(request["parts"][0]["name"], "format");
    EXPECT_EQ(request["parts"][0]["text"], "xlsx");
    EXPECT_EQ(request["parts"][1]["name"], "file");
    EXPECT_EQ(request["parts"][1]["filename"], "Quarterly report.pdf") << "quotes and control characters go";
    EXPECT_EQ(request["parts"][1]["content_type"], "application/pdf");
    // Hashing the source file again shows that the part carries its bytes unchanged, without
    // keeping 2.5 MB of body in the recorded request.
    EXPECT_EQ(request["parts"][1]["sha256"], hexDigest(files::readFile(file)));
    EXPECT_TRUE(request["epilogue_ok"]);

    ASSERT_GE(stages.size(), 2u);
    EXPECT_EQ(stages.front(), Stage::uploading(0));
    EXPECT_EQ(stages.back(), Stage::queued());
    // Starts at 1 because each report is compared with the one before it, and stops short of the
    // last, which is queued and not an upload. Equal fractions are allowed; a step back is not.
    for (std::size_t i = 1; i + 1 < stages.size(); ++i) {
        EXPECT_EQ(stages[i].kind, Stage::Kind::uploading) << "no upload report after queued";
        EXPECT_GE(stages[i].fraction, stages[i - 1].fraction);
    }
    EXPECT_TRUE(files::contents(workspace).empty()) << "the body file is gone";
}

// A caller without an executor of its own gets its progress on a pool of
// threads. Once a call has returned, no report is still being delivered and
// none comes later: the caller may be gone at once.
TEST_F(CloudConvertTest, NoProgressReportOutlivesItsCall)
{
    // Guards inside, returned and faults, which the pool's threads and the test's own thread both
    // use. Faults are collected here and compared at the end on the test's thread.
    std::mutex mutex;
    int inside = 0;
    bool returned = false;
    std::vector<std::string> faults;
    const CloudConvert::OnStage slow = [&](const Stage&) {
        {
            // The lock covers only the bookkeeping and is released before the sleep. Held across
            // the sleep, it would make overlapping reports wait for each other, and inside could
            // never reach 2.
            std::lock_guard lock(mutex);
            if (returned)
                faults.push_back("a report after the call returned");
            if (++inside > 1)
                faults.push_back("two reports at once");
        }
        // A caller slower than the transfer: reports pile up behind it.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(mutex);
        --inside;
    };
    // Called right after syncWait. A report still asleep in slow shows as inside being 1, and one
    // that starts later finds returned set and records a fault.
    const auto returnedFrom = [&](const char* call) {
        std::lock_guard lock(mutex);
        EXPECT_EQ(inside, 0) << "a report still running after the " << call << " returned";
        returned = true;
    };

    // The result is 16 buffers of 65,536 bytes, 1,048,576 in all, so the download produces many
    // reports for the slow callback to fall behind on.
    fake.setRoutes(Json::array({route("POST", "/v1/convert", {{{"status", 201}, {"body", "{\"id\": \"j4\"}"}}}),
                                route("GET", "/v1/convert/j4/result", {{{"status", 200}, {"body_size", 16 * 65'536}}})}));
    syncWait(CloudConvert::upload(service, pdf("Big.pdf", 1'000'000), Format::docx, slow));
    returnedFrom("upload");
    {
        // Rearms the check for the download, whose own reports would otherwise count as late. The
        // lock is needed because a pool thread may be reading the flag.
        std::lock_guard lock(mutex);
        returned = false;
    }
    syncWait(CloudConvert::download(service, "j4", "Big", Format::docx, slow));
    returnedFrom("download");
    // Whatever the pool still held has had its chance to run.
    syncWait(CloudConvert::download(service, "j4", "Again", Format::docx, [](const Stage&) {}));
    std::lock_guard lock(mutex);
    EXPECT_EQ(faults, std::vector<std::string>{});
}

TEST_F(CloudConvertTest, RefusesJobIdsThatAreNotPlainNames)
{
    const auto file = pdf("a.pdf", 100);
    struct Case {
        const char* name;
        std::string body;
    };
    // Each answer has a success status, so the refusal comes from the body alone. The id becomes a
    // segment of later request paths: ".." or a slash would lead to another path, and "a?x=1"
    // would start a query.
    const Case cases[] = {
        {"no id", "{}"},
        {"id a number", "{\"id\": 5}"},
        {"dot dot", "{\"id\": \"..\"}"},
        {"dot", "{\"id\": \".\"}"},
        {"a slash", "{\"id\": \"a/b\"}"},
        {"a query", "{\"id\": \"a?x=1\"}"},
        {"empty", "{\"id\": \"\"}"},
        {"too long", "{\"id\": \"" + std::string(129, 'a') + "\"}"},
        {"not JSON", "<html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.setRoutes(Json::array({route("POST", "/v1/convert", {{{"status", 200}, {"body", c.body}}})}));
        EXPECT_EQ(failureText(CloudConvert::upload(service, file, Format::docx, record)),
                  "The server gave an unexpected answer.");
        // The body file has to go when the call fails too, not only after a successful upload.
        EXPECT_TRUE(files::contents(workspace).empty());
    }
    // The limit from its other side: 128 characters are still accepted, while the 129 of the case
    // above are not.
    EXPECT_TRUE(CloudConvert::isValidJobId(std::string(128, 'a')));
}

TEST_F(CloudConvertTest, StatusesBecomeTheirTexts)
{
    const auto file = pdf("a.pdf", 100);
    struct Case {
        int status;
        std::string body;
        std::string want;
    };
    // The server's detail replaces the built-in text for 413, 415 and 503, but not for 401 and
    // 423, whose texts are fixed. A detail that is present but empty is still used, so 415 gives
    // an empty message. Without a readable detail the status decides: "junk" under 422 gives the
    // text for an unreadable PDF, and 500 puts its number into the text.
    const Case cases[] = {
        {401, "{\"detail\": \"no key\"}", "This build of Quillo is not authorised with the conversion server."},
        {404, "", "The conversion expired before it could be downloaded. Please try again."},
        {413, "{\"detail\": \"Over 50 MB.\"}", "Over 50 MB."},
        {413, "", "The file is too large for the service."},
        {415, "{\"detail\": \"\"}", ""},
        {422, "junk", "The server could not read this PDF."},
        {423, "{\"detail\": \"x\"}", "This PDF is password protected. Remove the password first, then convert."},
        {500, "", "The conversion server answered with an error (500)."},
        {503, "{\"detail\": \"Busy.\"}", "Busy."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        fake.setRoutes(Json::array({route("POST", "/v1/convert", {{{"status", c.status}, {"body", c.body}}})}));
        EXPECT_EQ(failureText(CloudConvert::upload(service, file, Format::docx, record)), c.want);
    }
}

TEST_F(CloudConvertTest, PollingReportsEachStatusUntilDone)
{
    // The server's words map to phases: parsing is layout and building is writing, while the
    // unknown "warming" counts as queued. Progress is clamped to 0 to 1, so 1.7 becomes 1.0 and
    // -0.2 becomes 0.0. The closing "done" has no page count and adds no stage, so six answers
    // give five reports.
    fake.setRoutes(Json::array({route("GET", "/v1/convert/j1",
                                      {status("queued"), status("reading", 0.1, 1, 4), status("parsing", 1.7, 2, 4),
                                       status("building", -0.2, 4, 4), status("warming"), status("done")})}));
    syncWait(CloudConvert::poll(service, "j1", record));
    const std::vector<Stage> want{Stage::queued(),
                                  Stage::converting(Stage::Phase::reading, 1, 4, 0.1),
                                  Stage::converting(Stage::Phase::layout, 2, 4, 1.0),
                                  Stage::converting(Stage::Phase::writing, 4, 4, 0.0),
                                  Stage::queued()};
    EXPECT_EQ(stages, want);
    EXPECT_EQ(fake.requests().at(0)["headers"]["X-API-Key"], "key-123");
}

TEST_F(CloudConvertTest, AJobDoneBeforeTheFirstPollStillShowsItsPagesConverted)
{
    // A short document can be converted between two polls; the user still
    // sees its pages converted before the download, and a status without a
    // page count adds nothing.
    struct Case {
        const char* name;
        std::vector<Json> answers;
        std::vector<Stage> want;
    };
    const Case cases[] = {
        {"done at once", {status("done", 1.0, 12, 12)}, {Stage::converting(Stage::Phase::writing, 12, 12, 1.0)}},
        {"done after reading",
         {status("reading", 0.5, 3, 12), status("done", 1.0, 12, 12)},
         {Stage::converting(Stage::Phase::reading, 3, 12, 0.5), Stage::converting(Stage::Phase::writing, 12, 12, 1.0)}},
        {"done without a page count", {status("done")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stages.clear();
        fake.setRoutes(Json::array({route("GET", "/v1/convert/j2", c.answers)}));
        syncWait(CloudConvert::poll(service, "j2", record));
        EXPECT_EQ(stages, c.want);
    }
}

TEST_F(CloudConvertTest, PollingEndsOnFailuresAndRetriesFiveBrokenAttempts)
{
    // Every answer closes its connection, so a dropped one is never a
    // reused connection that the client would quietly try again.
    const auto closing = [](Json answer) {
        answer["headers"] = {{"Connection", "close"}};
        return answer;
    };
    const Json drop = {{"drop", true}};
    const Json done = closing(status("done"));
    // Valid JSON with a known state, but without "page". The client counts it as a broken attempt
    // just like a dropped connection, not as a queued job.
    const Json noPage = {{"status", 200},
                         {"headers", {{"Connection", "close"}}},
                         {"body", "{\"status\":\"queued\",\"progress\":0,\"pages\":0}"}};
    // An empty error is still joined to the fixed sentence, which is why the expected text ends in
    // a space. With no error field, as in cancelledBare, the sentence stands alone.
    const Json failedEmpty = {{"status", 200},
                              {"body", "{\"status\":\"failed\",\"progress\":0,\"page\":0,\"pages\":0,\"error\":\"\"}"}};
    const Json cancelledBare = {{"status", 200},
                                {"body", "{\"status\":\"cancelled\",\"progress\":0,\"page\":0,\"pages\":0}"}};
    struct Case {
        const char* name;
        std::vector<Json> answers;
        std::string want;  // "" for success
    };
    // Five broken answers are survived and the sixth ends the poll, so the "done" after six is
    // never reached. Drops and incomplete answers share one count: the first case has three of one
    // and two of the other.
    const Case cases[] = {
        {"five broken then done", {drop, noPage, drop, noPage, drop, done}, ""},
        {"six broken", {drop, noPage, drop, noPage, drop, drop, done}, "other"},
        {"failed with an empty error", {failedEmpty}, "The server could not convert this file. "},
        {"cancelled without error", {cancelledBare}, "The server could not convert this file."},
        {"expired", {{{"status", 404}}}, "The conversion expired before it could be downloaded. Please try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.setRoutes(Json::array({route("GET", "/v1/convert/j2", c.answers)}));
        const std::string text = failureText(CloudConvert::poll(service, "j2", record));
        if (c.want.empty()) {
            EXPECT_EQ(text, "no failure");
        } else if (c.want == "other") {
            // Giving up passes on an exception that is not a Failure. Only the prefix added by
            // failureText is compared, as the rest is the exception's own wording.
            EXPECT_TRUE(text.starts_with("other: ")) << text;
        } else {
            EXPECT_EQ(text, c.want);
        }
    }
}

TEST_F(CloudConvertTest, DownloadsTheResultIntoAPrivateFile)
{
    struct Case {
        const char* name;
        int size;
        bool chunked;
        std::vector<double> fractions;
    };
    // A report of 0 comes first and a 1 closes the download, with one report per full buffer
    // between them when the length is known. One buffer of 65,536 bytes thus gives 0, 1, 1.
    // Without a stated length no share can be worked out, so only 0 and 1 remain.
    const Case cases[] = {
        {"exactly one buffer with a length", 65'536, false, {0, 1, 1}},
        {"no length stated", 200'000, true, {0, 1}},
        {"four buffers and a bit", 4 * 65'536 + 10, false, {0, 0.25, 0.5, 0.75, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stages.clear();
        fake.setRoutes(Json::array({route("GET", "/v1/convert/j3/result",
                                          {{{"status", 200}, {"body_size", c.size}, {"chunked", c.chunked}}})}));
        const auto result = syncWait(CloudConvert::download(service, "j3", "Report", Format::pptx, record));
        EXPECT_EQ(result, workspace / "Report.pptx");
        const std::string bytes = files::readFile(result);
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(c.size));
        // The fake's body holds the value i % 256 at position i, so the last of 65,536 bytes is
        // 255. Together with the size this shows that the end of the body arrived in its place.
        EXPECT_EQ(static_cast<unsigned char>(bytes[c.size - 1]), (c.size - 1) % 256);
        struct stat info{};
        ::stat(result.c_str(), &info);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        std::vector<double> fractions;
        for (const auto& s : stages) {
            EXPECT_EQ(s.kind, Stage::Kind::downloading);
            // Rounded to four places because the extra 10 bytes keep the shares from being even:
            // 65,536 of 262,154 is 0.24999, which becomes 0.25, and four buffers give 0.99996,
            // which becomes 1.
            fractions.push_back(std::round(s.fraction * 10000) / 10000);
        }
        EXPECT_EQ(fractions, c.fractions);
    }
}

TEST_F(CloudConvertTest, DownloadFailures)
{
    // The first route answers 200 without a body: a successful status alone is not a result. The
    // second sends a detail that must not show, since the text for 404 is fixed.
    fake.setRoutes(Json::array({route("GET", "/v1/convert/empty/result", {{{"status", 200}}}),
                                route("GET", "/v1/convert/gone/result", {{{"status", 404}, {"body", "{\"detail\":\"x\"}"}}})}));
    EXPECT_EQ(failureText(CloudConvert::download(service, "empty", "E", Format::docx, record)),
              "The converted file came back empty.");
    EXPECT_EQ(failureText(CloudConvert::download(service, "gone", "G", Format::docx, record)),
              "The conversion expired before it could be downloaded. Please try again.");
    EXPECT_FALSE(files::exists(workspace / "G.docx"));

    // A name cannot reach outside the workspace.
    fake.setRoutes(Json::array({route("GET", "/v1/convert/j/result", {{{"status", 200}, {"body", "x"}}})}));
    const auto result = syncWait(CloudConvert::download(service, "j", "../../escape", Format::docx, record));
    // Only the directory is compared, so the test leaves open which file name the client makes of
    // "../../escape".
    EXPECT_EQ(result.parent_path(), workspace);
}

TEST_F(CloudConvertTest, DeleteSendsOneRequestAndNeverThrows)
{
    fake.setRoutes(Json::array({route("DELETE", "/v1/convert/j9", {{{"status", 500}}})}));
    // Returning normally is part of the check, because syncWait would rethrow an exception and
    // fail the test. The single recorded request shows that the 500 was not tried again.
    syncWait(CloudConvert::remove(service, "j9"));
    const auto seen = fake.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["method"], "DELETE");
    EXPECT_EQ(seen[0]["headers"]["X-API-Key"], "key-123");
    // Changes a copy, so the fixture's service keeps pointing at the fake. Nothing is expected to
    // listen on port 1, which makes the connection itself fail rather than the answer.
    CloudConvert::Service nowhere = service;
    nowhere.baseURL = "https://127.0.0.1:1";
    syncWait(CloudConvert::remove(nowhere, "j9"));
}

TEST(CloudConvertMapErrorTest, TransportFamiliesBecomeTexts)
{
    // Makes the kind of the mapped exception visible in a string: a Failure gives its bare
    // message, a cancellation "cancelled", and others "same: " with their own text. The specific
    // handlers stand before std::exception, which would otherwise catch types derived from it
    // first.
    const auto text = [](std::exception_ptr error) {
        try {
            std::rethrow_exception(CloudConvert::mapError(error, Format::xlsx));
        } catch (const CloudConvert::Failure& failure) {
            return failure.message();
        } catch (const concurrency::CancellationError&) {
            return std::string("cancelled");
        } catch (const std::exception& other) {
            return std::string("same: ") + other.what();
        }
    };
    using net::TransportError;
    const auto transport = [](TransportError e) { return std::make_exception_ptr(net::TransportFailure(e)); };
    const std::string offline = "No internet connection. Converting to Excel needs the Quillo server.";
    const std::string unreachable = "The conversion server is not reachable right now. Please try again in a moment.";
    EXPECT_EQ(text(transport(TransportError::notConnectedToInternet)), offline);
    EXPECT_EQ(text(transport(TransportError::networkConnectionLost)), offline);
    for (const auto e : {TransportError::cannotFindHost, TransportError::cannotConnectToHost, TransportError::timedOut,
                         TransportError::secureConnectionFailed})
        EXPECT_EQ(text(transport(e)), unreachable);
    // The conversion's own files on a full device: the device is told, with
    // no workspace path; any other file failure passes as it is.
    using foundation::files::FileError;
    using foundation::files::FileOperation;
    // Builds a write error from an errno value, with a workspace path inside it. The exact
    // comparisons for ENOSPC and EDQUOT below therefore also show that the path does not reach the
    // user.
    const auto fileError = [](int code) {
        return std::make_exception_ptr(FileError(FileOperation::write, std::error_code(code, std::generic_category()),
                                                 "/workspace/upload-1.bin"));
    };
    const std::string full = "The file could not be saved. There may not be enough free space on this device.";
    EXPECT_EQ(text(fileError(ENOSPC)), full);
    EXPECT_EQ(text(fileError(EDQUOT)), full);
    EXPECT_NE(text(fileError(EACCES)).find("same: "), std::string::npos);
    // No "same: " here: the transport error was turned into a Failure that carries the network
    // layer's own description.
    EXPECT_EQ(text(transport(TransportError::tooManyRedirects)), std::string(net::description(TransportError::tooManyRedirects)));
    EXPECT_EQ(text(std::make_exception_ptr(concurrency::CancellationError())), "cancelled");
    EXPECT_EQ(text(std::make_exception_ptr(CloudConvert::Failure("kept"))), "kept");
    EXPECT_EQ(text(std::make_exception_ptr(std::runtime_error("decoding"))), "same: decoding");
}

TEST(CloudConvertStageTest, OverallFractions)
{
    struct Case {
        const char* name;
        Stage stage;
        double want;
    };
    // Upload covers 0 to 0.22, conversion 0.22 to 0.85 and download 0.85 to 0.99; only finished
    // gives 1. Layout at half is 0.22 + 0.63 * 0.5 = 0.535, and page 3 of 10 plays no part. The
    // clamp applies to the overall value: downloading(5) gives 1, whereas limiting the stage's own
    // fraction first would give 0.99.
    const Case cases[] = {
        {"uploading half", Stage::uploading(0.5), 0.11},
        {"queued", Stage::queued(), 0.22},
        {"layout page 3 of 10 at half", Stage::converting(Stage::Phase::layout, 3, 10, 0.5), 0.535},
        {"downloading all", Stage::downloading(1), 0.99},
        {"finished", Stage::finished(), 1},
        {"not a number", Stage::uploading(std::nan("")), 0},
        {"past the end", Stage::downloading(5), 1},
        {"negative", Stage::uploading(-1), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.stage.overallFraction(), c.want, 1e-12);
    }
    EXPECT_EQ(CloudConvert::formatFromRawValue("pptx"), Format::pptx);
    // Raw values are matched by case, so capitals give no format rather than pptx.
    EXPECT_FALSE(CloudConvert::formatFromRawValue("PPTX"));
}

}  // namespace
}  // namespace quillo::cloud
