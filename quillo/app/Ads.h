#pragma once

#include "platform/concurrency/Task.h"

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillo::concurrency {
class Clock;
}
namespace quillo::foundation {
class UserDefaults;
}

namespace quillo::app {

// One native ad as the ads client delivers it.
struct NativeAd {
    std::optional<std::string> headline;
    std::optional<std::string> body;
    std::optional<std::string> advertiser;
    std::optional<std::string> callToAction;
    std::optional<std::vector<unsigned char>> iconImage;  // encoded image data

    friend bool operator==(const NativeAd&, const NativeAd&) = default;
};

// The request a load sends: always non-personalised ("npa" = "1").
struct AdRequest {
    std::map<std::string, std::string> extras;
    static AdRequest nonPersonalised() { return AdRequest{{{"npa", "1"}}}; }
};

// Answers of one loader; either may come more than once, from any thread.
class NativeAdLoaderDelegate {
public:
    virtual ~NativeAdLoaderDelegate() = default;
    virtual void didReceive(NativeAd ad) = 0;
    virtual void didFail(std::string error) = 0;
};

class NativeAdLoader {
public:
    virtual ~NativeAdLoader() = default;
    virtual void setDelegate(NativeAdLoaderDelegate* delegate) = 0;
    virtual void load(const AdRequest& request) = 0;
};

// The native-ads client with its partner network and the tracking consent.
class NativeAdsClient {
public:
    virtual ~NativeAdsClient() = default;
    virtual void start() = 0;
    // A loader for the ad unit: native ads only, the ad-choices mark top right.
    virtual std::unique_ptr<NativeAdLoader> makeLoader(const std::string& adUnit) = 0;
    // The partner network's advertiser-tracking switch.
    virtual void setAdvertiserTracking(bool on) = 0;
    // Whether the user allowed tracking; never asked for by the app.
    virtual bool trackingAuthorized() const = 0;
};

// This platform has no ad network: the client starts, and every load fails.
class NoAdsClient final : public NativeAdsClient {
public:
    void start() override { }
    std::unique_ptr<NativeAdLoader> makeLoader(const std::string& adUnit) override;
    void setAdvertiserTracking(bool) override { }
    bool trackingAuthorized() const override { return false; }
};

// Decides when a sponsored slot may show: 48 hours after the first slot was
// built on the device ("ads.firstLaunch") and once more than two documents
// have been made. Main thread only.
class AdGate {
public:
    static constexpr std::string_view kInstallKey = "ads.firstLaunch";
    static constexpr std::string_view kDevAdsKey = "devAds";
    static constexpr std::chrono::seconds kWait{172800};

    // Stores the current date under the key when nothing at all is stored there.
    AdGate(foundation::UserDefaults& defaults, concurrency::Clock& clock);

    // Once per process: removes "devAds", passes the tracking consent to the
    // partner network and starts the client.
    static void bootstrap(NativeAdsClient& client, foundation::UserDefaults& defaults);

    // The stored date, or now when none (or something else) is stored.
    std::chrono::system_clock::time_point installDate() const;
    bool shouldShow(std::int64_t documentsMade) const;

private:
    foundation::UserDefaults& m_defaults;
    concurrency::Clock& m_clock;
};

// One load of the ads client as one awaitable call that ends exactly once,
// with an ad or with nothing. A request may be reused: each load starts
// afresh, and a load still waiting when the next starts ends with nothing.
// Main thread only; the loader's answers are posted there.
class NativeAdRequest final : private NativeAdLoaderDelegate {
public:
    explicit NativeAdRequest(NativeAdsClient& client);
    ~NativeAdRequest() override;

    concurrency::Task<std::optional<NativeAd>> load(std::string unit);
    // Delivers an answer to the waiting load; later answers of that load are ignored.
    void finish(std::optional<NativeAd> ad);

private:
    struct Waiter;
    class Awaiter;

    void didReceive(NativeAd ad) override;
    void didFail(std::string error) override;

    NativeAdsClient& m_client;
    std::unique_ptr<NativeAdLoader> m_loader;
    std::shared_ptr<Waiter> m_waiter;
    std::shared_ptr<bool> m_alive;
};

}  // namespace quillo::app
