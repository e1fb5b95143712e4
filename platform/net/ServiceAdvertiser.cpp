#include "platform/net/ServiceAdvertiser.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include <sys/time.h>

namespace quillo::net {

// Everything the daemon's thread touches. After the constructor has started
// the poll thread, only that thread uses the client and the group, until the
// destructor has stopped it.
struct ServiceAdvertiser::Session {
    Service service;
    concurrency::Executor& callbacks;
    std::shared_ptr<Handler> handler;  // gone with the session: reports posted before then do nothing
    AvahiThreadedPoll* poll = nullptr;
    AvahiTimeout* connect = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    std::optional<std::string> reported;

    Session(Service s, Handler onChange, concurrency::Executor& executor)
        : service(std::move(s)), callbacks(executor), handler(std::make_shared<Handler>(std::move(onChange)))
    {
    }

    void report(std::optional<std::string> hostName)
    {
        if (hostName == reported)
            return;
        reported = hostName;
        std::weak_ptr<Handler> target = handler;
        callbacks.post([target, hostName = std::move(hostName)] {
            if (const auto h = target.lock(); h && *h)
                (*h)(hostName);
        });
    }

    void publish(AvahiClient* c)
    {
        if (!group)
            group = avahi_entry_group_new(c, &Session::groupChanged, this);
        if (!group) {
            report(std::nullopt);
            return;
        }
        if (!avahi_entry_group_is_empty(group))
            return;
        for (;;) {
            const int error = avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                            AvahiPublishFlags(0), service.name.c_str(),
                                                            service.type.c_str(), nullptr, nullptr, service.port,
                                                            nullptr);
            if (error == AVAHI_ERR_COLLISION) {
                renameService();
                continue;
            }
            if (error < 0 || avahi_entry_group_commit(group) < 0)
                report(std::nullopt);
            return;
        }
    }

    void renameService()
    {
        char* next = avahi_alternative_service_name(service.name.c_str());
        service.name = next;
        avahi_free(next);
    }

    static void connectNow(AvahiTimeout*, void* self)
    {
        auto* session = static_cast<Session*>(self);
        int error = 0;
        // Without a daemon this fails at once; the session then stays silent.
        session->client = avahi_client_new(avahi_threaded_poll_get(session->poll), AvahiClientFlags(0),
                                           &Session::clientChanged, session, &error);
    }

    static void clientChanged(AvahiClient* c, AvahiClientState state, void* self)
    {
        auto* session = static_cast<Session*>(self);
        switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            session->publish(c);
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The host name is changing: withdraw, and publish again once running.
            if (session->group)
                avahi_entry_group_reset(session->group);
            session->report(std::nullopt);
            break;
        case AVAHI_CLIENT_FAILURE:
            session->report(std::nullopt);
            break;
        case AVAHI_CLIENT_CONNECTING:
            break;
        }
    }

    static void groupChanged(AvahiEntryGroup* g, AvahiEntryGroupState state, void* self)
    {
        auto* session = static_cast<Session*>(self);
        switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            if (const char* host = avahi_client_get_host_name_fqdn(avahi_entry_group_get_client(g)))
                session->report(std::string(host));
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            // Someone else on the network has the name: take the next one.
            session->renameService();
            avahi_entry_group_reset(g);
            session->publish(avahi_entry_group_get_client(g));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            session->report(std::nullopt);
            break;
        case AVAHI_ENTRY_GROUP_UNCOMMITED:
        case AVAHI_ENTRY_GROUP_REGISTERING:
            break;
        }
    }
};

ServiceAdvertiser::ServiceAdvertiser(Service service, Handler onChange, concurrency::Executor& callbacks)
    : m_session(std::make_unique<Session>(std::move(service), std::move(onChange), callbacks))
{
    Session& s = *m_session;
    s.poll = avahi_threaded_poll_new();
    if (!s.poll)
        return;
    // Connecting asks the daemon over D-Bus and waits for its answer: that
    // happens on the poll thread, never on the caller's.
    const AvahiPoll* api = avahi_threaded_poll_get(s.poll);
    const timeval now{};
    s.connect = api->timeout_new(api, &now, &Session::connectNow, &s);
    if (!s.connect || avahi_threaded_poll_start(s.poll) < 0) {
        if (s.connect)
            api->timeout_free(s.connect);
        avahi_threaded_poll_free(s.poll);
        s.poll = nullptr;
    }
}

ServiceAdvertiser::~ServiceAdvertiser()
{
    Session& s = *m_session;
    if (!s.poll)
        return;
    // The poll thread ends first: it is the only one to copy `handler`.
    avahi_threaded_poll_stop(s.poll);
    // Freeing the client frees its group, which withdraws the service.
    if (s.client)
        avahi_client_free(s.client);
    const AvahiPoll* api = avahi_threaded_poll_get(s.poll);
    api->timeout_free(s.connect);
    avahi_threaded_poll_free(s.poll);
}

}  // namespace quillo::net
