/*
 * Runs HttpClient against a local TLS service and compares what the caller receives with what the
 * service recorded. The fixture makes the client trust the service's own authority, and a test
 * installs its routes before sending to them. Sends are coroutines driven to completion by
 * syncWait, so callbacks may safely refer to the test's locals. Transport failures arrive as
 * TransportFailure exceptions and are compared by code, while cancellation has an exception type
 * of its own.
 */
#include "platform/net/HttpClient.h"

#include "platform/concurrency/Spawn.h"
#include "platform/crypto/SHA256.h"
#include "platform/foundation/Files.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>


namespace quillo::net {
namespace {

using concurrency::syncWait;
using foundation::Json;
using test::route;

std::string sha256Hex(std::string_view data) { return crypto::hexEncoded(crypto::sha256(data)); }

// Runs the request to its end and turns the thrown TransportFailure into its code. A request that
// succeeds is recorded as a test failure, and `other` is returned so the caller's comparison can
// still run. Exceptions of different types pass through.
TransportError failureOf(HttpClient& client, HttpRequest request)
{
    try {
        syncWait(client.send(std::move(request)));
    } catch (const TransportFailure& failure) {
        return failure.code();
    }
    ADD_FAILURE() << "the request did not fail";
    return TransportError::other;
}

class HttpClientTest : public test::HomeTest {
protected:
    test::FakeService service{home() / "service"};
    // Must stay declared after `service`: members are initialised in declaration order, and this
    // one reads the service's authority file.
    HttpClient client{{service.caFile()}};
};

TEST_F(HttpClientTest, RefusesEverySchemeButHttpsBeforeConnecting)
{
    struct Case {
        const char* name;
        std::string url;
        bool loopback;
    };
    const Case cases[] = {
        {"plain http to loopback without leave", "http://127.0.0.1:9/x", false},
        {"plain http elsewhere even with leave", "http://192.0.2.1/x", true},
        {"another scheme", "ftp://127.0.0.1/x", true},
        {"a file", "file:///etc/passwd", true},
        {"not a URL", "no url at all", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.url = c.url;
        // The permission covers only plain HTTP to loopback. The cases that set it show that it
        // opens neither other hosts nor other schemes, even when the address is loopback.
        request.allowsLoopbackHTTP = c.loopback;
        EXPECT_EQ(failureOf(client, request), TransportError::unsupportedURL);
    }
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(HttpClientTest, SendsHeadersAndBodyAndCollectsTheAnswer)
{
    service.setRoutes(Json::array({route("POST", "/echo", {{{"status", 201}, {"headers", {{"ETag", "\"v3\""}}},
                                                            {"body", "{\"ok\":true}"}}})}));
    HttpRequest request;
    request.method = "POST";
    request.url = service.url("/echo");
    request.headers = {{"Content-Type", "application/json"}, {"X-Test", "one"}};
    request.body = "{\"a\":1}";
    const auto response = syncWait(client.send(request));
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "{\"ok\":true}");
    // The route sends "ETag" and the lookup asks for "etag", so header names must match without
    // regard to case.
    EXPECT_EQ(response.header("etag"), "\"v3\"");
    // The length of {"ok":true}: two braces, four characters for the quoted key, one colon and
    // four for the value.
    EXPECT_EQ(response.expectedLength, 11);
    const auto seen = service.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["headers"]["X-Test"], "one");
    EXPECT_EQ(seen[0]["json"], Json({{"a", 1}}));
}

TEST_F(HttpClientTest, UploadsFromAFileAndReportsItsProgress)
{
    const std::string body(3 << 20, 'q');
    const auto file = home() / "body.bin";
    foundation::files::writeFileAtomically(file, body);
    service.setRoutes(Json::array({route("POST", "/up", {{{"status", 200}}})}));
    HttpRequest request;
    request.method = "POST";
    request.url = service.url("/up");
    request.headers = {{"Content-Type", "application/octet-stream"}};
    request.bodyFile = file;
    std::uint64_t lastSent = 0, lastTotal = 0;
    HttpStreaming streaming;
    // Progress is cumulative and may repeat a value but not go back. Only the last report is held
    // to the full 3,145,728 bytes, so the number of reports is left open.
    streaming.onUploadProgress = [&](std::uint64_t sent, std::uint64_t total) {
        EXPECT_GE(sent, lastSent);
        lastSent = sent;
        lastTotal = total;
    };
    EXPECT_EQ(syncWait(client.send(request, streaming)).status, 200);
    EXPECT_EQ(lastTotal, body.size());
    EXPECT_EQ(lastSent, body.size());
    EXPECT_EQ(service.requests().at(0)["body_sha256"], sha256Hex(body));
}

TEST_F(HttpClientTest, StreamsBodiesOfEverySizeInOrder)
{
    // Covers an empty body, a single byte, exactly 64 KiB, and a length that is no multiple of a
    // power-of-two buffer, so the last piece is a partial one.
    for (const int size : {0, 1, 65'536, 1'000'003}) {
        SCOPED_TRACE(size);
        service.setRoutes(Json::array({route("GET", "/blob", {{{"status", 200}, {"body_size", size}}})}));
        HttpRequest request;
        request.url = service.url("/blob");
        std::string streamed;
        int heads = 0;
        HttpStreaming streaming;
        // The head is reported exactly once, even when the body is empty and no data follows.
        streaming.onHead = [&](const HttpResponse& head) {
            ++heads;
            EXPECT_EQ(head.status, 200);
            EXPECT_EQ(head.expectedLength, size);
            return true;
        };
        streaming.onData = [&](std::span<const char> bytes) { streamed.append(bytes.data(), bytes.size()); };
        const auto response = syncWait(client.send(request, streaming));
        EXPECT_EQ(heads, 1);
        // Bytes given to onData are not also collected in the response.
        EXPECT_TRUE(response.body.empty());
        ASSERT_EQ(streamed.size(), static_cast<std::size_t>(size));
        // The byte at position i is i % 256. The step of 4093 is odd, so successive samples expect
        // 0, 253, 250 and so on; a step of 4096 would expect 0 every time and miss pieces that had
        // been shifted or swapped.
        for (std::size_t i = 0; i < streamed.size(); i += 4093)
            ASSERT_EQ(static_cast<unsigned char>(streamed[i]), i % 256);
    }
}

TEST_F(HttpClientTest, AnotherAuthorityCertificateFailsAsASecureConnection)
{
    // A certificate unrelated to the service's: this client trusts only that one, so the handshake
    // fails and the service records no request.
    const auto other = test::Certificate::make(home(), "other");
    HttpClient stranger{{other.cert}};
    HttpRequest request;
    request.url = service.url("/x");
    EXPECT_EQ(failureOf(stranger, request), TransportError::secureConnectionFailed);
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(HttpClientTest, FollowsRedirectsToHttpsOnly)
{
    const std::string plain = "http://127.0.0.1:9/picture.png";
    // "/final" is a relative Location, which the client has to resolve against the URL it
    // requested.
    service.setRoutes(Json::array({route("GET", "/moved", {{{"status", 302}, {"headers", {{"Location", "/final"}}}}}),
                                   route("GET", "/final", {{{"status", 200}, {"body", "here"}}}),
                                   route("GET", "/downgrade", {{{"status", 302}, {"headers", {{"Location", plain}}}}})}));
    HttpRequest moved;
    moved.url = service.url("/moved");
    EXPECT_EQ(syncWait(client.send(moved)).body, "here");
    HttpRequest downgrade;
    downgrade.url = service.url("/downgrade");
    // Leave for loopback HTTP does not carry over to a redirect: going from HTTPS down to HTTP is
    // refused even though the target is loopback.
    downgrade.allowsLoopbackHTTP = true;
    EXPECT_EQ(failureOf(client, downgrade), TransportError::unsupportedURL);
}

TEST_F(HttpClientTest, StopsAnAnswerPastItsLimit)
{
    service.setRoutes(Json::array({route("GET", "/big", {{{"status", 200}, {"body_size", 2'000'000}}})}));
    HttpRequest request;
    request.url = service.url("/big");
    // Half of what the route sends. The check holds whether the client stops at the declared
    // length or while counting bytes.
    request.maxBodyBytes = 1'000'000;
    EXPECT_EQ(failureOf(client, request), TransportError::responseTooLarge);
}

TEST_F(HttpClientTest, CancellingTheTaskEndsTheTransferWithACancellation)
{
    service.setRoutes(Json::array({route("GET", "/slow", {{{"status", 200}, {"body_size", 50'000'000}}})}));
    concurrency::CancellationToken token;
    bool cancelled = false;
    // The coroutine takes what it needs as parameters and captures nothing, so its frame does not
    // depend on the lambda object. It publishes its own task's token through `out` before sending,
    // which lets the data callback cancel the very task that is waiting.
    auto run = [](HttpClient& http, std::string url, bool& flag,
                  concurrency::CancellationToken* out) -> concurrency::Task<void> {
        *out = co_await concurrency::currentCancellation();
        HttpRequest request;
        request.url = std::move(url);
        HttpStreaming streaming;
        // Cancels from inside the transfer once the first bytes arrive, so the 50,000,000-byte
        // body is already under way.
        streaming.onData = [out](std::span<const char>) { out->cancel(); };
        try {
            co_await http.send(std::move(request), std::move(streaming));
        } catch (const concurrency::CancellationError&) {
            // Set only by CancellationError; a transfer that ran to its end would leave the flag
            // false, and a TransportFailure would escape through syncWait.
            flag = true;
        }
    };
    syncWait(run(client, service.url("/slow"), cancelled, &token));
    EXPECT_TRUE(cancelled);
}

}  // namespace
}  // namespace quillo::net
