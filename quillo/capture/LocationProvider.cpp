#include "quillo/capture/LocationProvider.h"

#include "platform/concurrency/Executor.h"

#include <utility>

namespace quillo::capture {

namespace cc = concurrency;

using location::AuthorizationStatus;
using location::Location;

constexpr auto kFreshFix = std::chrono::seconds(120);

struct LocationProvider::Waiter {
    std::coroutine_handle<> handle;
    cc::detail::ChainContext chain;
    bool answered = false;
    std::optional<Location> answer;
};

namespace {

using Waiter = LocationProvider::Waiter;

// Holds a pointer into the awaiting frame only (see platform/concurrency/Task.h).
class WaiterAwaiter {
public:
    explicit WaiterAwaiter(Waiter& waiter) : m_waiter(&waiter) { }
    bool await_ready() const noexcept { return m_waiter->answered; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) noexcept
    {
        m_waiter->handle = handle;
        if (const auto* chain = cc::detail::chainOf(handle))
            m_waiter->chain = *chain;
    }
    std::optional<Location> await_resume() const { return std::move(m_waiter->answer); }

private:
    Waiter* m_waiter;
};

struct PlaceWait {
    std::coroutine_handle<> handle;
    cc::detail::ChainContext chain;
    bool answered = false;
    std::vector<location::Placemark> placemarks;
};

// Asks the geocoder when made; a named local, so that happens once.
class PlaceAwaiter {
public:
    PlaceAwaiter(location::Geocoder& geocoder, const Location& where, std::shared_ptr<PlaceWait> wait)
        : m_wait(wait.get())
    {
        geocoder.reverseGeocode(where, [wait](std::vector<location::Placemark> found,
                                                     std::optional<std::string> error) {
            if (wait->answered)
                return;
            wait->answered = true;
            if (!error)
                wait->placemarks = std::move(found);  // the error itself is dropped
            if (const auto h = std::exchange(wait->handle, nullptr))
                cc::detail::scheduleResume(&cc::MainExecutor::shared(), h, wait->chain);
        });
    }
    bool await_ready() const noexcept { return m_wait->answered; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) noexcept
    {
        m_wait->handle = handle;
        if (const auto* chain = cc::detail::chainOf(handle))
            m_wait->chain = *chain;
    }
    void await_resume() const noexcept { }

private:
    PlaceWait* m_wait;
};

}  // namespace

LocationProvider::LocationProvider(std::unique_ptr<location::LocationManager> manager, GeocoderFactory makeGeocoder,
                                   concurrency::Clock& clock)
    : m_manager(std::move(manager)), m_makeGeocoder(std::move(makeGeocoder)), m_clock(clock)
{
    m_manager->setDelegate(this);
    m_manager->setDesiredAccuracy(location::kAccuracyHundredMeters);
}

LocationProvider::~LocationProvider()
{
    m_manager->setDelegate(nullptr);
    // Nobody is left waiting for a fix that can no longer come.
    answerAll(std::nullopt);
}

LocationProvider& LocationProvider::shared()
{
    static LocationProvider provider(location::makeSystemLocationManager(), location::makeSystemGeocoder);
    return provider;
}

cc::Task<std::optional<Location>> LocationProvider::currentLocation()
{
    co_await cc::on(cc::MainExecutor::shared());
    if (m_manager->authorizationStatus() == AuthorizationStatus::notDetermined)
        m_manager->requestWhenInUseAuthorization();
    const AuthorizationStatus status = m_manager->authorizationStatus();
    if (status != AuthorizationStatus::authorizedWhenInUse && status != AuthorizationStatus::authorizedAlways)
        co_return std::nullopt;
    if (const auto last = m_manager->location(); last && last->timestamp - m_clock.now() > -kFreshFix)
        co_return last;

    // One request serves every caller that waits meanwhile.
    const auto waiter = std::make_shared<Waiter>();
    m_waiters.push_back(waiter);
    if (m_waiters.size() == 1)
        m_manager->requestLocation();
    WaiterAwaiter answered(*waiter);
    co_return co_await answered;
}

cc::Task<std::optional<std::string>> LocationProvider::currentPlaceName()
{
    const std::optional<Location> where = co_await currentLocation();
    if (!where)
        co_return std::nullopt;
    co_await cc::on(cc::MainExecutor::shared());
    const std::unique_ptr<location::Geocoder> geocoder = m_makeGeocoder();
    if (!geocoder)
        co_return std::nullopt;
    const auto wait = std::make_shared<PlaceWait>();
    PlaceAwaiter found(*geocoder, *where, wait);
    co_await found;
    if (wait->placemarks.empty())
        co_return std::nullopt;
    co_return placeName(wait->placemarks.front());
}

std::optional<std::string> LocationProvider::placeName(const location::Placemark& placemark)
{
    std::vector<std::string> parts;
    if (placemark.subLocality)
        parts.push_back(*placemark.subLocality);
    else if (placemark.thoroughfare)
        parts.push_back(*placemark.thoroughfare);
    if (placemark.locality)
        parts.push_back(*placemark.locality);
    if (placemark.country)
        parts.push_back(*placemark.country);
    if (parts.empty())
        return std::nullopt;
    std::string name = parts[0];
    if (parts.size() > 1)
        name += ", " + parts[1];
    return name;
}

void LocationProvider::didUpdateLocations(const std::vector<Location>& locations)
{
    if (m_waiters.empty())
        return;
    answerAll(locations.empty() ? std::nullopt : std::optional<Location>(locations.back()));
}

void LocationProvider::didFail(const std::string&)
{
    if (m_waiters.empty())
        return;
    answerAll(std::nullopt);
}

void LocationProvider::answerAll(std::optional<Location> answer)
{
    for (const auto& waiter : std::exchange(m_waiters, {})) {
        waiter->answered = true;
        waiter->answer = answer;
        if (const auto h = std::exchange(waiter->handle, nullptr))
            cc::detail::scheduleResume(&cc::MainExecutor::shared(), h, waiter->chain);
    }
}

}  // namespace quillo::capture
