/*
 * Exercises a running LocalShareServer through real loopback sockets and checks the replies along
 * with the state the server keeps. The fixture writes two PDFs, offers them, starts the server and
 * learns its port. A test then builds raw request text with head(), a Client on another thread
 * sends it and reads until the connection closes, and meanwhile the test thread runs the main
 * executor in pump(). The bytes come back as a Reply. pair() stores the cookie and token that
 * head() adds to later requests, so it has to run before anything that needs a paired browser.
 * Time limits are reached by advancing the virtual clock, not by waiting.
 */
#include "quillo/share/LocalShareServer.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/LibraryHomeTest.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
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

// A blocking client socket to 127.0.0.1, from `source` when one is named (any
// 127.x.y.z is the loopback: several "devices" on one machine); reads give up
// after 30 s so that a broken server fails the test instead of hanging it.
class Client {
public:
    explicit Client(std::uint16_t port, const std::string& source = {})
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        timeval limit{30, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (!source.empty()) {
            // The port stays 0 from the initialisation, so the kernel picks a free one and many
            // clients can share one source address. The bind has to come before the connect, which
            // would otherwise choose the source itself.
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        // The kernel completes a loopback connect from the listen queue, before the server has
        // accepted anything. That is why a Client can be built on the test thread without pumping,
        // and why tests that need the server to know of it wait on connectionCount().
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(m_fd); }
    // Each object closes its descriptor when it goes, so a copy would close the same number twice,
    // perhaps after another socket had been given it.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return m_connected; }
    void send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
            // to a connection the server has closed into an error return; without it SIGPIPE would
            // end the whole test process. The error is dropped here, and tests judge by what they
            // can read back.
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // Closes only the sending half: the server sees the end of the stream while its answer can
    // still be read.
    void finishSending() { ::shutdown(m_fd, SHUT_WR); }
    // Without waiting: whether the server has answered or closed.
    bool heardBack()
    {
        char buffer[512];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // 0 means closed and more than 0 means answered. Of the errors, EAGAIN and EWOULDBLOCK
        // mean nothing has come yet, while others, such as a reset, count as closed. Bytes
        // received here are thrown away, so a later readAll() would not return them.
        return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
    // Everything until the server closes.
    std::string readAll()
    {
        std::string all;
        char buffer[65536];
        while (true) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // An orderly close, a reset and the 30 s limit all end the loop alike. A silent server
            // therefore shows up as an empty or shortened answer, not as an error.
            if (n <= 0)
                return all;
            all.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// One answer taken apart. A status of 0 means no complete head arrived, and then only raw is
// filled in.
struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
    // The bytes as received, so that a test can look for a second answer on the same connection.
    std::string raw;
};

Reply parseReply(const std::string& raw)
{
    Reply reply;
    reply.raw = raw;
    // The first blank line ends the head. Later ones belong to the body, which may be a PDF or an
    // archive with such bytes inside.
    const std::size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos)
        return reply;
    std::istringstream head(raw.substr(0, end));
    std::string line;
    std::getline(head, line);
    // "HTTP/1.1 " is nine characters long, so in "HTTP/1.1 200 OK" the three from index 9 are
    // "200".
    reply.status = std::atoi(line.substr(9, 3).c_str());
    while (std::getline(head, line)) {
        // getline splits at the line feed and leaves the carriage return on. The last header has
        // none, because the head was cut just before the blank line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t colon = line.find(": ");
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A header that comes twice keeps its last value.
        reply.headers[name] = line.substr(colon + 2);
    }
    reply.body = raw.substr(end + 4);
    return reply;
}

// Gives each test its own running server over a library of two documents, along with the state of
// one pretended browser. files_, store_, engine_ and home() come from the base class.
class ShareServerTest : public test::LibraryHomeTest {
protected:
    ShareServerTest()
    {
        // Report gets three pages and Other gets one. The tests count on this: Report becomes
        // three images, has no page 4, and two files are offered at the start.
        for (const auto& [name, count] : {std::pair{"Report", 3}, std::pair{"Other", 1}}) {
            std::vector<std::string> texts;
            for (int i = 1; i <= count; ++i)
                texts.push_back(std::string(name) + " page " + std::to_string(i));
            test::pdf::writeTextPDF(files_.documentsURL() / (std::string(name) + ".pdf"), texts);
        }
        // Read after the PDFs are written, so that the list holds both of them. It is offered
        // before start(), so the first request already finds them.
        documents_ = concurrency::syncWait(store_.allDocuments());
        // No system bus, so no DNS-SD daemon: the server runs without an advert.
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (home() / "no-bus").string()).c_str(), 1);
        server_ = std::make_unique<LocalShareServer>(LocalShareServer::Config{
            files_, store_, engine_, clock_, [] { return std::optional<std::string>("127.0.0.1"); }, 0,
            "Office iPad (2)"});
        server_->offer(documents_);
        server_->start();
        // Starting is finished by work on the main executor, and the port is known only once the
        // state is running. Reading it before the pump returns would give no usable address.
        pump([&] { return server_->state().kind == LocalShareServer::State::Kind::running; });
        port_ = server_->state().port;
        host_ = "127.0.0.1:" + std::to_string(port_);
    }

    ~ShareServerTest() override
    {
        // The server was given clock_ and the base's files_, store_ and engine_. It is stopped and
        // destroyed here, while all of them still exist.
        server_->stop();
        server_.reset();
    }

    // Runs the main executor until `done` holds; a bound, never a pace.
    void pump(const std::function<bool()>& done)
    {
        // 60 s is longer than the 30 s a Client waits on a silent server, so such a read ends
        // first and the test fails on its reply. A failed ASSERT returns from this function only;
        // the caller goes on.
        ASSERT_TRUE(MainExecutor::shared().runUntil(done, std::chrono::milliseconds(60000)));
    }

    // Sends `request` (its body after `cut` bytes in a second send) and reads
    // the whole answer, pumping the server meanwhile.
    Reply exchange(const std::string& request, std::size_t cut = std::string::npos)
    {
        // The client blocks, and the server needs this thread to run its executor, so the two
        // cannot share one. Request and cut are copied into the task.
        auto answer = std::async(std::launch::async, [this, request, cut] {
            Client client(port_);
            // With the default cut, substr takes the whole request and the second send is skipped.
            // A cut of 40 in a request of 100 bytes sends 40 and then 60.
            client.send(request.substr(0, cut));
            if (cut < request.size())
                client.send(request.substr(cut));
            return client.readAll();
        });
        // get() has to wait for this pump: called earlier, it would block the thread the server
        // runs on, and no answer could come.
        pump([&] { return answer.wait_for(0s) == std::future_status::ready; });
        return parseReply(answer.get());
    }

    // Builds a whole request for the current browser, adding the cookie and token once pair() has
    // stored them. Content-Length is written only for a body that is not empty, which lets a test
    // put a length of its own, or none, in extra.
    std::string head(const std::string& method, const std::string& target, const std::string& extra = {},
                     const std::string& body = {}) const
    {
        std::string text = method + " " + target + " HTTP/1.1\r\nHost: " + host_ + "\r\n";
        if (!cookie_.empty())
            text += "Cookie: quillo_session=" + cookie_ + "\r\n";
        // What the dashboard's script sends with every post.
        if (method == "POST" && target != "/auth" && !requestToken_.empty())
            text += "X-Quillo-Token: " + requestToken_ + "\r\n";
        if (!body.empty())
            text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return text + extra + "\r\n" + body;
    }

    Reply get(const std::string& target) { return exchange(head("GET", target)); }
    Reply post(const std::string& target, const std::string& body, const std::string& extra = {})
    {
        return exchange(head("POST", target, extra, body));
    }

    // The first group of `pattern` in `text`, or "".
    static std::string found(const std::string& text, const std::string& pattern)
    {
        std::smatch m;
        return std::regex_search(text, m, std::regex(pattern)) ? std::string(m[1]) : std::string();
    }

    // The body the code page's form posts for `code`, with the form token
    // read from the page as a browser has it.
    std::string auth(const std::string& code)
    {
        // Written by hand and not with head(), so that no cookie goes along. The code page with
        // its form comes back even while cookie_ holds a paired session, where the dashboard would
        // be sent otherwise.
        const std::string page = exchange("GET / HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n").body;
        const std::string token = found(page, "name=\"form\" value=\"([A-Za-z0-9_-]{43})\"");
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns a string.
        EXPECT_FALSE(token.empty()) << "the code page carries its form token";
        return "code=" + code + "&form=" + token;
    }

    // Goes through pairing as a browser does: fetch the code page, post the right code with its
    // form token, then keep the cookie from the headers and the request token from the dashboard
    // in the body. From here on head() sends both.
    void pair()
    {
        Reply reply = post("/auth", auth(server_->pairing().code));
        ASSERT_EQ(reply.status, 200);
        // at() throws when the header is missing, which fails the test at this point instead of
        // carrying an empty cookie further.
        cookie_ = found(reply.headers.at("set-cookie"), "quillo_session=([A-Za-z0-9_-]{43});");
        ASSERT_FALSE(cookie_.empty());
        requestToken_ = found(reply.body, "name=\"quillo-token\" content=\"([A-Za-z0-9_-]{43})\"");
        ASSERT_FALSE(requestToken_.empty()) << "the dashboard carries the token its posts send";
    }

    // Writes the parts in the order given, as a multipart body whose boundary is "B". The request
    // has to name the same boundary in its Content-Type. An empty list gives only the closing
    // "--B--".
    std::string upload(const std::vector<std::pair<std::string, std::string>>& parts)
    {
        std::string body;
        for (const auto& [name, data] : parts)
            body += "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name + "\"\r\n\r\n" + data +
                    "\r\n";
        return body + "--B--\r\n";
    }

    // Looks the id up in what the server offers now, by the document's name without ".pdf":
    // "Report", not "Report.pdf". A name that is not offered gives an empty id.
    std::string offerId(const std::string& name) const
    {
        for (const auto& offered : server_->offered())
            if (offered.document.name == name)
                return offered.id;
        return {};
    }

    // The server's clock. A test moves it with advance(), so limits of seconds or half an hour
    // pass at once. It is declared before server_ and so outlives it.
    concurrency::VirtualClock clock_;
    std::vector<storage::StoredDocument> documents_;
    std::unique_ptr<LocalShareServer> server_;
    std::uint16_t port_ = 0;
    std::string host_;
    // Empty stands for a browser that has not paired. Clearing it in the middle of a test plays a
    // second browser against the same session.
    std::string cookie_;
    // Sent with posts other than /auth. Empty means that head() leaves the header out altogether.
    std::string requestToken_;
};

TEST_F(ShareServerTest, RoutesAnswerByTableAndPairing)
{
    struct Case {
        const char* method;
        const char* target;
        int unpaired;
        int paired;
    };
    // Before pairing, a known route answers 401 even for an id that does not exist, so nothing is
    // told about ids; after pairing the same request gives 404. A wrong method counts as an
    // unknown route: PUT /api/jobs is 404. Cancelling an unknown job still answers 200.
    const Case cases[] = {
        {"GET", "/", 200, 200},          {"GET", "/api/files", 401, 200},  {"GET", "/api/state", 401, 200},
        {"GET", "/api/jobs", 401, 200},  {"GET", "/api/jobs/none", 401, 404}, {"GET", "/api/jobs/x/cancel", 401, 404},
        {"POST", "/api/jobs/x/cancel", 401, 200}, {"GET", "/api/out/none", 401, 404}, {"GET", "/api/zip/none", 401, 404},
        {"GET", "/api/thumb/none", 401, 404}, {"GET", "/file/none", 401, 404}, {"GET", "/upload", 404, 404},
        {"HEAD", "/", 200, 200},         {"HEAD", "/api/files", 401, 200}, {"HEAD", "/nowhere", 404, 404},
        {"GET", "/nowhere", 404, 404},   {"PUT", "/api/jobs", 404, 404},
    };
    // The unpaired round has to come first, since the session made by pair() lasts for the rest of
    // the test.
    for (const bool paired : {false, true}) {
        if (paired)
            pair();
        for (const Case& c : cases) {
            Reply reply = exchange(head(c.method, c.target));
            EXPECT_EQ(reply.status, paired ? c.paired : c.unpaired) << c.method << " " << c.target << " " << paired;
            // operator[] gives an empty string for a header that is missing, so the comparison
            // fails with a message instead of throwing.
            EXPECT_EQ(reply.headers["connection"], "close");
            if (std::string_view(c.method) == "HEAD") {
                // The head of the GET it mirrors, without its body.
                EXPECT_EQ(reply.body, "") << c.target;
                EXPECT_EQ(reply.headers["content-length"],
                          exchange(head("GET", c.target)).headers["content-length"]) << c.target;
            } else {
                EXPECT_EQ(reply.headers["content-length"], std::to_string(reply.body.size()));
            }
        }
    }
    const Json state = Json::parse(get("/api/state").body);
    EXPECT_EQ(state["paired"], true);
    EXPECT_EQ(state["files"].size(), 2u);
    // cookie_ is not cleared afterwards, so the next request still presents it and the 401 shows
    // that the server has dropped the session.
    EXPECT_EQ(post("/api/session/end", "").status, 200);
    EXPECT_EQ(get("/api/state").status, 401) << "the cookie is worthless after the session ended";
}

TEST_F(ShareServerTest, WrongCodesCountDownThenLockTheSession)
{
    // A code in the address fills in the form, cut to six characters: 123456789 becomes 123456.
    EXPECT_NE(get("/?c=123456789").body.find("value=\"123456\""), std::string::npos);
    const char* messages[] = {"4 attempts left.", "3 attempts left.", "2 attempts left.", "1 attempt left."};
    // The session's code could be 000000 itself, and then 111111 is the wrong one.
    const std::string wrong = server_->pairing().code == "000000" ? "111111" : "000000";
    for (const char* message : messages) {
        Reply reply = post("/auth", auth(wrong));
        EXPECT_EQ(reply.status, 401);
        EXPECT_NE(reply.body.find(std::string("That code is not right. ") + message), std::string::npos) << message;
    }
    const std::string form = auth(wrong);  // the last code page; the next ones say the session is closed
    // The first four wrong codes got 401 and a count; the fifth uses up the last attempt and is
    // already answered with 429.
    EXPECT_EQ(post("/auth", form).status, 429);
    // From the '&' on, form is "&form=" and its token, so this is the right code with the token of
    // the last code page. It gets 429 too: the lock holds against the right code.
    EXPECT_EQ(post("/auth", "code=" + server_->pairing().code + form.substr(form.find('&'))).status, 429);
    EXPECT_NE(get("/").body.find("Too many incorrect codes."), std::string::npos);
    // After 1800 s the page speaks of the expiry and no longer of the incorrect codes.
    clock_.advance(1800s);
    EXPECT_NE(get("/").body.find("This sharing session has expired."), std::string::npos);
}

TEST_F(ShareServerTest, AcceptedCodeIsSpentForOtherBrowsers)
{
    // Taken before pair(), so that the second browser posts the very code the first one used.
    const std::string code = server_->pairing().code;
    pair();
    const std::string first = cookie_;
    cookie_.clear();
    Reply second = post("/auth", auth(code));
    EXPECT_EQ(second.status, 409) << "a second browser cannot join with the same code";
    EXPECT_NE(second.body.find("Another device is connected to this phone."), std::string::npos)
        << "and is told why, not that its right code is wrong";
    EXPECT_EQ(second.body.find("That code is not right."), std::string::npos);
    EXPECT_FALSE(second.headers.contains("set-cookie"));
    EXPECT_EQ(server_->pairing().failedAttempts, 0);
    cookie_ = first;
    // The code is empty and only the cookie vouches for this browser, which shows that /auth looks
    // at an existing session before it judges the code.
    Reply again = post("/auth", auth(""));
    EXPECT_EQ(again.status, 200) << "the paired browser gets the dashboard without a new code";
    EXPECT_NE(again.body.find("Lost the phone"), std::string::npos);
    EXPECT_EQ(get("/api/files").status, 200);
}

TEST_F(ShareServerTest, ForeignHostOrOriginIsForbiddenAndChangesNothing)
{
    struct Case {
        const char* name;
        std::string head;  // before Content-Length
        std::string body;
    };
    // The right code with a valid token: posted by our own page it would pair. The rows that use
    // it can therefore be refused only for their Host, Origin or fetch headers.
    const std::string form = auth(server_->pairing().code);
    const std::string code = "code=" + server_->pairing().code;
    const std::string ours = "POST /auth HTTP/1.1\r\nHost: " + host_ + "\r\n";
    // A null origin and a missing one are both let through further down when the token is there.
    // So in cross_site_fetch and same_site_fetch it is the Sec-Fetch-Site header that gets the
    // post refused.
    const Case cases[] = {
        {"other_host", "POST /auth HTTP/1.1\r\nHost: evil.example\r\n", form},
        {"no_host", "POST /auth HTTP/1.1\r\n", form},
        {"foreign_origin", ours + "Origin: http://evil.example\r\n", form},
        {"same_site_other_port", ours + "Origin: http://127.0.0.1:1\r\n", form},
        {"cross_site_fetch", ours + "Origin: null\r\nSec-Fetch-Site: cross-site\r\n", form},
        {"same_site_fetch", ours + "Sec-Fetch-Site: same-site\r\n", form},
        {"no_form_token", ours, code},
        {"null_origin_no_form_token", ours + "Origin: null\r\n", code},
    };
    for (const Case& c : cases) {
        Reply reply = exchange(c.head + "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body);
        EXPECT_EQ(reply.status, 403) << c.name;
        EXPECT_EQ(reply.body, "Forbidden") << c.name;
    }
    EXPECT_FALSE(server_->isPaired());
    EXPECT_EQ(server_->pairing().failedAttempts, 0) << "no refused post costs the user an attempt";
    // Our own form as a browser posts it to a LAN address: its origin, or
    // "null", and no fetch metadata at all. The form token lets it in.
    const std::string wrong = "code=1" + form.substr(form.find('&'));
    // The code "1" is wrong on purpose: a 401 shows that the post passed the origin checks and
    // reached the code check, where a refusal would be 403. Three such posts stay below the five
    // that lock the session.
    const std::string length = "Content-Length: " + std::to_string(wrong.size()) + "\r\n\r\n";
    for (const std::string& origin : {std::string("Origin: null\r\n"), "Origin: http://" + host_ + "\r\n", std::string()})
        EXPECT_EQ(exchange(ours + origin + length + wrong).status, 401) << origin;
    // A form of an earlier session is told so, with a fresh form to type into.
    server_->endSession();
    Reply stale = post("/auth", form);
    EXPECT_EQ(stale.status, 403);
    EXPECT_NE(stale.body.find("This page has expired."), std::string::npos);
    EXPECT_NE(stale.body.find(server_->pairing().formToken), std::string::npos);
    // Without an advert there is no ".local" name, neither shown nor let in.
    EXPECT_FALSE(server_->localNetworkURL());
    // The Config's "Office iPad (2)" in lower case with dashes, at the right port, so that only
    // the name can be the reason for the 403.
    const std::string local = "office-ipad-2.local:" + std::to_string(port_);
    EXPECT_EQ(exchange("GET / HTTP/1.1\r\nHost: " + local + "\r\n\r\n").status, 403);
    EXPECT_EQ(server_->state(), LocalShareServer::State::running("127.0.0.1", port_));
}

// Other sites' pages post with the browser's cookie where the browser sends
// it (another port of the same address is the same site); the dashboard's
// own token, which no other page can read, is what lets a post in.
TEST_F(ShareServerTest, PairedPostsWithoutTheDashboardsTokenAreForbidden)
{
    pair();
    const std::string token = requestToken_;
    const std::string job = R"({"op":"ocr","fileId":")" + offerId("Other") + "\"}";
    const std::string parts = upload({{"x.txt", "x"}});
    struct Route {
        const char* target;
        std::string body;
        const char* type;
    };
    // Each route would change something if let through: queue a job, cancel one, store a file, end
    // the session. The checks after the loop look for such traces.
    const Route routes[] = {
        {"/api/jobs", job, "application/json"},
        {"/api/jobs/x/cancel", "", "text/plain"},
        {"/upload", parts, "multipart/form-data; boundary=B"},
        {"/api/session/end", "", "text/plain"},
    };
    struct Sender {
        const char* name;
        std::string token;
        std::string extra;
    };
    // The third token is well formed but was not handed out by this session. The last sender has
    // the right token, so the foreign origin alone has to refuse it.
    const Sender senders[] = {
        {"no_token", "", ""},
        {"wrong_token", std::string(43, 'A'), ""},
        {"last_sessions_token", SharePairing::makeSessionToken(), ""},
        {"right_token_foreign_origin", token, "Origin: http://evil.example\r\n"},
    };
    for (const Route& route : routes)
        for (const Sender& sender : senders) {
            // head() reads the member, so setting it here changes the sender. cookie_ stays valid
            // throughout, and no refusal can be put down to a missing session.
            requestToken_ = sender.token;
            const std::string extra = "Content-Type: " + std::string(route.type) + "\r\n" + sender.extra;
            Reply reply = post(route.target, route.body, extra);
            EXPECT_EQ(reply.status, 403) << route.target << " " << sender.name;
        }
    // The same job body is accepted once the token is back, so the refusals above were not about
    // the body.
    requestToken_ = token;
    EXPECT_TRUE(server_->isPaired());
    EXPECT_TRUE(server_->jobs().jobs().empty());
    EXPECT_TRUE(server_->received().empty());
    EXPECT_EQ(post("/api/jobs", job, "Content-Type: application/json\r\n").status, 200) << "the dashboard's own post";
    EXPECT_EQ(server_->jobs().jobs().size(), 1u);
}

// Two hundred browsers guess at once: the count is kept exactly, the fifth
// wrong code locks the session whatever the order, and those that find no
// slot are told to come back rather than being counted.
TEST_F(ShareServerTest, ParallelGuessesLockTheSessionAfterExactlyFive)
{
    constexpr int kGuesses = 200;
    // Fetched only for its form token; the "x" is cut off again two lines below. All the guesses
    // share this one token.
    const std::string form = auth("x");
    const std::string wrong = server_->pairing().code == "000000" ? "111111" : "000000";
    const std::string body = "code=" + wrong + form.substr(form.find('&'));
    // Built once and read by every task through a reference. It is declared before answers, whose
    // futures wait for their threads when destroyed, so it outlives them even if the test ends
    // early.
    const std::string request = head("POST", "/auth", {}, body);
    std::vector<std::future<std::string>> answers;
    for (int i = 0; i < kGuesses; ++i)
        answers.push_back(std::async(std::launch::async, [&] {
            Client client(port_);
            client.send(request);
            return client.readAll();
        }));
    pump([&] {
        return std::all_of(answers.begin(), answers.end(),
                           [](const auto& answer) { return answer.wait_for(0s) == std::future_status::ready; });
    });
    std::map<int, int> statuses;
    for (auto& answer : answers)
        ++statuses[parseReply(answer.get()).status];
    // Four guesses are told how many attempts are left; the fifth and those after it get 429, and
    // those without a slot get 503. A guess left without an answer would be counted under status 0
    // and the sum would fall short of 200.
    EXPECT_EQ(statuses[401], 4);
    EXPECT_GE(statuses[429], 1);
    EXPECT_EQ(statuses[401] + statuses[429] + statuses[503], kGuesses) << "every guess got an answer";
    EXPECT_EQ(server_->pairing().failedAttempts, 5);
    EXPECT_EQ(post("/auth", "code=" + server_->pairing().code + form.substr(form.find('&'))).status, 429);
    EXPECT_FALSE(server_->isPaired());
}

// Framings a proxy and a server might read differently: the body is what the
// Content-Length says and nothing else, and one request gets one answer.
TEST_F(ShareServerTest, SmuggledRequestsAreInert)
{
    pair();
    const std::string job = R"({"op":"ocr","fileId":")" + offerId("Other") + "\"}";
    const std::string hidden = "POST /api/session/end HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n";
    const std::string chunked = "Transfer-Encoding: chunked\r\nContent-Type: application/json\r\n";
    char size[16];
    // A chunk starts with its size in hexadecimal: a job of 60 bytes would give "3c".
    std::snprintf(size, sizeof size, "%zx", job.size());
    struct Case {
        const char* name;
        std::string request;
    };
    // In the second row the length of 5 covers exactly "0", CR LF, CR LF, and the job lies beyond
    // it. In the third, the two lengths disagree. In the last, the blank line inside extra ends
    // the GET early, so the hidden post follows as surplus bytes.
    const Case cases[] = {
        {"chunked_without_length", head("POST", "/api/jobs", chunked) + size + "\r\n" + job + "\r\n0\r\n\r\n"},
        {"chunked_with_short_length",
         head("POST", "/api/jobs", chunked + "Content-Length: 5\r\n") + "0\r\n\r\n" + job},
        {"two_lengths", head("POST", "/api/jobs", "Content-Length: 2\r\nContent-Length: " +
                                                      std::to_string(job.size()) + "\r\n") + job},
        {"request_after_the_body", head("POST", "/api/jobs/x/cancel") + hidden},
        {"request_in_a_header", head("GET", "/api/state", "X-A: 1\r\n\r\n" + hidden)},
    };
    for (const Case& c : cases) {
        const Reply reply = exchange(c.request);
        EXPECT_NE(reply.status, 0) << c.name;
        // The search starts at index 1 to pass over the reply's own status line at index 0. A
        // match after that would be a second answer.
        EXPECT_EQ(reply.raw.find("HTTP/1.1", 1), std::string::npos) << c.name << ": one answer only";
    }
    EXPECT_TRUE(server_->isPaired()) << "no hidden request ended the session";
    for (const auto& queued : server_->jobs().jobs())
        EXPECT_NE(queued.operation, ShareJobQueue::Operation::ocr) << "no job came from a body the length did not cover";
}

TEST_F(ShareServerTest, BodiesAreReadOnlyWhereTheRouteTakesThem)
{
    // Unpaired: the upload is refused on its head; no body byte is ever sent.
    Reply reply = exchange(head("POST", "/upload", "Content-Type: multipart/form-data; boundary=B\r\n"
                                                   "Content-Length: 300000000\r\n"));
    // The announced 300,000,000 bytes are also more than the upload limit checked below. Getting
    // 401 and not 413 shows that pairing is checked before size.
    EXPECT_EQ(reply.status, 401);
    // One byte over 4 KiB. The uploads and jobs below are likewise one byte over 200 MiB and 1
    // MiB. No body follows in any of them, so the 413 has to be decided from the head alone.
    EXPECT_EQ(exchange(head("POST", "/auth", "Content-Length: 4097\r\n")).status, 413);
    pair();
    EXPECT_EQ(exchange(head("POST", "/upload", "Content-Length: 209715201\r\n")).status, 413);
    EXPECT_EQ(exchange(head("POST", "/api/jobs", "Content-Length: 1048577\r\n")).status, 413);
    EXPECT_TRUE(server_->received().empty());
    EXPECT_TRUE(server_->jobs().jobs().empty());
    // Bytes after the body are ignored; a second request on the connection is never seen.
    const std::string job = R"({"op":"ocr","fileId":")" + offerId("Other") + "\"}";
    // head() counts only the job in Content-Length, so the GET appended here lies outside the
    // body.
    reply = exchange(head("POST", "/api/jobs", "Content-Type: application/json\r\n", job) + "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(server_->jobs().jobs().size(), 1u);
}

TEST_F(ShareServerTest, EveryCutOfARequestIsPutTogether)
{
    // A wrong code is used because its 401 can come only after the head and the whole form have
    // been put together, and it leaves the session unpaired for the next round.
    std::string request = head("POST", "/auth", {}, auth("99"));
    for (std::size_t cut = 1; cut < request.size(); ++cut) {
        Reply reply = exchange(request, cut);
        ASSERT_EQ(reply.status, 401) << cut;
        // A fifth wrong code would answer 429, so a new session starts after every four cuts. The
        // old form token ends with the old session and the request has to be built again.
        if (server_->pairing().failedAttempts >= 4) {
            server_->endSession();
            request = head("POST", "/auth", {}, auth("99"));  // a new session's form token, of the same length
        }
    }
    // 16 KiB and one byte more without a blank line: the head is given up as too long and not
    // waited for.
    EXPECT_EQ(exchange(std::string(16385, 'a')).status, 400);
    EXPECT_EQ(exchange("GET\r\n\r\n").status, 400);
    // exchange() cannot do this, because it leaves the sending half open and the server would go
    // on waiting for a head while the virtual clock stands still.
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
    // The two waits add up to the limit: 9 + 1 = 10 s for a head, 29 + 1 = 30 s for a body. The
    // second row announces 20 bytes and sends the 5 of "code=".
    const Case cases[] = {
        {"head_not_done_in_10_s", "GET / HTTP/1.1\r\nHost: x", 9s, 1s},
        {"body_stalls_for_30_s", head("POST", "/auth", "Content-Length: 20\r\n") + "code=", 29s, 1s},
    };
    for (const Case& c : cases) {
        Client client(port_);
        client.send(c.sent);
        const bool headComplete = c.sent.find("\r\n\r\n") != std::string::npos;
        // The clock may move only after the server has taken the connection and read what was
        // sent; otherwise the jump could come before the limit began to run. One connection awaits
        // its head in the first row, none in the second.
        pump([&] { return server_->connectionCount() == 1 && server_->connectionsAwaitingHead() == !headComplete; });
        clock_.advance(c.waitBefore);
        // Lets a close that is already due take place, so that the count below would show one that
        // came too early.
        MainExecutor::shared().runUntilIdle();
        EXPECT_EQ(server_->connectionCount(), 1u) << c.name;
        clock_.advance(c.closeAfter);
        pump([&] { return server_->connectionCount() == 0; });
        EXPECT_EQ(client.readAll(), "") << c.name << ": closed without an answer";
    }
}

// Slots go to addresses in shares, a few are kept for the paired browser, and
// whoever gets none is told to come back; heads that come into a crowd have
// less time.
TEST_F(ShareServerTest, SlotsAreSharedByAddressAndKeptForThePairedBrowser)
{
    pair();  // from 127.0.0.1
    // Works on a connection that is already open. The default request sends nothing, which shows
    // that a server without a free slot answers before it has seen a head.
    auto answerOf = [&](Client& client, const std::string& request = {}) {
        client.send(request);
        auto answer = std::async(std::launch::async, [&] { return client.readAll(); });
        pump([&] { return answer.wait_for(0s) == std::future_status::ready; });
        return parseReply(answer.get());
    };
    auto expectBusy = [&](Reply reply, const char* what) {
        EXPECT_EQ(reply.status, 503) << what;
        EXPECT_EQ(reply.headers["retry-after"], "2") << what;
    };
    std::vector<std::unique_ptr<Client>> open;
    auto fill = [&](const std::string& source, int count) {
        for (int i = 0; i < count; ++i)
            open.push_back(std::make_unique<Client>(port_, source));
        // Waits until the server has counted each new connection, since the limits depend on the
        // order of arrival. The comparison holds only while open has every connection there is, so
        // others must be gone before the next fill.
        pump([&] { return server_->connectionCount() == open.size(); });
    };
    fill("127.0.2.1", 16);
    Client seventeenth(port_, "127.0.2.1");
    expectBusy(answerOf(seventeenth), "one address has its share of heads outstanding");
    EXPECT_EQ(server_->connectionCount(), 16u);
    fill("127.0.2.2", 16);
    fill("127.0.2.3", 16);
    fill("127.0.2.4", 16);
    // Four addresses with 16 each make 64. This one comes from a fifth address, so its own share
    // cannot be the reason it is turned away.
    Client sixtyFifth(port_, "127.0.2.9");
    expectBusy(answerOf(sixtyFifth), "every shared slot is taken");
    {
        Client unpaired(port_);
        expectBusy(answerOf(unpaired, "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n"),
                   "a kept slot serves only paired requests");
    }
    {
        Client paired(port_);
        EXPECT_EQ(answerOf(paired, head("GET", "/api/state")).status, 200) << "the paired browser still gets in";
    }
    // The short-lived clients above have to be off the count first, or the 65 awaited next could
    // include one of them.
    pump([&] { return server_->connectionCount() == 64; });
    // The first 32 came to a quiet server and have 10 s for their heads; the
    // others came while half the slots waited, and a kept slot is busy too.
    Client keptAndSilent(port_);
    pump([&] { return server_->connectionCount() == 65; });
    // After 3 s the later 32 and the silent one on a kept slot are closed: 65 - 33 = 32. Another 7
    // s makes 10 s for the first 32, which then go as well.
    clock_.advance(3s);
    pump([&] { return server_->connectionCount() == 32; });
    clock_.advance(7s);
    pump([&] { return server_->connectionCount() == 0; });
}

// A hundred clients trickle heads that never end, from one address or from a
// hundred, and come back whenever they are closed or turned away; the paired
// browser's downloads still go through.
TEST_F(ShareServerTest, PairedBrowserKeepsItsDownloadsWhileSlowClientsTrickle)
{
    constexpr int kSlowClients = 100;
    constexpr int kDownloads = 40;
    pair();
    const std::string original = files::readFile(files_.documentsURL() / "Report.pdf");
    struct Case {
        const char* name;
        int addresses;
    };
    for (const Case c : {Case{"one_address", 1}, Case{"a_hundred_addresses", 100}}) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> stop = false;
        std::mutex mutex;
        std::condition_variable stopped;
        std::thread trickle([&] {
            // Starts as null pointers, so the first pass through the loop opens all the
            // connections.
            std::vector<std::unique_ptr<Client>> slow(kSlowClients);
            while (!stop) {
                for (int i = 0; i < kSlowClients; ++i) {
                    if (slow[i] && slow[i]->heardBack())
                        slow[i].reset();  // answered or closed: back with a new connection
                    if (!slow[i]) {
                        // With one address, i % 1 is always 0 and every client is 127.0.3.1. With
                        // a hundred, i = 99 gives 127.0.3.100.
                        slow[i] = std::make_unique<Client>(port_, "127.0.3." + std::to_string(1 + i % c.addresses));
                        // The last header line is left open and each later "x" only makes its
                        // value longer, so the blank line that ends a head never comes.
                        slow[i]->send("GET / HTTP/1.1\r\nHost: " + host_ + "\r\nX-Slow: ");
                    } else {
                        slow[i]->send("x");
                    }
                }
                // The trickle's own pace; it ends as soon as the test is done.
                std::unique_lock lock(mutex);
                stopped.wait_for(lock, 20ms, [&] { return stop.load(); });
            }
        });
        // The downloads begin only when the slow clients hold what they can get: 16 slots from one
        // address, 64 from many. Started earlier, they would meet an idle server.
        pump([&] { return server_->connectionCount() >= (c.addresses == 1 ? 16u : 64u); });
        int served = 0;
        for (int i = 0; i < kDownloads; ++i) {
            const Reply reply = get("/file/" + offerId("Report"));
            // Counts a download only if every byte is right. A failure is added up and not
            // asserted, because leaving this scope before the join would destroy a running thread
            // and end the process.
            served += reply.status == 200 && reply.body == original;
        }
        {
            // Set under the mutex, so that the change cannot fall between the trickle's check of
            // stop and its going to sleep, where the notification would be lost.
            std::lock_guard lock(mutex);
            stop = true;
        }
        stopped.notify_all();
        trickle.join();
        // 40 * 9 / 10 = 36: up to four downloads may be turned away in the crowd.
        EXPECT_GE(served, kDownloads * 9 / 10) << served << " of " << kDownloads << " downloads went through";
        pump([&] { return server_->connectionCount() == 0; });  // the slow ones closed: each gets its 400
    }
}

// The answer comes once the library holds every file it names: PDFs as they
// came, a picture as a page of its own; what the library cannot hold is
// named with the reason, and nothing is left behind in the inbox.
TEST_F(ShareServerTest, UploadsAreAnsweredOnceInTheLibrary)
{
    pair();
    const std::string pdf = files::readFile(files_.documentsURL() / "Other.pdf");
    const auto jpeg = imaging::encodeJPEG(imaging::Image(64, 48), 0.9);
    ASSERT_TRUE(jpeg);
    const std::string photo(jpeg->begin(), jpeg->end());
    const std::string type = "Content-Type: multipart/form-data; boundary=B\r\n";
    Reply reply = post("/upload", upload({{"../x.pdf", pdf}, {"note.txt", "one"}, {"Scan.PDF", pdf},
                                          {"<img src=x onerror=alert(1)>.pdf", "junk"}, {"Photo.jpg", photo},
                                          {"../escape.txt", "three"}}),
                       type);
    ASSERT_EQ(reply.status, 200);
    const Json answer = Json::parse(reply.body);
    // Folders are dropped from the names, so "../x.pdf" is reported as "x.pdf". The picture is
    // reported under the name it was sent with, although the library holds it as Photo.pdf.
    EXPECT_EQ(answer["saved"], Json({"x.pdf", "Scan.PDF", "Photo.jpg"}));
    // The kinds the phone does not keep are refused as they come, the rest once tried.
    EXPECT_EQ(answer["failed"], Json({"note.txt", "escape.txt", "<img src=x onerror=alert(1)>.pdf"}));
    EXPECT_EQ(answer["error"], "Only PDFs and pictures can be saved on the phone.");
    // Already there when the browser is told, before anything else runs.
    EXPECT_EQ(files::readFile(files_.documentsURL() / "x.pdf"), pdf);
    EXPECT_TRUE(files::exists(files_.documentsURL() / "Scan.pdf") || files::exists(files_.documentsURL() / "Scan.PDF"));
    ASSERT_TRUE(files::exists(files_.documentsURL() / "Photo.pdf")) << reply.body;
    EXPECT_EQ(concurrency::syncWait(engine_.pageCount(files_.documentsURL() / "Photo.pdf", std::nullopt)), 1);
    // The two documents of the fixture and the three that were saved.
    EXPECT_EQ(server_->offered().size(), 5u) << "the browser finds what it sent among the offered files";
    ASSERT_EQ(server_->received().size(), 3u) << "the phone lists what arrived";
    EXPECT_EQ(server_->received()[2].url, files_.documentsURL() / "Photo.pdf") << "as the library holds it";
    EXPECT_TRUE(files::contents(server_->inbox()).empty()) << "no upload stays only in the workspace";
    // Where "../escape.txt" would have landed if its path had been followed from the inbox.
    EXPECT_FALSE(files::exists(server_->inbox().parent_path() / "escape.txt"));

    EXPECT_EQ(post("/upload", "--B--\r\n", type).body, R"({"error":"No file received.","ok":false})");
    // When not one part is of a kind that can be kept, the whole upload answers 415. The mixed
    // upload above answered 200 and listed its failures.
    const Reply refused = post("/upload", upload({{"a.txt", "1"}}), type);
    EXPECT_EQ(refused.status, 415);
    EXPECT_EQ(Json::parse(refused.body)["ok"], false);
    const std::string page = get("/").body;
    EXPECT_EQ(page.find("<img src=x"), std::string::npos) << "no server text in the page markup";
}

// Names too long for the file system in bytes, though short in characters,
// are cut to fit and keep their extension; a part that cannot be written, or
// that the library cannot take in, is named in the answer with the reason.
TEST_F(ShareServerTest, LongUploadNamesAreCutToFitAndFailedPartsAreNamed)
{
    pair();
    const std::string pdf = files::readFile(files_.documentsURL() / "Other.pdf");
    const std::string type = "Content-Type: multipart/form-data; boundary=B\r\n";
    // 74 emoji of 4 bytes make 296 bytes, and 99 kana of 3 bytes make 297, before the ".pdf".
    // Counted in characters, both names stay around a hundred or less.
    std::string emoji, kana;
    for (int i = 0; i < 74; ++i)
        emoji += "\U0001F600";
    for (int i = 0; i < 99; ++i)
        kana += "\u30AB";
    Reply reply = post("/upload", upload({{emoji + ".pdf", pdf}, {kana + ".pdf", pdf}}), type);
    ASSERT_EQ(reply.status, 200);
    const Json answer = Json::parse(reply.body);
    ASSERT_EQ(answer["saved"].size(), 2u);
    EXPECT_EQ(answer["failed"], Json::array());
    for (const Json& name : answer["saved"])
        EXPECT_LE(name.get<std::string>().size(), 200u) << name;
    ASSERT_EQ(server_->offered().size(), 4u);
    // Index 2 is the first upload, after the fixture's two documents. Its first 8 bytes are two
    // whole emoji of 4 bytes each.
    EXPECT_EQ(server_->offered()[2].document.name.substr(0, 8), "\U0001F600\U0001F600") << "the PDF was taken in";

    // A file where the library's folder was: the import fails, and says why.
    const std::filesystem::path library = files_.documentsURL(), away = home() / "Documents away";
    std::filesystem::rename(library, away);
    files::writeFileAtomically(library, "in the way");
    reply = post("/upload", upload({{"Late.pdf", pdf}}), type);
    std::filesystem::remove(library);
    // The folder is put back before the reply is checked, because the checks and the uploads after
    // them use the library again. The file has to be removed first, since a folder cannot be
    // renamed onto it.
    std::filesystem::rename(away, library);
    EXPECT_EQ(reply.status, 500);
    const Json late = Json::parse(reply.body);
    EXPECT_EQ(late["ok"], false);
    EXPECT_EQ(late["failed"], Json({"Late.pdf"}));
    EXPECT_FALSE(late.value("error", std::string()).empty()) << "the reason is told";
    EXPECT_FALSE(files::exists(files_.documentsURL() / "Late.pdf"));

    // The inbox gone and a file in its place: nothing can be written there.
    std::filesystem::remove_all(server_->inbox());
    files::writeFileAtomically(server_->inbox(), "in the way");
    reply = post("/upload", upload({{"a.pdf", pdf}, {"b.pdf", pdf}}), type);
    EXPECT_EQ(reply.status, 500);
    // The whole answer is compared: saved is present although empty, failed keeps the order of the
    // parts, and one error covers both.
    EXPECT_EQ(Json::parse(reply.body), Json({{"ok", false}, {"saved", Json::array()}, {"error", "The phone could not save that."},
                                             {"failed", {"a.pdf", "b.pdf"}}}));
    std::filesystem::remove(server_->inbox());
}

// A share server that goes (the server of a share screen closed earlier,
// released while another serves) takes its own files with it and none of
// the serving one's: its received files, job outputs and archives stay.
TEST_F(ShareServerTest, AServerThatGoesTakesOnlyItsOwnFiles)
{
    files::writeFileAtomically(server_->inbox() / "Photo.jpg", "picture");
    const std::filesystem::path source = home() / "Made.pdf";
    files::writeFileAtomically(source, files::readFile(files_.documentsURL() / "Other.pdf"));
    const auto output = server_->jobs().makeOutput(source, false, "Made.pdf");

    // Built from the same services as the serving one but never started. It has an inbox all the
    // same, so its files have to be cleared by its destruction and not by stop().
    auto earlier = std::make_unique<LocalShareServer>(LocalShareServer::Config{
        files_, store_, engine_, clock_, [] { return std::optional<std::string>("127.0.0.1"); }, 0, {}});
    const std::filesystem::path earlierInbox = earlier->inbox();
    files::writeFileAtomically(earlierInbox / "Its own.txt", "its own");
    EXPECT_NE(earlierInbox, server_->inbox()) << "two servers never share an inbox";
    earlier.reset();

    EXPECT_FALSE(files::exists(earlierInbox)) << "a server's own files go with it";
    EXPECT_EQ(files::readFile(server_->inbox() / "Photo.jpg"), "picture");
    ASSERT_TRUE(files::exists(output.url));
    EXPECT_TRUE(files::exists(server_->jobs().outbox()));
    const std::filesystem::path second = home() / "Second.pdf";
    files::writeFileAtomically(second, "second");
    EXPECT_NO_THROW(server_->jobs().makeOutput(second, false, "Second.pdf")) << "the outbox still takes outputs";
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
    // The job is carried out through the main executor, so it moves on only while this pump runs.
    pump([&] { return server_->jobs().job(jobId)->status == ShareJobQueue::Status::done; });
    // A copy, so the outputs used below do not depend on the queue keeping its entry in place.
    const auto job = *server_->jobs().job(jobId);
    ASSERT_EQ(job.outputs.size(), 3u);
    Reply image = get("/api/out/" + job.outputs[0].id);
    EXPECT_EQ(image.headers["content-type"], "image/png");
    EXPECT_EQ(image.body, files::readFile(job.outputs[0].url));

    Reply zip = get("/api/zip/" + jobId);
    ASSERT_EQ(zip.status, 200);
    EXPECT_EQ(zip.headers["content-disposition"], "attachment; filename=\"Report toImages.zip\"");
    files::writeFileAtomically(home() / "got.zip", zip.body);
    // An independent reader checks the archive: testzip() returns None when each entry matches its
    // checksum, and the count printed is one entry for each page of Report.
    const auto check = test::runTool({"python3", "-c",
                                      "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                                      "assert z.testzip() is None\nprint(len(z.namelist()))",
                                      (home() / "got.zip").string()});
    EXPECT_EQ(check.output, "3\n");

    // A page below the range is still served, while page 4 of the three-page document gives 404
    // further down.
    Reply thumb = get("/api/thumb/" + offerId("Report") + "?w=5&page=-9");
    ASSERT_EQ(thumb.status, 200);
    EXPECT_EQ(thumb.headers["cache-control"], "private, max-age=60");
    // A PNG header holds the width in bytes 16 to 19 and the height in 20 to 23, highest byte
    // first. The lower two of each are enough here: 0 and 40 give 40. The casts keep bytes above
    // 127 from turning negative.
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
    // Operation names are matched by case, and a body that is not JSON counts as having no known
    // operation. A merge with one unknown id gives 404 and not 400, so files are looked up before
    // they are counted. An empty fileIds wins over a fileId beside it.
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
    // The same file named twice counts as two, so this merge is accepted where the single id above
    // was not.
    const Json merge = Json::parse(post("/api/jobs", R"({"op":"merge","fileIds":[")" + report + "\",\"" + report + "\"]}").body);
    EXPECT_EQ(server_->jobs().job(merge["id"])->sourceName, "2 files");
    // With a single file the signature request is accepted, and the answer comes at once, marked
    // as waiting.
    const Json sign = Json::parse(post("/api/jobs", R"({"op":"signature","fileId":")" + report + "\"}").body);
    EXPECT_EQ(sign["waiting"], true);
}

}  // namespace
}  // namespace quillo::share
