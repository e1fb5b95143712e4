#include "quillo/share/LocalShareServer.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/Files.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <regex>
#include <thread>

namespace quillo::share {
namespace {

using namespace std::chrono_literals;
using concurrency::MainExecutor;
using Json = nlohmann::json;
namespace files = foundation::files;

// A blocking client socket on 127.0.0.1; reads give up after 30 s so that a
// broken server fails the test instead of hanging it.
class Client {
public:
    explicit Client(std::uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        timeval limit{30, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(m_fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return m_connected; }
    void send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void finishSending() { ::shutdown(m_fd, SHUT_WR); }
    // Everything until the server closes.
    std::string readAll()
    {
        std::string all;
        char buffer[65536];
        while (true) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return all;
            all.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
    std::string raw;
};

Reply parseReply(const std::string& raw)
{
    Reply reply;
    reply.raw = raw;
    const std::size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos)
        return reply;
    std::istringstream head(raw.substr(0, end));
    std::string line;
    std::getline(head, line);
    reply.status = std::atoi(line.substr(9, 3).c_str());
    while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t colon = line.find(": ");
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        reply.headers[name] = line.substr(colon + 2);
    }
    reply.body = raw.substr(end + 4);
    return reply;
}

class ShareServerTest : public test::HomeTest {
protected:
    ShareServerTest()
        : files_(storage::FileStore::Roots{home() / "Documents", home() / "workspace", home() / "Caches",
                                           home() / "Support", home() / "Group"}),
          engine_([this](const std::string& name, const std::string& ext) { return files_.temporaryURL(name, ext); }),
          library_(files_, pages_, sidecars_)
    {
        MainExecutor::shared().bindToCurrentThread();
        std::filesystem::create_directories(files_.documentsURL());
        for (const auto& [name, count] : {std::pair{"Report", 3}, std::pair{"Other", 1}}) {
            std::vector<std::string> texts;
            for (int i = 1; i <= count; ++i)
                texts.push_back(std::string(name) + " page " + std::to_string(i));
            test::pdf::writeTextPDF(files_.documentsURL() / (std::string(name) + ".pdf"), texts);
        }
        documents_ = concurrency::syncWait(library_.allDocuments());
        // No system bus, so no DNS-SD daemon: the server runs without an advert.
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (home() / "no-bus").string()).c_str(), 1);
        server_ = std::make_unique<LocalShareServer>(LocalShareServer::Config{
            files_, library_, engine_, clock_, [] { return std::optional<std::string>("127.0.0.1"); }, 0,
            "Office iPad (2)"});
        server_->offer(documents_);
        server_->start();
        pump([&] { return server_->state().kind == LocalShareServer::State::Kind::running; });
        port_ = server_->state().port;
        host_ = "127.0.0.1:" + std::to_string(port_);
    }

    ~ShareServerTest() override
    {
        server_->stop();
        server_.reset();
    }

    // Runs the main executor until `done` holds; a bound, never a pace.
    void pump(const std::function<bool()>& done)
    {
        ASSERT_TRUE(MainExecutor::shared().runUntil(done, std::chrono::milliseconds(60000)));
    }

    // Sends `request` (its body after `cut` bytes in a second send) and reads
    // the whole answer, pumping the server meanwhile.
    Reply exchange(const std::string& request, std::size_t cut = std::string::npos)
    {
        auto answer = std::async(std::launch::async, [this, request, cut] {
            Client client(port_);
            client.send(request.substr(0, cut));
            if (cut < request.size())
                client.send(request.substr(cut));
            return client.readAll();
        });
        pump([&] { return answer.wait_for(0s) == std::future_status::ready; });
        return parseReply(answer.get());
    }

    std::string head(const std::string& method, const std::string& target, const std::string& extra = {},
                     const std::string& body = {}) const
    {
        std::string text = method + " " + target + " HTTP/1.1\r\nHost: " + host_ + "\r\n";
        if (!cookie_.empty())
            text += "Cookie: quillo_session=" + cookie_ + "\r\n";
        if (!body.empty())
            text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return text + extra + "\r\n" + body;
    }

    Reply get(const std::string& target) { return exchange(head("GET", target)); }
    Reply post(const std::string& target, const std::string& body, const std::string& extra = {})
    {
        return exchange(head("POST", target, extra, body));
    }

    void pair()
    {
        Reply reply = post("/auth", "code=" + server_->pairing().code);
        ASSERT_EQ(reply.status, 200);
        const std::smatch match = [&] {
            std::smatch m;
            std::regex_search(reply.headers.at("set-cookie"), m, std::regex("quillo_session=([A-Za-z0-9_-]{43});"));
            return m;
        }();
        ASSERT_FALSE(match.empty());
        cookie_ = match[1];
    }

    std::string upload(const std::vector<std::pair<std::string, std::string>>& parts)
    {
        std::string body;
        for (const auto& [name, data] : parts)
            body += "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name + "\"\r\n\r\n" + data +
                    "\r\n";
        return body + "--B--\r\n";
    }

    std::string offerId(const std::string& name) const
    {
        for (const auto& offered : server_->offered())
            if (offered.document.name == name)
                return offered.id;
        return {};
    }

    storage::FileStore files_;
    pdf::PDFEngine engine_;
    storage::QpdfPageCounter pages_;
    storage::NoEditSidecars sidecars_;
    storage::DocumentStore library_;
    concurrency::VirtualClock clock_;
    std::vector<storage::StoredDocument> documents_;
    std::unique_ptr<LocalShareServer> server_;
    std::uint16_t port_ = 0;
    std::string host_;
    std::string cookie_;
};

TEST_F(ShareServerTest, RoutesAnswerByTableAndPairing)
{
    struct Case {
        const char* method;
        const char* target;
        int unpaired;
        int paired;
    };
    const Case cases[] = {
        {"GET", "/", 200, 200},          {"GET", "/api/files", 401, 200},  {"GET", "/api/state", 401, 200},
        {"GET", "/api/jobs", 401, 200},  {"GET", "/api/jobs/none", 401, 404}, {"GET", "/api/jobs/x/cancel", 401, 404},
        {"POST", "/api/jobs/x/cancel", 401, 200}, {"GET", "/api/out/none", 401, 404}, {"GET", "/api/zip/none", 401, 404},
        {"GET", "/api/thumb/none", 401, 404}, {"GET", "/file/none", 401, 404}, {"GET", "/upload", 404, 404},
        {"HEAD", "/", 404, 404},         {"GET", "/nowhere", 404, 404},    {"PUT", "/api/jobs", 404, 404},
    };
    for (const bool paired : {false, true}) {
        if (paired)
            pair();
        for (const Case& c : cases) {
            Reply reply = exchange(head(c.method, c.target));
            EXPECT_EQ(reply.status, paired ? c.paired : c.unpaired) << c.method << " " << c.target << " " << paired;
            EXPECT_EQ(reply.headers["connection"], "close");
            EXPECT_EQ(reply.headers["content-length"], std::to_string(reply.body.size()));
        }
    }
    const Json state = Json::parse(get("/api/state").body);
    EXPECT_EQ(state["paired"], true);
    EXPECT_EQ(state["files"].size(), 2u);
    EXPECT_EQ(post("/api/session/end", "").status, 200);
    EXPECT_EQ(get("/api/state").status, 401) << "the cookie is worthless after the session ended";
}

TEST_F(ShareServerTest, WrongCodesCountDownThenLockTheSession)
{
    EXPECT_NE(get("/?c=123456789").body.find("value=\"123456\""), std::string::npos);
    const char* messages[] = {"4 attempts left.", "3 attempts left.", "2 attempts left.", "1 attempt left."};
    const std::string wrong = server_->pairing().code == "000000" ? "111111" : "000000";
    for (const char* message : messages) {
        Reply reply = post("/auth", "code=" + wrong);
        EXPECT_EQ(reply.status, 401);
        EXPECT_NE(reply.body.find(std::string("That code is not right. ") + message), std::string::npos) << message;
    }
    EXPECT_EQ(post("/auth", "code=" + wrong).status, 429);
    EXPECT_EQ(post("/auth", "code=" + server_->pairing().code).status, 429);
    EXPECT_NE(get("/").body.find("Too many incorrect codes."), std::string::npos);
    clock_.advance(1800s);
    EXPECT_NE(get("/").body.find("This sharing session has expired."), std::string::npos);
}

TEST_F(ShareServerTest, AcceptedCodeIsSpentForOtherBrowsers)
{
    const std::string code = server_->pairing().code;
    pair();
    const std::string first = cookie_;
    cookie_.clear();
    Reply second = post("/auth", "code=" + code);
    EXPECT_EQ(second.status, 401) << "a second browser cannot join with the same code";
    EXPECT_FALSE(second.headers.contains("set-cookie"));
    EXPECT_EQ(server_->pairing().failedAttempts, 0);
    cookie_ = first;
    Reply again = post("/auth", "code=");
    EXPECT_EQ(again.status, 200) << "the paired browser gets the dashboard without a new code";
    EXPECT_NE(again.body.find("Lost the phone"), std::string::npos);
    EXPECT_EQ(get("/api/files").status, 200);
}

TEST_F(ShareServerTest, ForeignHostOrOriginIsForbiddenAndChangesNothing)
{
    struct Case {
        const char* name;
        std::string request;
    };
    const std::string code = "code=" + server_->pairing().code;
    const Case cases[] = {
        {"other_host", "POST /auth HTTP/1.1\r\nHost: evil.example\r\nContent-Length: 11\r\n\r\n" + code},
        {"no_host", "POST /auth HTTP/1.1\r\nContent-Length: 11\r\n\r\n" + code},
        {"foreign_origin", "POST /auth HTTP/1.1\r\nHost: " + host_ + "\r\nOrigin: http://evil.example\r\n"
                           "Content-Length: 11\r\n\r\n" + code},
        {"null_origin", "POST /auth HTTP/1.1\r\nHost: " + host_ + "\r\nOrigin: null\r\nContent-Length: 11\r\n\r\n" + code},
        {"cross_site_fetch", "POST /auth HTTP/1.1\r\nHost: " + host_ + "\r\nOrigin: null\r\nSec-Fetch-Site: cross-site\r\n"
                             "Content-Length: 11\r\n\r\n" + code},
    };
    for (const Case& c : cases) {
        Reply reply = exchange(c.request);
        EXPECT_EQ(reply.status, 403) << c.name;
        EXPECT_EQ(reply.body, "Forbidden");
    }
    EXPECT_FALSE(server_->isPaired());
    EXPECT_FALSE(server_->lastActivity());
    // Our own form, whose origin our no-referrer policy hides, is let in by its fetch metadata.
    EXPECT_EQ(exchange("POST /auth HTTP/1.1\r\nHost: " + host_ + "\r\nOrigin: null\r\nSec-Fetch-Site: same-origin\r\n"
                       "Content-Length: 6\r\n\r\ncode=1")
                  .status,
              401);
    // Without an advert there is no ".local" name, neither shown nor let in.
    EXPECT_FALSE(server_->localNetworkURL());
    const std::string local = "office-ipad-2.local:" + std::to_string(port_);
    EXPECT_EQ(exchange("POST /auth HTTP/1.1\r\nHost: " + local + "\r\nContent-Length: 11\r\n\r\n" + code).status,
              403);
    EXPECT_EQ(server_->state(), LocalShareServer::State::running("127.0.0.1", port_));
}

TEST_F(ShareServerTest, BodiesAreReadOnlyWhereTheRouteTakesThem)
{
    // Unpaired: the upload is refused on its head; no body byte is ever sent.
    Reply reply = exchange(head("POST", "/upload", "Content-Type: multipart/form-data; boundary=B\r\n"
                                                   "Content-Length: 300000000\r\n"));
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(exchange(head("POST", "/auth", "Content-Length: 4097\r\n")).status, 413);
    pair();
    EXPECT_EQ(exchange(head("POST", "/upload", "Content-Length: 209715201\r\n")).status, 413);
    EXPECT_EQ(exchange(head("POST", "/api/jobs", "Content-Length: 1048577\r\n")).status, 413);
    EXPECT_TRUE(server_->received().empty());
    EXPECT_TRUE(server_->jobs().jobs().empty());
    // Bytes after the body are ignored; a second request on the connection is never seen.
    const std::string job = R"({"op":"ocr","fileId":")" + offerId("Other") + "\"}";
    reply = exchange(head("POST", "/api/jobs", "Content-Type: application/json\r\n", job) + "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(server_->jobs().jobs().size(), 1u);
}

TEST_F(ShareServerTest, EveryCutOfARequestIsPutTogether)
{
    const std::string request = head("POST", "/auth", {}, "code=99");
    for (std::size_t cut = 1; cut < request.size(); ++cut) {
        Reply reply = exchange(request, cut);
        ASSERT_EQ(reply.status, 401) << cut;
        if (server_->pairing().failedAttempts >= 4)
            server_->endSession();
    }
    EXPECT_EQ(exchange(std::string(16385, 'a')).status, 400);
    EXPECT_EQ(exchange("GET\r\n\r\n").status, 400);
    auto empty = std::async(std::launch::async, [this] {
        Client client(port_);
        client.finishSending();
        return client.readAll();
    });
    pump([&] { return empty.wait_for(0s) == std::future_status::ready; });
    EXPECT_EQ(parseReply(empty.get()).status, 400);
}

TEST_F(ShareServerTest, SlowConnectionsAreClosedOnTheClock)
{
    struct Case {
        const char* name;
        std::string sent;
        std::chrono::seconds waitBefore;  // still open just before
        std::chrono::seconds closeAfter;
    };
    const Case cases[] = {
        {"head_not_done_in_10_s", "GET / HTTP/1.1\r\nHost: x", 9s, 1s},
        {"body_stalls_for_30_s", head("POST", "/auth", "Content-Length: 20\r\n") + "code=", 29s, 1s},
    };
    for (const Case& c : cases) {
        Client client(port_);
        client.send(c.sent);
        const bool headComplete = c.sent.find("\r\n\r\n") != std::string::npos;
        pump([&] { return server_->connectionCount() == 1 && server_->connectionsAwaitingHead() == !headComplete; });
        clock_.advance(c.waitBefore);
        MainExecutor::shared().runUntilIdle();
        EXPECT_EQ(server_->connectionCount(), 1u) << c.name;
        clock_.advance(c.closeAfter);
        pump([&] { return server_->connectionCount() == 0; });
        EXPECT_EQ(client.readAll(), "") << c.name << ": closed without an answer";
    }
}

TEST_F(ShareServerTest, The65thConnectionIsTurnedAway)
{
    std::vector<std::unique_ptr<Client>> open;
    for (int i = 0; i < 64; ++i)
        open.push_back(std::make_unique<Client>(port_));
    pump([&] { return server_->connectionCount() == 64; });
    Client extra(port_);
    auto answer = std::async(std::launch::async, [&] { return extra.readAll(); });
    pump([&] { return answer.wait_for(0s) == std::future_status::ready; });
    EXPECT_EQ(answer.get(), "");
    EXPECT_EQ(server_->connectionCount(), 64u);
    open.front()->send(head("GET", "/"));
    auto first = std::async(std::launch::async, [&] { return open.front()->readAll(); });
    pump([&] { return first.wait_for(0s) == std::future_status::ready; });
    EXPECT_EQ(parseReply(first.get()).status, 200) << "the others are served as before";
}

TEST_F(ShareServerTest, UploadsKeepEveryFileAndImportPDFs)
{
    pair();
    const std::string pdf = files::readFile(files_.documentsURL() / "Other.pdf");
    const std::string type = "Content-Type: multipart/form-data; boundary=B\r\n";
    Reply reply = post("/upload", upload({{"../x.pdf", pdf}, {"note.txt", "one"}, {"note.txt", "two"},
                                          {"Scan.PDF", pdf}, {"<img src=x onerror=alert(1)>.pdf", "junk"},
                                          {"../escape.txt", "three"}}),
                       type);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(Json::parse(reply.body)["saved"], Json({"x.pdf", "note.txt", "note 2.txt", "Scan.PDF",
                                                      "<img src=x onerror=alert(1)>.pdf", "escape.txt"}));
    EXPECT_EQ(files::readFile(server_->inbox() / "note.txt"), "one");
    EXPECT_EQ(files::readFile(server_->inbox() / "note 2.txt"), "two");
    // A text file stays where it was written; a PDF's import passes through the
    // folder above the inbox, so only the former shows that nothing escaped.
    EXPECT_EQ(files::readFile(server_->inbox() / "escape.txt"), "three");
    EXPECT_FALSE(files::exists(server_->inbox().parent_path() / "escape.txt"));
    pump([&] { return server_->offered().size() == 4 && !server_->isBeingImported(server_->inbox() / "<img src=x onerror=alert(1)>.pdf"); });
    std::vector<std::string> received;
    for (const auto& file : server_->received())
        received.push_back(file.name);
    EXPECT_EQ(received,
              (std::vector<std::string>{"note.txt", "note 2.txt", "<img src=x onerror=alert(1)>.pdf", "escape.txt"}))
        << "the PDFs left the inbox for the library; the one that does not open stays";
    EXPECT_FALSE(files::exists(server_->inbox() / "x.pdf"));
    EXPECT_TRUE(files::exists(files_.documentsURL() / "Scan.pdf") || files::exists(files_.documentsURL() / "Scan.PDF"));
    EXPECT_EQ(post("/upload", "--B--\r\n", type).body, R"({"error":"No file received.","ok":false})");
    const std::string page = get("/").body;
    EXPECT_EQ(page.find("<img src=x"), std::string::npos) << "no server text in the page markup";
}

TEST_F(ShareServerTest, DownloadsSendTheFileExactly)
{
    pair();
    Reply doc = get("/file/" + offerId("Report"));
    ASSERT_EQ(doc.status, 200);
    const std::string original = files::readFile(files_.documentsURL() / "Report.pdf");
    EXPECT_EQ(doc.body, original);
    EXPECT_EQ(doc.headers["content-length"], std::to_string(original.size()));
    EXPECT_EQ(doc.headers["content-disposition"], "attachment; filename=\"Report.pdf\"");

    const Json accepted = Json::parse(post("/api/jobs", R"({"op":"toImages","fileIds":[")" + offerId("Report") +
                                                            R"("],"options":{"dpi":72}})").body);
    ASSERT_EQ(accepted["ok"], true);
    const std::string jobId = accepted["id"];
    pump([&] { return server_->jobs().job(jobId)->status == ShareJobQueue::Status::done; });
    const auto job = *server_->jobs().job(jobId);
    ASSERT_EQ(job.outputs.size(), 3u);
    Reply image = get("/api/out/" + job.outputs[0].id);
    EXPECT_EQ(image.headers["content-type"], "image/png");
    EXPECT_EQ(image.body, files::readFile(job.outputs[0].url));

    Reply zip = get("/api/zip/" + jobId);
    ASSERT_EQ(zip.status, 200);
    EXPECT_EQ(zip.headers["content-disposition"], "attachment; filename=\"Report toImages.zip\"");
    files::writeFileAtomically(home() / "got.zip", zip.body);
    const auto check = test::runTool({"python3", "-c",
                                      "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                                      "assert z.testzip() is None\nprint(len(z.namelist()))",
                                      (home() / "got.zip").string()});
    EXPECT_EQ(check.output, "3\n");

    Reply thumb = get("/api/thumb/" + offerId("Report") + "?w=5&page=-9");
    ASSERT_EQ(thumb.status, 200);
    EXPECT_EQ(thumb.headers["cache-control"], "private, max-age=60");
    const auto width = (static_cast<unsigned char>(thumb.body[18]) << 8) | static_cast<unsigned char>(thumb.body[19]);
    const auto height = (static_cast<unsigned char>(thumb.body[22]) << 8) | static_cast<unsigned char>(thumb.body[23]);
    EXPECT_EQ(std::max(width, height), 40) << "the width is clamped to 40 and bounds the longer side";
    EXPECT_EQ(get("/api/thumb/" + offerId("Report") + "?w=5&page=-9").body, thumb.body);
    EXPECT_EQ(get("/api/thumb/" + offerId("Report") + "?page=4").status, 404);
}

TEST_F(ShareServerTest, JobRequestsAreChecked)
{
    pair();
    const std::string report = offerId("Report");
    struct Case {
        std::string body;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {R"({"op":"Compress","fileId":")" + report + "\"}", 400, "Unknown operation."},
        {"not json", 400, "Unknown operation."},
        {R"({"op":"merge","fileIds":[")" + report + "\"]}", 400, "Merging needs at least two files."},
        {R"({"op":"merge","fileIds":["nope"]})", 404, "That file is no longer on the phone."},
        {R"({"op":"compress","fileIds":[],"fileId":")" + report + "\"}", 404, "That file is no longer on the phone."},
        {R"({"op":"signature","fileIds":[")" + report + "\",\"" + report + "\"]}", 400,
         "Ask for one file at a time on the phone."},
    };
    for (const Case& c : cases) {
        Reply reply = post("/api/jobs", c.body);
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_EQ(Json::parse(reply.body)["error"], c.error) << c.body;
    }
    const Json merge = Json::parse(post("/api/jobs", R"({"op":"merge","fileIds":[")" + report + "\",\"" + report + "\"]}").body);
    EXPECT_EQ(server_->jobs().job(merge["id"])->sourceName, "2 files");
    const Json sign = Json::parse(post("/api/jobs", R"({"op":"signature","fileId":")" + report + "\"}").body);
    EXPECT_EQ(sign["waiting"], true);
}

}  // namespace
}  // namespace quillo::share
