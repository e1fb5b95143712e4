#pragma once

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Task.h"
#include "platform/location/Location.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillo::capture {

// Where the device is now (one fix, on demand) and what the place is called,
// for time stamps. Never keeps tracking. Runs on the main thread. Callers that
// ask while a fix is on its way all get that fix; none is left waiting.
class LocationProvider : private location::LocationManagerDelegate {
public:
    using GeocoderFactory = std::function<std::unique_ptr<location::Geocoder>()>;

    LocationProvider(std::unique_ptr<location::LocationManager> manager, GeocoderFactory makeGeocoder,
                     concurrency::Clock& clock = concurrency::Clock::system());
    ~LocationProvider() override;
    LocationProvider(const LocationProvider&) = delete;
    LocationProvider& operator=(const LocationProvider&) = delete;

    // The system's position service and geocoder.
    static LocationProvider& shared();

    // None without permission (asking for it on first use), the last fix when
    // younger than two minutes, else the next fix (none when it fails).
    concurrency::Task<std::optional<location::Location>> currentLocation();
    // A short name of the current place ("Mitte, Berlin"); none when there is
    // no location, no geocoder answer or nothing to name.
    concurrency::Task<std::optional<std::string>> currentPlaceName();

    // At most two of: the sub-locality (else the thoroughfare), the locality,
    // the country; joined by ", ". None when the placemark names nothing.
    static std::optional<std::string> placeName(const location::Placemark& placemark);

    // How many callers wait for a fix now.
    std::size_t waitingCount() const { return m_waiters.size(); }

    struct Waiter;

private:
    void didUpdateLocations(const std::vector<location::Location>& locations) override;
    void didFail(const std::string& error) override;
    void answerAll(std::optional<location::Location> answer);

    std::unique_ptr<location::LocationManager> m_manager;
    GeocoderFactory m_makeGeocoder;
    concurrency::Clock& m_clock;
    std::vector<std::shared_ptr<Waiter>> m_waiters;
};

}  // namespace quillo::capture
