#pragma once

#include "platform/foundation/Date.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillo::location {

// One position fix.
struct Location {
    double latitude = 0;
    double longitude = 0;
    double horizontalAccuracy = -1;  // metres; negative when unknown
    foundation::Date timestamp;      // when the fix was taken
};

// Whether the app may ask for the position. The values are the ones the rest
// of the app compares with.
enum class AuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorizedAlways = 3, authorizedWhenInUse = 4 };

// Answers of a location manager, on the main thread.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void didUpdateLocations(const std::vector<Location>& locations) = 0;
    virtual void didFail(const std::string& error) = 0;
};

// The device's position service: the last known fix and one-shot requests.
// Use it on the main thread.
class LocationManager {
public:
    virtual ~LocationManager() = default;
    virtual void setDelegate(LocationManagerDelegate* delegate) = 0;
    virtual void setDesiredAccuracy(double metres) = 0;
    virtual AuthorizationStatus authorizationStatus() const = 0;
    // Asks for permission; the answer comes later, through the status.
    virtual void requestWhenInUseAuthorization() = 0;
    virtual std::optional<Location> location() const = 0;
    // One fix, answered once by one of the delegate's two calls.
    virtual void requestLocation() = 0;
};

inline constexpr double kAccuracyHundredMeters = 100;

// The system's position service: GeoClue over the system D-Bus. Without a
// bus or without GeoClue the status is `restricted` and no fix ever comes.
// A request that GeoClue has not answered within half a minute fails.
std::unique_ptr<LocationManager> makeSystemLocationManager();

// The parts of an address that place names are made of.
struct Placemark {
    std::optional<std::string> subLocality;
    std::optional<std::string> thoroughfare;
    std::optional<std::string> locality;
    std::optional<std::string> country;
};

// Turns a position into addresses. The answer comes once, on the main thread:
// placemarks, or an error text.
class Geocoder {
public:
    virtual ~Geocoder() = default;
    virtual void reverseGeocode(const Location& location,
                                std::function<void(std::vector<Placemark>, std::optional<std::string> error)> done) = 0;
};

// There is no offline reverse geocoder on this platform: every request fails.
std::unique_ptr<Geocoder> makeSystemGeocoder();

}  // namespace quillo::location
