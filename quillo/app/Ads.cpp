#include "quillo/app/Ads.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"

namespace quillo::app {

namespace {

class FailingLoader final : public NativeAdLoader {
public:
    void setDelegate(NativeAdLoaderDelegate* delegate) override { m_delegate = delegate; }
    void load(const AdRequest&) override
    {
        if (m_delegate)
            m_delegate->didFail("no ad network on this platform");
    }

private:
    NativeAdLoaderDelegate* m_delegate = nullptr;
};

bool& bootstrapped()
{
    static bool flag = false;
    return flag;
}

}  // namespace

std::unique_ptr<NativeAdLoader> NoAdsClient::makeLoader(const std::string&) { return std::make_unique<FailingLoader>(); }

AdGate::AdGate(foundation::UserDefaults& defaults, concurrency::Clock& clock) : m_defaults(defaults), m_clock(clock)
{
    if (!m_defaults.contains(kInstallKey))
        m_defaults.setJson(kInstallKey, foundation::encodeDate(m_clock.now()));
}

void AdGate::bootstrap(NativeAdsClient& client, foundation::UserDefaults& defaults)
{
    if (bootstrapped())
        return;
    bootstrapped() = true;
    defaults.remove(kDevAdsKey);
    client.setAdvertiserTracking(client.trackingAuthorized());
    client.start();
}

std::chrono::system_clock::time_point AdGate::installDate() const
{
    // Dates are stored as seconds since the reference date; anything else
    // stored under the key is no date.
    const foundation::Json stored = m_defaults.getJson(kInstallKey);
    if (stored.is_number())
        if (const auto date = foundation::dateFromSecondsSinceReferenceDate(stored.get<double>()))
            return *date;
    return m_clock.now();
}

bool AdGate::shouldShow(std::int64_t documentsMade) const
{
    return m_clock.now() - installDate() >= kWait && documentsMade > 2;
}

// The one load waiting for its answer; a new load replaces it.
struct NativeAdRequest::Waiter {
    std::coroutine_handle<> handle;
    concurrency::Executor* resumeOn = nullptr;
    std::optional<NativeAd> answer;
    bool hasAnswered = false;
};

// Holds a plain pointer: the loading frame keeps the waiter alive, and an
// awaiter must stay trivially destructible (see platform/concurrency/Task.h).
class NativeAdRequest::Awaiter {
public:
    explicit Awaiter(Waiter& waiter) : m_waiter(&waiter) { }
    bool await_ready() const noexcept { return m_waiter->hasAnswered; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_waiter->handle = handle;
        m_waiter->resumeOn = concurrency::currentExecutor();
    }
    std::optional<NativeAd> await_resume() { return std::move(m_waiter->answer); }

private:
    Waiter* m_waiter;
};

NativeAdRequest::NativeAdRequest(NativeAdsClient& client) : m_client(client), m_alive(std::make_shared<bool>(true)) { }

NativeAdRequest::~NativeAdRequest()
{
    *m_alive = false;
    // A load still waiting ends with nothing rather than never.
    finish(std::nullopt);
}

concurrency::Task<std::optional<NativeAd>> NativeAdRequest::load(std::string unit)
{
    // Ready for a new answer; a load still waiting ends with nothing first.
    finish(std::nullopt);
    auto waiter = std::make_shared<Waiter>();
    m_waiter = waiter;
    m_loader = m_client.makeLoader(unit);
    m_loader->setDelegate(this);
    m_loader->load(AdRequest::nonPersonalised());
    co_return co_await Awaiter(*waiter);
}

void NativeAdRequest::finish(std::optional<NativeAd> ad)
{
    const auto waiter = m_waiter;
    if (!waiter || waiter->hasAnswered)
        return;
    waiter->hasAnswered = true;
    waiter->answer = std::move(ad);
    if (const auto handle = std::exchange(waiter->handle, nullptr)) {
        if (waiter->resumeOn && !waiter->resumeOn->isCurrent())
            waiter->resumeOn->post([handle] { handle.resume(); });
        else
            handle.resume();
    }
}

void NativeAdRequest::didReceive(NativeAd ad)
{
    // Answers may come from any thread; state is touched on the main executor.
    concurrency::MainExecutor::shared().post([this, alive = m_alive, ad = std::move(ad)]() mutable {
        if (*alive)
            finish(std::move(ad));
    });
}

void NativeAdRequest::didFail(std::string)
{
    concurrency::MainExecutor::shared().post([this, alive = m_alive] {
        if (*alive)
            finish(std::nullopt);
    });
}

}  // namespace quillo::app
