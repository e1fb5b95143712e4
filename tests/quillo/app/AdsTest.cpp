#include "quillo/app/Ads.h"

#include "tests/quillo/app/ShellFakes.h"
#include "tests/support/TestHome.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

namespace quillo::app {
namespace {

using namespace std::chrono_literals;

// An ads client that answers each load as the test says, possibly twice.
class FakeAdsClient final : public NativeAdsClient {
public:
    struct Loader final : NativeAdLoader {
        explicit Loader(FakeAdsClient& owner) : owner(owner) { }
        void setDelegate(NativeAdLoaderDelegate* value) override { delegate = value; }
        void load(const AdRequest& request) override
        {
            owner.requests.push_back(request);
            owner.lastDelegate = delegate;
            if (owner.answerAtOnce) {
                if (owner.ad)
                    delegate->didReceive(*owner.ad);
                else
                    delegate->didFail("no fill");
                if (owner.answerTwice)
                    delegate->didFail("late");
            }
        }
        FakeAdsClient& owner;
        NativeAdLoaderDelegate* delegate = nullptr;
    };

    void start() override { ++starts; }
    std::unique_ptr<NativeAdLoader> makeLoader(const std::string& unit) override
    {
        units.push_back(unit);
        return std::make_unique<Loader>(*this);
    }
    void setAdvertiserTracking(bool on) override { tracking = on; }
    bool trackingAuthorized() const override { return authorized; }

    std::optional<NativeAd> ad;
    bool answerAtOnce = true;
    bool answerTwice = false;
    bool authorized = false;
    std::optional<bool> tracking;
    int starts = 0;
    std::vector<std::string> units;
    std::vector<AdRequest> requests;
    NativeAdLoaderDelegate* lastDelegate = nullptr;
};

NativeAd sampleAd()
{
    NativeAd ad;
    ad.headline = "Paper, sorted";
    ad.advertiser = "Stationer";
    ad.callToAction = "Open";
    return ad;
}

class AdsTest : public quillo::test::HomeTest {
protected:
    foundation::UserDefaults defaults{home() / "defaults.json"};
    concurrency::VirtualClock clock;
    FakeAdsClient client;
};

TEST_F(AdsTest, TheGateWaitsFortyEightHoursAndThreeDocuments)
{
    AdGate gate(defaults, clock);
    EXPECT_TRUE(defaults.contains("ads.firstLaunch")) << "the first slot writes the date";
    EXPECT_FALSE(gate.shouldShow(10));
    clock.advance(47h);
    EXPECT_FALSE(gate.shouldShow(10));
    clock.advance(1h);
    EXPECT_FALSE(gate.shouldShow(2)) << "exactly two documents made";
    EXPECT_TRUE(gate.shouldShow(3));

    AdGate again(defaults, clock);
    EXPECT_EQ(again.installDate(), gate.installDate()) << "written once, never changed";
}

TEST_F(AdsTest, SomethingOtherThanADateMeansTheSlotNeverShows)
{
    defaults.set("ads.firstLaunch", "yesterday");
    AdGate gate(defaults, clock);
    EXPECT_EQ(defaults.getString("ads.firstLaunch", ""), "yesterday") << "present, so left alone";
    clock.advance(1000h);
    EXPECT_EQ(gate.installDate(), clock.now());
    EXPECT_FALSE(gate.shouldShow(100));
}

TEST_F(AdsTest, AReusedRequestAnswersEveryLoadOnce)
{
    NativeAdRequest request(client);
    client.ad = sampleAd();
    EXPECT_EQ(concurrency::syncWait(request.load("unit-1")), sampleAd());
    // A second load through the same request must answer too.
    client.ad = std::nullopt;
    EXPECT_EQ(concurrency::syncWait(request.load("unit-1")), std::nullopt);
    client.ad = sampleAd();
    client.answerTwice = true;
    EXPECT_EQ(concurrency::syncWait(request.load("unit-1")), sampleAd()) << "a late second answer is ignored";
    test::runMain();
    ASSERT_EQ(client.requests.size(), 3u);
    for (const auto& sent : client.requests)
        EXPECT_EQ(sent.extras, (std::map<std::string, std::string>{{"npa", "1"}}));
}

TEST_F(AdsTest, ALoadStillWaitingEndsWithNothingWhenTheNextStarts)
{
    NativeAdRequest request(client);
    client.answerAtOnce = false;
    std::optional<std::optional<NativeAd>> first;
    concurrency::detach(concurrency::taskFrom([&]() -> concurrency::Task<void> {
        first = co_await request.load("unit");
    }));
    test::runMain();
    EXPECT_FALSE(first);
    client.answerAtOnce = true;
    client.ad = sampleAd();
    EXPECT_EQ(concurrency::syncWait(request.load("unit")), sampleAd());
    test::runMain();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, std::nullopt);
}

TEST_F(AdsTest, BootstrapRunsOncePerProcess)
{
    defaults.set("devAds", true);
    client.authorized = false;
    AdGate::bootstrap(client, defaults);
    EXPECT_FALSE(defaults.contains("devAds"));
    EXPECT_EQ(client.tracking, false) << "tracking is off unless the user allowed it";
    EXPECT_EQ(client.starts, 1);
    defaults.set("devAds", true);
    AdGate::bootstrap(client, defaults);
    EXPECT_EQ(client.starts, 1);
    EXPECT_TRUE(defaults.contains("devAds"));
}

TEST_F(AdsTest, ThePlatformClientAnswersEveryLoadWithNothing)
{
    NoAdsClient none;
    NativeAdRequest request(none);
    EXPECT_EQ(concurrency::syncWait(request.load("unit")), std::nullopt);
}

}  // namespace
}  // namespace quillo::app
