/*
 * Runs the remote configuration client against a local HTTPS service and a virtual clock. Most
 * tests put a record in the cache folder, or routes on the service, or both, then create a client,
 * refresh it and let it settle before reading its state, its files and the requests the service
 * saw. Creation already reads and verifies the cached copy, so the cache must be in place before
 * the client is made. Payloads are signed here with the key the client is given, which lets a test
 * serve a good or a mismatched signature at will. Later tests cover the banner: its time window,
 * its link and its picture.
 */
#include "quillo/cloud/RemoteConfig.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/crypto/HMAC.h"
#include "platform/crypto/SHA256.h"
#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"
#include "platform/net/HttpClient.h"
#include "tests/support/FakeService.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>

namespace quillo::cloud {
namespace {

using concurrency::MainExecutor;
using foundation::Json;
using namespace std::chrono_literals;
namespace files = foundation::files;
using test::route;

// Used as the text it is: its characters are the key bytes, with no hex decoding, both here and in
// the client's settings.
const std::string kConfigKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Signs the canonical text and returns the code as hex, the form the envelope and the cached
// record carry.
std::string sign(const Payload& payload)
{
    const std::string text = signingString(payload);
    const auto code = crypto::hmacSHA256(std::span(reinterpret_cast<const std::uint8_t*>(kConfigKey.data()), kConfigKey.size()),
                                         std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return crypto::hexEncoded(code);
}

// Writes the date in UTC with whole seconds and a closing Z. The result has 20 characters, which
// fits the buffer with its terminator.
std::string isoText(foundation::Date date)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// The zeroed struct makes a failed stat read as mode 0, so a missing file fails the comparison
// instead of giving a stray value.
mode_t modeOf(const std::filesystem::path& path)
{
    struct stat info{};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// The members are built in the order they stand: the service needs the home, and the HTTP client
// needs the service's authority certificate to accept its connection. Moving them would use a
// member before it exists.
class RemoteConfigTest : public test::HomeTest {
protected:
    concurrency::VirtualClock clock;
    test::FakeService service{home() / "service"};
    net::HttpClient http{{service.caFile()}};
    // The folder is only named here, not created, so a test can see the client create it with the
    // right mode.
    std::filesystem::path folder = home() / "support";

    // Taking the client as an argument lets a test connect with a different set of accepted
    // authorities.
    std::unique_ptr<RemoteConfig> make(net::HttpClient& client)
    {
        return std::make_unique<RemoteConfig>(RemoteConfig::Settings{service.baseURL(), kConfigKey, folder},
                                              RemoteConfig::Services{client, clock});
    }
    std::unique_ptr<RemoteConfig> make() { return make(http); }

    // Each version gets its own issue text, so payloads of different versions differ in two signed
    // values. The server time equals the virtual clock, which gives a clock offset of about zero
    // unless a test changes it.
    Payload payload(std::int64_t version, std::int64_t ttl = 3600)
    {
        return Payload{version, "issued-" + std::to_string(version), isoText(clock.now()), ttl, std::nullopt};
    }
    // Builds the service's answer: the payload and its signature as a JSON text in the body.
    // Passing a signature replaces the matching one, which is how a bad answer is made.
    static Json envelope(const Payload& p, std::optional<std::string> signature = std::nullopt)
    {
        return {{"status", 200}, {"body", Json{{"config", p.toJson()}, {"signature", signature.value_or(sign(p))}}.dump()}};
    }
    void serve(std::vector<Json> answers) { service.setRoutes(Json::array({route("GET", "/api/app-config", answers)})); }
    // Writes the record under the name the client looks for, with a clock offset of 0. A signature
    // passed in replaces the matching one, to make a cache that fails verification.
    void writeCache(const Payload& p, foundation::Date fetchedAt, std::optional<std::string> signature = std::nullopt)
    {
        std::filesystem::create_directories(folder);
        files::writeFileAtomically(folder / "remote-config.json",
                                   CachedConfig{p, signature.value_or(sign(p)), fetchedAt, 0}.toJson().dump());
    }
    // Leaves out picture requests, so the counts speak of configuration fetches alone.
    std::vector<Json> configRequests() const
    {
        std::vector<Json> out;
        for (auto& r : service.requests())
            if (r["path"] == "/api/app-config")
                out.push_back(r);
        return out;
    }
    // Runs the main executor until neither a fetch nor a picture download is open. Both are
    // checked because accepting a configuration can start a download; waiting for the fetch alone
    // could read the picture too early.
    static void settle(RemoteConfig& config)
    {
        ASSERT_TRUE(MainExecutor::shared().runUntil(
            [&] { return !config.isFetching() && !config.isDownloadingImage(); }, 60s));
    }
    // Encodes a real PNG in one colour. The default size of 24 by 10 is what the download test
    // recognises the picture by.
    std::filesystem::path pictureFile(const std::string& name, int width = 24, int height = 10)
    {
        imaging::Image image(width, height);
        for (auto& p : image.pixels)
            p = 0xff2080c0;
        const auto png = imaging::encodePNG(image);
        const auto path = home() / name;
        files::writeFileAtomically(path, std::string(png->begin(), png->end()));
        return path;
    }
};

TEST_F(RemoteConfigTest, AForcedRefreshFetchesOnceVerifiesAndKeepsAPrivateCopy)
{
    serve({envelope(payload(7))});
    auto config = make();
    config->refresh(true);
    // Arrives while the first fetch is still open, since nothing has run the executor yet, and
    // must not start a second one even though it is forced.
    config->refresh(true);
    settle(*config);
    ASSERT_EQ(configRequests().size(), 1u) << "one fetch at a time";
    EXPECT_FALSE(configRequests()[0]["headers"].contains("If-None-Match")) << "a fresh install has no version";
    EXPECT_EQ(configRequests()[0]["headers"]["Accept"], "application/json");
    ASSERT_TRUE(config->payload());
    EXPECT_EQ(config->payload()->version, 7);
    // An exact comparison works because the clock is virtual and this test does not advance it.
    EXPECT_EQ(config->lastFetchedAt(), clock.now());
    EXPECT_FALSE(config->lastError());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "remote-config.json"), 0600u);

    config->refresh(true);
    settle(*config);
    ASSERT_EQ(configRequests().size(), 2u);
    // The cached version goes out as a quoted entity tag, so version 7 becomes "v7" with the
    // quotes as part of the value.
    EXPECT_EQ(configRequests()[1]["headers"]["If-None-Match"], "\"v7\"");

    // The next launch starts from the verified copy.
    auto relaunched = make();
    ASSERT_TRUE(relaunched->payload());
    EXPECT_EQ(relaunched->payload()->version, 7);
}

TEST_F(RemoteConfigTest, AnUnforcedRefreshWaitsForTheTimeToLive)
{
    struct Case {
        const char* name;
        std::int64_t ttl;
        std::chrono::seconds fetchedAgo;
        bool fetches;
    };
    // The limit counts as expired: a copy fetched 3600 s ago with a time to live of 3600 s is
    // fetched again. The last row has an age of -60 s, which a plain "younger than the limit" test
    // would take for fresh, leaving the client waiting until the clock caught up.
    const Case cases[] = {
        {"fresh", 3600, 10s, false},
        {"no time to live", 0, 10s, true},
        {"outlived", 3600, 3600s, true},
        {"fetched in the future: the clock went back", 3600, -60s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve({envelope(payload(3, c.ttl))});
        writeCache(payload(3, c.ttl), clock.now() - c.fetchedAgo);
        // The service keeps its record of requests across the rows, so each row counts only what
        // it adds.
        const auto before = configRequests().size();
        auto config = make();
        config->refresh(false);
        settle(*config);
        EXPECT_EQ(configRequests().size() - before, c.fetches ? 1u : 0u);
    }
}

TEST_F(RemoteConfigTest, NotModifiedRenewsTheLeaseOnlyWithACachedCopy)
{
    // Two hours old against the default time to live of one hour, so the unforced refresh below
    // does go out.
    writeCache(payload(5), clock.now() - 7200s);
    serve({{{"status", 304}}});
    auto config = make();
    // Moves the time on after creation, so that the renewed fetch time is told apart from the
    // moment the client was made.
    clock.advance(5s);
    config->refresh(false);
    settle(*config);
    EXPECT_EQ(configRequests().at(0)["headers"]["If-None-Match"], "\"v5\"");
    EXPECT_EQ(config->lastFetchedAt(), clock.now());
    EXPECT_FALSE(config->lastError());
    const auto renewed = CachedConfig::fromJson(Json::parse(files::readFile(folder / "remote-config.json")));
    EXPECT_EQ(renewed.fetchedAt, clock.now());

    // With the file gone a 304 has nothing to renew, so it is reported as an error. The payload
    // still held in memory does not count as a cached copy for this purpose.
    std::filesystem::remove(folder / "remote-config.json");
    config->refresh(true);
    settle(*config);
    EXPECT_EQ(config->lastError(), "HTTP 304");
    ASSERT_TRUE(config->payload()) << "the payload in memory stays";
    EXPECT_EQ(config->payload()->version, 5);
}

TEST_F(RemoteConfigTest, FailedAnswersChangeNothingButTheError)
{
    writeCache(payload(5), clock.now() - 7200s);
    const std::string cached = files::readFile(folder / "remote-config.json");
    struct Case {
        const char* name;
        Json answer;
        std::string error;
    };
    // The first row carries a well-formed signature that belongs to another payload. An empty
    // error text means that some error must be set while its wording is left open.
    const Case cases[] = {
        {"bad signature", envelope(payload(6), sign(payload(99))), "Signature did not verify — config ignored."},
        {"server error", {{"status", 500}}, "HTTP 500"},
        {"not an envelope", {{"status", 200}, {"body", "{\"config\": 1}"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve({c.answer});
        auto config = make();
        config->refresh(true);
        settle(*config);
        ASSERT_TRUE(config->lastError());
        if (!c.error.empty()) {
            EXPECT_EQ(*config->lastError(), c.error);
        }
        EXPECT_EQ(config->payload()->version, 5);
        EXPECT_EQ(config->clockOffset(), 0);
        // Comparing the whole file shows that a refused answer did not even renew the fetch time.
        EXPECT_EQ(files::readFile(folder / "remote-config.json"), cached);
    }
}

// The client accepts only an unrelated authority, so the connection fails in the TLS handshake.
// That is why the service has no request on record, and why the error is a transport error and not
// an HTTP status.
TEST_F(RemoteConfigTest, AnotherAuthorityCertificateFailsAndChangesNothing)
{
    writeCache(payload(5), clock.now() - 7200s);
    serve({envelope(payload(6))});
    const auto other = test::Certificate::make(home(), "other");
    net::HttpClient stranger{{other.cert}};
    auto config = make(stranger);
    config->refresh(true);
    settle(*config);
    EXPECT_EQ(config->lastError(), std::string(net::description(net::TransportError::secureConnectionFailed)));
    EXPECT_EQ(config->payload()->version, 5);
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(RemoteConfigTest, EstimatesTheServiceClockFromItsTime)
{
    struct Case {
        const char* name;
        std::string serverTime;
        double offset;
    };
    // The offset is the service's time minus the local time in seconds, so a service one hour
    // ahead gives +3600. A time that cannot be read gives 0 and does not spoil the configuration.
    // The first row's cached copy is still there when the second starts.
    const Case cases[] = {
        {"an hour ahead", isoText(clock.now() + 3600s), 3600},
        {"unreadable", "yesterday", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Payload p = payload(8);
        p.serverTime = c.serverTime;
        serve({envelope(p)});
        auto config = make();
        config->refresh(true);
        settle(*config);
        // The text form carries whole seconds only, so up to a second of difference is allowed.
        EXPECT_NEAR(config->clockOffset(), c.offset, 1.0);
    }
}

TEST_F(RemoteConfigTest, AnAlteredCacheIsDiscardedAtCreation)
{
    // The record is fresh and well formed, and its signature belongs to version 4, so verification
    // alone can be the reason it is dropped. No refresh is needed for that: creation removes the
    // file and sets the error.
    writeCache(payload(5), clock.now(), sign(payload(4)));
    auto config = make();
    EXPECT_FALSE(config->payload());
    EXPECT_EQ(config->lastError(), "Cached config failed verification and was discarded.");
    EXPECT_FALSE(files::exists(folder / "remote-config.json"));
}

TEST_F(RemoteConfigTest, NothingIsSentWithoutTheBuildsSettings)
{
    // One setting is unusable in each: no address, no key, and an address that is plain http. Even
    // a forced refresh returns without starting a fetch, so there is nothing to settle.
    for (const auto& settings : {RemoteConfig::Settings{"", kConfigKey, folder}, RemoteConfig::Settings{service.baseURL(), "", folder},
                                 RemoteConfig::Settings{"http://127.0.0.1:1", kConfigKey, folder}}) {
        RemoteConfig config(settings, {http, clock});
        config.refresh(true);
        EXPECT_FALSE(config.isFetching());
    }
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(RemoteConfigTest, TheBannerIsActiveInsideItsWindowInTheServicesTime)
{
    const auto now = clock.now();
    struct Case {
        const char* name;
        std::optional<std::string> from;
        std::optional<std::string> until;
        double offset;
        bool enabled;
        bool active;
    };
    // The window is judged by local time plus the offset. An end 1800 s ahead has passed when the
    // offset is 3600 and is still to come when it is 0. The start itself belongs to the window,
    // and an end that cannot be read is treated as no end.
    const Case cases[] = {
        {"no window", std::nullopt, std::nullopt, 0, true, true},
        {"disabled", std::nullopt, std::nullopt, 0, false, false},
        {"not yet", isoText(now + 60s), std::nullopt, 0, true, false},
        {"from is now: inside", isoText(now), std::nullopt, 0, true, true},
        {"until passed in the service's time", std::nullopt, isoText(now + 1800s), 3600, true, false},
        {"until still ahead", std::nullopt, isoText(now + 1800s), 0, true, true},
        {"unreadable until sets no end", std::nullopt, "soon", 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Payload p = payload(9);
        p.banner = Banner{c.enabled, "https://127.0.0.1:1/b.png", "T", std::nullopt, "none", std::nullopt, c.from, c.until};
        std::filesystem::create_directories(folder);
        // Written directly because writeCache fixes the offset at 0, and these rows need their
        // own.
        files::writeFileAtomically(folder / "remote-config.json",
                                   CachedConfig{p, sign(p), now, c.offset}.toJson().dump());
        auto config = make();
        EXPECT_EQ(config->activeBanner().has_value(), c.active);
    }
}

TEST_F(RemoteConfigTest, TheBannerActionOpensOnlyLinksOfItsKind)
{
    struct Case {
        const char* type;
        std::optional<std::string> value;
        std::optional<std::string> want;
    };
    // "deeplink" needs the app's own scheme and "web" needs https. Both comparisons are exact:
    // "Deeplink" is not taken as a deep link and so opens an https address, while "HTTPS" in
    // capitals is refused. The type "none" gives no link whatever the value is.
    const Case cases[] = {
        {"deeplink", "quillo://flow?name=compress", "quillo://flow?name=compress"},
        {"deeplink", "https://example.com/x", std::nullopt},
        {"web", "https://example.com/x", "https://example.com/x"},
        {"Deeplink", "https://example.com/x", "https://example.com/x"},
        {"web", "quillo://flow?name=compress", std::nullopt},
        {"web", "HTTPS://example.com/x", std::nullopt},
        {"none", "https://example.com/x", std::nullopt},
        {"web", std::nullopt, std::nullopt},
        {"web", "not a link", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value.value_or("-"));
        Payload p = payload(9);
        p.banner = Banner{true, "https://127.0.0.1:1/b.png", std::nullopt, std::nullopt, c.type, c.value, std::nullopt,
                          std::nullopt};
        writeCache(p, clock.now());
        EXPECT_EQ(make()->bannerActionURL(), c.want);
    }
}

TEST_F(RemoteConfigTest, BannerFileNamesFollowTheImageURL)
{
    const auto name = RemoteConfig::bannerFileName("https://cdn.example/a/Promo.PNG");
    EXPECT_TRUE(name.starts_with("banner-"));
    // "banner-" is 7 characters, then come 16 derived from the address and 4 for the extension.
    // The extension is put in lower case, so .PNG ends up as .png.
    EXPECT_EQ(name.size(), 7u + 16u + 4u);
    EXPECT_TRUE(name.ends_with(".png"));
    // Position 23 is 7 + 16, where the extension starts. An address without one, or a text that is
    // no address, falls back to .img.
    EXPECT_EQ(RemoteConfig::bannerFileName("https://cdn.example/a/picture").substr(23), ".img");
    EXPECT_EQ(RemoteConfig::bannerFileName("not a url").substr(23), ".img");
    // A different address gives a different file, so a changed banner cannot show the picture of
    // the earlier one.
    EXPECT_NE(RemoteConfig::bannerFileName("https://cdn.example/a.png"),
              RemoteConfig::bannerFileName("https://cdn.example/b.png"));
}

TEST_F(RemoteConfigTest, TheBannerPictureIsDownloadedOnceCheckedAndPruned)
{
    const auto picture = pictureFile("promo.png");
    files::createFolder(folder);
    // Follows the naming pattern but matches no current address, which makes it the leftover that
    // pruning has to remove.
    files::writeFileAtomically(folder / "banner-0000000000000000.png", "old");
    Payload p = payload(10);
    // Its window opens later: the picture comes first all the same.
    p.banner = Banner{true, service.url("/img/promo.png"), "Spring", std::nullopt, "none", std::nullopt,
                      isoText(clock.now() + 86400s), std::nullopt};
    service.setRoutes(Json::array({route("GET", "/api/app-config", {envelope(p)}),
                                   route("GET", "/img/promo.png", {{{"status", 200}, {"body_file", picture.string()}}})}));
    auto config = make();
    config->refresh(true);
    settle(*config);
    ASSERT_TRUE(config->bannerImage());
    EXPECT_EQ(config->bannerImage()->width, 24);
    EXPECT_EQ(config->bannerImageFile(), folder / RemoteConfig::bannerFileName(*p.banner->imageURL));
    EXPECT_FALSE(files::exists(folder / "banner-0000000000000000.png")) << "older pictures are pruned";
    // Having the picture and showing the banner are separate: the file is ready a day ahead while
    // the banner stays inactive.
    EXPECT_FALSE(config->activeBanner()) << "not before its window";

    config->refresh(true);
    settle(*config);
    std::size_t downloads = 0;
    // The comparison adds 1 for each request to the picture's path, so the sum is the number of
    // downloads over both refreshes.
    for (auto& r : service.requests())
        downloads += r["path"] == "/img/promo.png";
    EXPECT_EQ(downloads, 1u) << "a cached picture is not fetched again";
}

TEST_F(RemoteConfigTest, PicturesThatAreNotPicturesOrNotHttpsAreRefused)
{
    struct Case {
        const char* name;
        std::string imageURL;
        Json answer;
    };
    // Three ways to be refused: a 200 answer whose body does not decode as a picture, an error
    // status, and an address that is not https. In each the configuration is still accepted, so
    // only the picture is missing.
    const Case cases[] = {
        {"a web page", service.url("/img/page.png"), {{"status", 200}, {"body", "<html><body>hi</body></html>"}}},
        {"an error status", service.url("/img/gone.png"), {{"status", 404}}},
        {"plain http", "http://127.0.0.1:9/img/plain.png", {{"status", 200}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Payload p = payload(11);
        p.banner = Banner{true, c.imageURL, std::nullopt, std::nullopt, "none", std::nullopt, std::nullopt, std::nullopt};
        service.setRoutes(Json::array({route("GET", "/api/app-config", {envelope(p)}), route("GET", "/img/*", {c.answer})}));
        auto config = make();
        config->refresh(true);
        settle(*config);
        EXPECT_FALSE(config->bannerImage());
        EXPECT_FALSE(files::exists(folder / RemoteConfig::bannerFileName(c.imageURL)));
        EXPECT_FALSE(config->lastError()) << "picture failures stay out of the configuration's error";
    }
}

TEST_F(RemoteConfigTest, ACachedFileThatNoLongerDecodesIsRemovedAndFetchedAgain)
{
    const auto picture = pictureFile("promo.png");
    Payload p = payload(12);
    p.banner = Banner{true, service.url("/img/promo.png"), std::nullopt, std::nullopt, "none", std::nullopt,
                      std::nullopt, std::nullopt};
    const auto file = folder / RemoteConfig::bannerFileName(*p.banner->imageURL);
    // Comes before the broken picture because it creates the folder. The age of 7200 s is past the
    // time to live, so the unforced refresh below fetches.
    writeCache(p, clock.now() - 7200s);
    files::writeFileAtomically(file, "broken");
    service.setRoutes(Json::array({route("GET", "/api/app-config", {envelope(p)}),
                                   route("GET", "/img/promo.png", {{{"status", 200}, {"body_file", picture.string()}}})}));
    auto config = make();
    // Removing the file at creation matters for what follows: a file left under that name would
    // count as cached, and a cached picture is not fetched again.
    EXPECT_FALSE(files::exists(file)) << "removed when the cached record was applied";
    EXPECT_FALSE(config->bannerImage());
    config->refresh(false);
    settle(*config);
    EXPECT_TRUE(config->bannerImage());
}

}  // namespace
}  // namespace quillo::cloud
