/*
 * Obtains single position fixes from GeoClue over D-Bus without blocking the main thread.
 * requestLocation() starts a detached thread that runs fetchFix(), which makes blocking bus calls
 * and turns a private main loop until a location signal or a timer arrives. The outcome is posted
 * to the main executor, where it updates the remembered fix and reaches the delegate. The manager
 * and its running requests share a small State object, so a request can outlive the manager. The
 * geocoder here answers each request with an error, through the same executor.
 */
#include "platform/location/Location.h"

#include "platform/concurrency/Executor.h"

#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <thread>

namespace quillo::location {

namespace {

using namespace std::chrono_literals;

// Serves both as the destination of the calls and as the name geoClueReachable() looks for on the
// bus.
constexpr const char* kService = "org.freedesktop.GeoClue2";
constexpr const char* kManagerPath = "/org/freedesktop/GeoClue2/Manager";
constexpr const char* kManagerInterface = "org.freedesktop.GeoClue2.Manager";
constexpr const char* kClientInterface = "org.freedesktop.GeoClue2.Client";
constexpr const char* kLocationInterface = "org.freedesktop.GeoClue2.Location";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// Bounds each blocking bus call separately, while kFixTimeoutMs bounds the wait for the location
// signal.
constexpr int kCallTimeoutMs = 3000;
constexpr guint kFixTimeoutMs = 30000;
// GeoClue's accuracy levels: city 4, neighbourhood 5, street 6, exact 8.
constexpr guint32 kStreetLevel = 6;
constexpr guint32 kNeighbourhoodLevel = 5;

// unique_ptr does not run its deleter on null, so an empty Connection never reaches
// g_object_unref.
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;

struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// Takes over the error and frees it, so the caller must not use it afterwards. The fallback text
// serves when there is no error object.
std::string takeMessage(GError* error, const char* fallback)
{
    std::string message = error ? error->message : fallback;
    if (error)
        g_error_free(error);
    return message;
}

// A private connection to the system bus, so that nothing of it is shared
// with whatever else in the process uses D-Bus. Nothing when there is no bus.
Connection connectSystemBus(std::string* why = nullptr)
{
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!address) {
        if (why)
            *why = takeMessage(error, "no system bus");
        else if (error)
            g_error_free(error);
        return nullptr;
    }
    // The message-bus flag makes GLib register with the bus while connecting; without it the bus
    // would not route calls from this connection.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (!connection) {
        if (why)
            *why = takeMessage(error, "no system bus");
        else if (error)
            g_error_free(error);
        return nullptr;
    }
    // With exit-on-close set, GLib would end the whole process when the bus goes away.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return Connection(connection);
}

// Returns an empty Variant on failure and writes why only then. Floating args are consumed by the
// call, so callers pass g_variant_new() results directly. A reply that doesn't match the given
// type counts as a failure; a null type accepts whatever comes.
Variant call(GDBusConnection* bus, const char* path, const char* interface, const char* method, GVariant* args,
             const GVariantType* reply, std::string* why)
{
    GError* error = nullptr;
    GVariant* result = g_dbus_connection_call_sync(bus, kService, path, interface, method, args, reply,
                                                   G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!result && why)
        *why = takeMessage(error, "no answer");
    else if (error)
        g_error_free(error);
    return Variant(result);
}

// Handles two reply shapes: a boolean is the answer itself and leaves name unused, a list of
// strings is searched for name. A failed call or another shape gives false.
bool busHas(GDBusConnection* bus, const char* method, GVariant* args, const char* name)
{
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!reply) {
        g_error_free(error);
        return false;
    }
    bool found = false;
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(b)"))) {
        // GVariant stores a gboolean, which is as wide as an int, so a bool would be too small to
        // receive it.
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        found = owned;
    } else if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(as)"))) {
        GVariantIter* names = nullptr;
        const gchar* each = nullptr;
        g_variant_get(reply, "(as)", &names);
        // "&s" lends out strings that belong to the reply, so the reply is released only after the
        // loop.
        while (g_variant_iter_loop(names, "&s", &each))
            found = found || g_strcmp0(each, name) == 0;
        g_variant_iter_free(names);
    }
    g_variant_unref(reply);
    return found;
}

// Whether GeoClue runs or can be started on the system bus.
bool geoClueReachable()
{
    const Connection bus = connectSystemBus();
    if (!bus)
        return false;
    // The second question is asked only when GeoClue isn't running. A name that can be activated
    // is enough, as the bus starts the service when it is first called.
    return busHas(bus.get(), "NameHasOwner", g_variant_new("(s)", kService), kService) ||
           busHas(bus.get(), "ListActivatableNames", nullptr, kService);
}

// Filled by the two callbacks below and read by fetchFix(). All of them run on the worker thread,
// which iterates the context itself, so no lock is needed.
struct FixWait {
    std::string locationPath;
    bool timedOut = false;
};

void onLocationUpdated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer data)
{
    auto* wait = static_cast<FixWait*>(data);
    const gchar* previous = nullptr;
    const gchar* current = nullptr;
    // The paths are borrowed from parameters, hence the copy into a std::string. The path "/"
    // names no location object, so the wait goes on.
    g_variant_get(parameters, "(&o&o)", &previous, &current);
    if (current && g_strcmp0(current, "/") != 0)
        wait->locationPath = current;
}

gboolean onFixTimeout(gpointer data)
{
    static_cast<FixWait*>(data)->timedOut = true;
    // Removes the timer after one run; fetchFix() holds its own reference, so its later destroy
    // and unref stay valid.
    return G_SOURCE_REMOVE;
}

double doubleIn(GVariant* properties, const char* key, double fallback)
{
    double value = fallback;
    // The lookup leaves value alone when the key is missing or isn't a double, which is how the
    // fallback gets through.
    g_variant_lookup(properties, key, "d", &value);
    return value;
}

// Either location is set and error is empty, or location is unset and error says why.
struct Fix {
    std::optional<Location> location;
    std::string error;
};

// One fix from GeoClue, blocking the calling (worker) thread: a client is
// asked for, started, awaited for its first location and stopped again.
Fix fetchFix(double desiredAccuracy)
{
    Fix fix;
    const Connection bus = connectSystemBus(&fix.error);
    if (!bus)
        return fix;
    const Variant client = call(bus.get(), kManagerPath, kManagerInterface, "GetClient", nullptr,
                                G_VARIANT_TYPE("(o)"), &fix.error);
    if (!client)
        return fix;
    const gchar* clientPath = nullptr;
    g_variant_get(client.get(), "(&o)", &clientPath);
    const std::string path = clientPath;
    // An accuracy of 100 metres or finer asks for level 6, street; 101 already asks for 5,
    // neighbourhood.
    const guint32 level = desiredAccuracy <= kAccuracyHundredMeters ? kStreetLevel : kNeighbourhoodLevel;
    // Both properties have to be in place before Start: GeoClue identifies the application by
    // DesktopId. The first failure skips the rest and leaves its text in fix.error.
    if (!call(bus.get(), path.c_str(), kProperties, "Set",
              g_variant_new("(ssv)", kClientInterface, "DesktopId", g_variant_new_string("quillo")), nullptr,
              &fix.error) ||
        !call(bus.get(), path.c_str(), kProperties, "Set",
              g_variant_new("(ssv)", kClientInterface, "RequestedAccuracyLevel", g_variant_new_uint32(level)),
              nullptr, &fix.error))
        return fix;

    // Signals come to the context that is the thread's default when subscribing.
    GMainContext* context = g_main_context_new();
    // The private context keeps the signal and the timer off the main loop. It is popped on this
    // same thread further down.
    g_main_context_push_thread_default(context);
    FixWait wait;
    // Subscribing comes before Start, otherwise a location announced right after starting could be
    // missed.
    const guint subscription =
        g_dbus_connection_signal_subscribe(bus.get(), kService, kClientInterface, "LocationUpdated", path.c_str(),
                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onLocationUpdated, &wait, nullptr);
    // The clock runs from here, so time spent inside Start counts too.
    GSource* timeout = g_timeout_source_new(kFixTimeoutMs);
    g_source_set_callback(timeout, onFixTimeout, &wait, nullptr);
    g_source_attach(timeout, context);
    if (call(bus.get(), path.c_str(), kClientInterface, "Start", nullptr, nullptr, &fix.error)) {
        // Each iteration sleeps until something is due; the timer guarantees that the loop ends
        // even if no signal comes.
        while (wait.locationPath.empty() && !wait.timedOut)
            g_main_context_iteration(context, TRUE);
        if (wait.locationPath.empty())
            fix.error = "no position within the time allowed";
        // Passes no error text, so a failing Stop doesn't spoil a location already found.
        call(bus.get(), path.c_str(), kClientInterface, "Stop", nullptr, nullptr, nullptr);
    }
    // Also runs when Start failed. The timer and the subscription both point at wait, so they have
    // to go before it leaves scope.
    g_source_destroy(timeout);
    g_source_unref(timeout);
    g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    if (wait.locationPath.empty())
        return fix;

    const Variant all = call(bus.get(), wait.locationPath.c_str(), kProperties, "GetAll",
                             g_variant_new("(s)", kLocationInterface), G_VARIANT_TYPE("(a{sv})"), &fix.error);
    if (!all)
        return fix;
    // Child 0 of the reply tuple is the property dictionary; this call returns a new reference,
    // released below.
    GVariant* properties = g_variant_get_child_value(all.get(), 0);
    Location location;
    location.latitude = doubleIn(properties, "Latitude", 0);
    location.longitude = doubleIn(properties, "Longitude", 0);
    // A missing accuracy becomes -1, which Location defines as unknown.
    location.horizontalAccuracy = doubleIn(properties, "Accuracy", -1);
    location.timestamp = std::chrono::system_clock::now();
    guint64 seconds = 0, microseconds = 0;
    // A missing or zero timestamp keeps the current time set above. The pair (10, 500000) becomes
    // 10.5 seconds.
    if (g_variant_lookup(properties, "Timestamp", "(tt)", &seconds, &microseconds) && seconds > 0)
        location.timestamp = foundation::Date(std::chrono::seconds(seconds) + std::chrono::microseconds(microseconds));
    g_variant_unref(properties);
    fix.location = location;
    fix.error.clear();
    return fix;
}

class GeoClueLocationManager final : public LocationManager {
public:
    GeoClueLocationManager() : m_state(std::make_shared<State>()) { }
    // A request still running keeps State alive; with the delegate cleared, its answer is stored
    // and reported to nobody.
    ~GeoClueLocationManager() override { m_state->delegate = nullptr; }

    // The pointer is not owned. It is read when an answer arrives, so a new delegate also receives
    // the answers of requests already under way.
    void setDelegate(LocationManagerDelegate* delegate) override { m_state->delegate = delegate; }
    void setDesiredAccuracy(double metres) override { m_accuracy = metres; }

    // The first call blocks on the bus. Its result, negative or positive, then holds for the life
    // of this manager.
    AuthorizationStatus authorizationStatus() const override
    {
        // GeoClue decides per request through its own agent; without GeoClue
        // there is nothing to ask. Looked up once: a quick local call.
        if (!m_reachable)
            m_reachable = geoClueReachable();
        return *m_reachable ? AuthorizationStatus::authorizedWhenInUse : AuthorizationStatus::restricted;
    }
    void requestWhenInUseAuthorization() override { }
    // Empty until a first success; a failed request leaves the earlier fix in place.
    std::optional<Location> location() const override { return m_state->last; }

    void requestLocation() override
    {
        // Captures copies of the state pointer and the accuracy, never this, because the detached
        // thread may finish after the manager is gone.
        std::thread([state = m_state, accuracy = m_accuracy] {
            Fix fix = fetchFix(accuracy);
            concurrency::MainExecutor::shared().post([state, fix = std::move(fix)] {
                if (fix.location)
                    state->last = fix.location;
                if (!state->delegate)
                    return;
                if (fix.location)
                    state->delegate->didUpdateLocations({*fix.location});
                else
                    state->delegate->didFail(fix.error);
            });
        }).detach();
    }

private:
    // Touched on the main thread only; the worker only posts there.
    struct State {
        LocationManagerDelegate* delegate = nullptr;
        std::optional<Location> last;
    };
    std::shared_ptr<State> m_state;
    double m_accuracy = kAccuracyHundredMeters;
    // Unset means not looked up yet; mutable because the const status query fills it.
    mutable std::optional<bool> m_reachable;
};

class NoGeocoder final : public Geocoder {
public:
    void reverseGeocode(const Location&,
                        std::function<void(std::vector<Placemark>, std::optional<std::string>)> done) override
    {
        // The error is known at once but still goes through the main executor, as the interface
        // promises an answer on that thread.
        concurrency::MainExecutor::shared().post(
            [done = std::move(done)] { done({}, std::string("no reverse geocoder on this platform")); });
    }
};

}  // namespace

std::unique_ptr<LocationManager> makeSystemLocationManager() { return std::make_unique<GeoClueLocationManager>(); }

std::unique_ptr<Geocoder> makeSystemGeocoder() { return std::make_unique<NoGeocoder>(); }

}  // namespace quillo::location
