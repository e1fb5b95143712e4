/*
 * Gives callers the current location or a short place name, with one location manager behind them
 * all. currentLocation() returns a recent fix at once or puts a waiter in m_waiters and suspends;
 * didUpdateLocations() and didFail() later release the waiters through answerAll().
 * currentPlaceName() builds on that result and passes it to a geocoder. The waiter list is used
 * without a lock, so currentLocation() moves to the main executor first, and the manager's
 * callbacks must arrive there too.
 */
#include "quillo/capture/LocationProvider.h"

#include "platform/concurrency/Executor.h"
#include "quillo/capture/MainThreadAnswer.h"

#include <utility>

namespace quillo::capture {

namespace cc = concurrency;

using location::AuthorizationStatus;
using location::Location;

constexpr auto kFreshFix = std::chrono::seconds(120);

struct LocationProvider::Waiter : MainThreadAnswer<std::optional<Location>> { };

LocationProvider::LocationProvider(std::unique_ptr<location::LocationManager> manager, GeocoderFactory makeGeocoder,
                                   concurrency::Clock& clock)
    : m_manager(std::move(manager)), m_makeGeocoder(std::move(makeGeocoder)), m_clock(clock)
{
    m_manager->setDelegate(this);
    m_manager->setDesiredAccuracy(location::kAccuracyHundredMeters);
}

LocationProvider::~LocationProvider()
{
    // Detached first, so the manager cannot call into an object that is being destroyed.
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
    // Read again because the request above may have changed it. A call that still finds it
    // undecided returns nothing instead of waiting for the user's choice.
    const AuthorizationStatus status = m_manager->authorizationStatus();
    if (status != AuthorizationStatus::authorizedWhenInUse && status != AuthorizationStatus::authorizedAlways)
        co_return std::nullopt;
    // The difference is negative for a past fix: one 90 seconds old gives -90, which is above
    // -120, and is used; one exactly 120 seconds old is not.
    if (const auto last = m_manager->location(); last && last->timestamp - m_clock.now() > -kFreshFix)
        co_return last;

    // One request serves every caller that waits meanwhile.
    const auto waiter = std::make_shared<Waiter>();
    m_waiters.push_back(waiter);
    // The waiter must be in the list before this test. A size of 1 means no earlier caller is
    // waiting, so a request has to be started; later callers share its answer.
    if (m_waiters.size() == 1)
        m_manager->requestLocation();
    AnswerAwaiter<std::optional<Location>> answered(*waiter);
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
    const auto wait = std::make_shared<MainThreadAnswer<std::vector<location::Placemark>>>();
    // The callback holds its own reference to `wait`, so the answer has somewhere to go whatever
    // happens to this coroutine. An error becomes an empty list and ends as no name.
    geocoder->reverseGeocode(*where, [wait](std::vector<location::Placemark> found, std::optional<std::string> error) {
        wait->give(error ? std::vector<location::Placemark>() : std::move(found));  // the error itself is dropped
    });
    AnswerAwaiter<std::vector<location::Placemark>> answered(*wait);
    const std::vector<location::Placemark> placemarks = co_await answered;
    if (placemarks.empty())
        co_return std::nullopt;
    co_return placeName(placemarks.front());
}

// Joins at most two parts, the most local first. Sub-locality "Soho", locality "London" and a
// country give "Soho, London"; without the first two, the street and the country are used. The
// street counts only when there is no sub-locality.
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
    // The list is emptied before the first answer goes out. A caller that resumes and asks again
    // therefore joins a fresh list and starts a new request, without disturbing this loop.
    for (const auto& waiter : std::exchange(m_waiters, {}))
        waiter->give(answer);
}

}  // namespace quillo::capture
