/*
 * Tests how a location provider answers questions that may have to wait for a position service. A
 * fake manager records the requests and a fake geocoder gives prepared answers; the test plays the
 * service by calling the manager's delegate. Questions run as detached tasks on the main executor,
 * so after a delegate call the executor has to run before an answer can be read. The last tests
 * use the system's own manager and geocoder instead of the fakes.
 */
#include "quillo/capture/LocationProvider.h"

#include "platform/concurrency/Spawn.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillo::capture {
namespace {

namespace cc = concurrency;
using location::AuthorizationStatus;
using location::Location;
using location::Placemark;
using namespace std::chrono_literals;

// A position service the test drives: it records what is asked of it and
// answers when told.
class FakeManager final : public location::LocationManager {
public:
    // Kept as a plain pointer and not owned. Tests call through it to deliver fixes and failures.
    void setDelegate(location::LocationManagerDelegate* d) override { delegate = d; }
    void setDesiredAccuracy(double metres) override { accuracy = metres; }
    AuthorizationStatus authorizationStatus() const override { return status; }
    void requestWhenInUseAuthorization() override { ++authorizationRequests; }
    std::optional<Location> location() const override { return last; }
    // Only counts. The question stays open until the test calls didUpdateLocations or didFail on
    // the delegate.
    void requestLocation() override { ++requests; }

    location::LocationManagerDelegate* delegate = nullptr;
    double accuracy = 0;
    // Permission is granted from the start, so only tests about permission need to set it.
    AuthorizationStatus status = AuthorizationStatus::authorizedWhenInUse;
    std::optional<Location> last;
    int authorizationRequests = 0;
    int requests = 0;
};

// The answer is fixed when the geocoder is made. Changing the fixture's placemarks afterwards
// affects the next geocoder, not this one.
class FakeGeocoder final : public location::Geocoder {
public:
    FakeGeocoder(std::vector<Placemark> placemarks, std::optional<std::string> error, int* made)
        : m_placemarks(std::move(placemarks)), m_error(std::move(error))
    {
        // Counts geocoders made, not questions asked, which lets a test see whether one was
        // created at all.
        ++*made;
    }
    void reverseGeocode(const Location&,
                        std::function<void(std::vector<Placemark>, std::optional<std::string>)> done) override
    {
        // Posted instead of called in place, so the answer comes only when the main executor runs.
        // The job holds its own copies and doesn't need the geocoder to be alive by then.
        cc::MainExecutor::shared().post([done, p = m_placemarks, e = m_error] { done(p, e); });
    }

private:
    std::vector<Placemark> m_placemarks;
    std::optional<std::string> m_error;
};

// The flag is needed because the value may itself be optional: nullopt with `done` false means
// still waiting, with `done` true it means answered with none.
template <class T>
struct Answer {
    bool done = false;
    T value{};
};

class LocationProviderTest : public ::testing::Test {
protected:
    LocationProviderTest()
    {
        auto fake = std::make_unique<FakeManager>();
        // Taken before the move below, which hands the manager to the provider. The pointer is
        // good for as long as the provider lives.
        manager = fake.get();
        provider = std::make_unique<LocationProvider>(
            std::move(fake),
            [this]() -> std::unique_ptr<location::Geocoder> {
                // Reads the fixture's fields at each call, so a test can change the placemarks or
                // the error between two questions.
                return std::make_unique<FakeGeocoder>(placemarks, geocoderError, &geocodersMade);
            },
            clock);
    }

    // Age is measured on the fixture's virtual clock, which stands still in these tests, so a fix
    // is exactly as old as asked for.
    Location fixAgo(std::chrono::seconds age, double latitude = 52.52) const
    {
        return {latitude, 13.40, 65, clock.now() - age};
    }

    // May return with `done` still false when the provider is waiting for a fix. The task shares
    // ownership of the answer, so it can fill it in after this function has returned.
    std::shared_ptr<Answer<std::optional<Location>>> askLocation()
    {
        auto answer = std::make_shared<Answer<std::optional<Location>>>();
        cc::detach(cc::taskFrom([this, answer]() -> cc::Task<void> {
                       answer->value = co_await provider->currentLocation();
                       answer->done = true;
                   }),
                   &main);
        main.runUntilIdle();
        return answer;
    }

    // Expects the answer by the time the executor is idle, so it suits only cases that need no new
    // fix: a recent one is at hand, or permission is refused.
    std::optional<std::string> placeNow()
    {
        auto answer = std::make_shared<Answer<std::optional<std::string>>>();
        cc::detach(cc::taskFrom([this, answer]() -> cc::Task<void> {
                       answer->value = co_await provider->currentPlaceName();
                       answer->done = true;
                   }),
                   &main);
        main.runUntilIdle();
        EXPECT_TRUE(answer->done);
        return answer->value;
    }

    cc::MainExecutor& main = cc::MainExecutor::shared();
    cc::VirtualClock clock;
    FakeManager* manager = nullptr;
    std::vector<Placemark> placemarks;
    std::optional<std::string> geocoderError;
    int geocodersMade = 0;
    // Declared last and so destroyed first, while the clock and the fields its geocoder factory
    // reads still exist.
    std::unique_ptr<LocationProvider> provider;
};

TEST_F(LocationProviderTest, AsksForAHundredMetresAndBecomesTheDelegate)
{
    EXPECT_EQ(manager->accuracy, location::kAccuracyHundredMeters);
    EXPECT_NE(manager->delegate, nullptr);
}

// The caller isn't kept waiting for the user's decision: it gets none now, and no position is
// requested while permission is undecided.
TEST_F(LocationProviderTest, FirstUseAsksForPermissionAndAnswersNoneAtOnce)
{
    manager->status = AuthorizationStatus::notDetermined;
    const auto answer = askLocation();
    ASSERT_TRUE(answer->done);
    EXPECT_EQ(answer->value, std::nullopt);
    EXPECT_EQ(manager->authorizationRequests, 1);
    EXPECT_EQ(manager->requests, 0);
}

TEST_F(LocationProviderTest, WithoutPermissionThereIsNoLocation)
{
    for (const auto status : {AuthorizationStatus::denied, AuthorizationStatus::restricted}) {
        manager->status = status;
        // A fix one second old is on hand, which shows that permission is checked before the
        // stored fix is used.
        manager->last = fixAgo(1s);
        const auto answer = askLocation();
        ASSERT_TRUE(answer->done);
        EXPECT_EQ(answer->value, std::nullopt);
    }
    EXPECT_EQ(manager->authorizationRequests, 0);
    EXPECT_EQ(manager->requests, 0);
}

TEST_F(LocationProviderTest, AFreshFixIsReusedAnOldOneIsRenewed)
{
    manager->status = AuthorizationStatus::authorizedAlways;
    // The latitudes are markers that tell which fix was returned. At 60 seconds old the stored one
    // is reused; at 150 seconds, below, it is not.
    manager->last = fixAgo(60s, 1.5);
    const auto fresh = askLocation();
    ASSERT_TRUE(fresh->done);
    ASSERT_TRUE(fresh->value);
    EXPECT_EQ(fresh->value->latitude, 1.5);
    EXPECT_EQ(manager->requests, 0);

    manager->last = fixAgo(150s, 2.5);
    const auto renewed = askLocation();
    // Still open: the old fix is not handed out as a stopgap while the new one is on its way.
    EXPECT_FALSE(renewed->done);
    EXPECT_EQ(manager->requests, 1);
    // Three fixes delivered at once: the last is the answer.
    manager->delegate->didUpdateLocations({fixAgo(3s, 10), fixAgo(2s, 20), fixAgo(1s, 30)});
    main.runUntilIdle();
    ASSERT_TRUE(renewed->done);
    ASSERT_TRUE(renewed->value);
    EXPECT_EQ(renewed->value->latitude, 30);
}

TEST_F(LocationProviderTest, FailuresAndEmptyUpdatesAnswerNone)
{
    // The manager has no stored fix in this test, so each question goes on to a request and waits.
    const auto failed = askLocation();
    manager->delegate->didFail("no fix");
    main.runUntilIdle();
    ASSERT_TRUE(failed->done);
    EXPECT_EQ(failed->value, std::nullopt);

    // Asking again after the failure also shows that the failure left nothing behind that would
    // block a new question.
    const auto empty = askLocation();
    manager->delegate->didUpdateLocations({});
    main.runUntilIdle();
    ASSERT_TRUE(empty->done);
    EXPECT_EQ(empty->value, std::nullopt);

    // With nobody waiting, callbacks change nothing.
    manager->delegate->didUpdateLocations({fixAgo(1s)});
    manager->delegate->didFail("late");
    EXPECT_EQ(provider->waitingCount(), 0u);
}

// A second caller while the first waits joins the one request: neither is
// dropped, both get the fix.
TEST_F(LocationProviderTest, CallersWaitingTogetherAllGetTheNextFix)
{
    const auto first = askLocation();
    const auto second = askLocation();
    EXPECT_EQ(provider->waitingCount(), 2u);
    // The second question adds a waiter but no request; one delivery then empties the whole list
    // of waiters.
    EXPECT_EQ(manager->requests, 1);
    manager->delegate->didUpdateLocations({fixAgo(0s, 48.1)});
    main.runUntilIdle();
    ASSERT_TRUE(first->done);
    ASSERT_TRUE(second->done);
    ASSERT_TRUE(first->value && second->value);
    EXPECT_EQ(first->value->latitude, 48.1);
    EXPECT_EQ(second->value->latitude, 48.1);
    EXPECT_EQ(provider->waitingCount(), 0u);
}

TEST_F(LocationProviderTest, PlaceNamesTakeAtMostTwoParts)
{
    struct Case {
        const char* name;
        Placemark placemark;
        std::optional<std::string> want;
    };
    // Placemark fields run district, street, city, country. The street stands in only when the
    // district is missing, and the country only shows when fewer than two parts come before it.
    const Case cases[] = {
        {"district and city, the country dropped", {"Mitte", "Unter den Linden", "Berlin", "Germany"},
         "Mitte, Berlin"},
        {"street when there is no district", {std::nullopt, "Unter den Linden", "Berlin", "Germany"},
         "Unter den Linden, Berlin"},
        {"city and country", {std::nullopt, std::nullopt, "Berlin", "Germany"}, "Berlin, Germany"},
        {"country alone", {std::nullopt, std::nullopt, std::nullopt, "Germany"}, "Germany"},
        {"nothing to name", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocationProvider::placeName(c.placemark), c.want);
    }
}

TEST_F(LocationProviderTest, CurrentPlaceNameNamesTheFirstPlacemark)
{
    manager->last = fixAgo(5s);
    placemarks = {{"Mitte", std::nullopt, "Berlin", "Germany"}, {"Other", std::nullopt, "Elsewhere", std::nullopt}};
    EXPECT_EQ(placeNow(), "Mitte, Berlin");

    // The fake still passes its placemarks along with the error, so this shows that an error
    // outweighs any places that come with it.
    geocoderError = "offline";
    EXPECT_EQ(placeNow(), std::nullopt);
    geocoderError.reset();
    placemarks.clear();
    EXPECT_EQ(placeNow(), std::nullopt);
    EXPECT_EQ(geocodersMade, 3) << "a new geocoder per question";

    // The stored fix is still fresh, so it is the refusal alone that stops the question before a
    // geocoder is made.
    manager->status = AuthorizationStatus::denied;
    EXPECT_EQ(placeNow(), std::nullopt);
    EXPECT_EQ(geocodersMade, 3) << "no location, no geocoding";
}

// No system bus here (or one without GeoClue): no location and no place, at once.
TEST(SystemLocationTest, WithoutGeoClueThereIsNoLocation)
{
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quillo-test-bus", 1);
    // The bus address set above points to a path without a bus and stays set for the rest of the
    // process. syncWait returns only once there is an answer, so a provider that kept waiting for
    // a fix would hang here.
    LocationProvider provider(location::makeSystemLocationManager(), location::makeSystemGeocoder);
    EXPECT_EQ(cc::syncWait(provider.currentLocation()), std::nullopt);
    EXPECT_EQ(cc::syncWait(provider.currentPlaceName()), std::nullopt);
    EXPECT_EQ(provider.waitingCount(), 0u);
}

TEST(SystemLocationTest, TheSystemGeocoderNamesNothing)
{
    bool answered = false;
    // The geocoder is a temporary, gone at the end of this statement. An answer that arrives
    // during the executor run below can't rely on it.
    location::makeSystemGeocoder()->reverseGeocode(
        {52.5, 13.4, 10, std::chrono::system_clock::now()},
        [&](std::vector<Placemark> found, std::optional<std::string> error) {
            answered = true;
            EXPECT_TRUE(found.empty());
            EXPECT_TRUE(error);
        });
    cc::MainExecutor::shared().runUntilIdle();
    EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace quillo::capture
