/*
 * Serves a small web site on the local network where a paired browser lists, downloads and uploads
 * documents and starts jobs on them. A connection goes from accept() to process(), which gathers
 * bytes until the head, and the body where the route takes one, has arrived; route() then finds
 * the row and calls its handler, and send() or sendFile() answers and frees the slot. Listener,
 * connection and timer callbacks post to the main executor, and the state is used there without
 * locks. Those posts carry a link's id and a weak m_alive, because the link or the server may be
 * gone by the time they run.
 */
#include "quillo/share/LocalShareServer.h"

#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"
#include "platform/net/LocalAddresses.h"
#include "platform/net/ServiceAdvertiser.h"
#include "platform/net/TcpListener.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/share/SharePages.h"
#include "quillo/share/ZipWriter.h"
#include "quillo/storage/DocumentStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>

namespace quillo::share {

namespace files = foundation::files;
using concurrency::MainExecutor;
using concurrency::Task;
using Json = foundation::Json;

namespace {

constexpr std::string_view kTextType = "text/plain; charset=utf-8";

http::Response notFound() { return http::text(404, "Not found"); }
http::Response unauthorized() { return http::text(401, "Unauthorized"); }
http::Response forbidden() { return http::text(403, "Forbidden"); }
// The answer for a connection that gets no slot, and for an unpaired request that came in on a
// slot kept for the paired browser. Retry-After tells the client how many seconds to wait.
http::Response busy()
{
    http::Response response = http::text(503, "Busy. Try again in a moment.");
    response.headers["Retry-After"] = std::to_string(LocalShareServer::kRetryAfter.count());
    return response;
}

// substr() clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of being read past its end.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A decimal integer with an optional sign, or nothing.
std::optional<std::int64_t> integerItem(const http::Request& request, const std::string& key)
{
    const auto it = request.query.find(key);
    if (it == request.query.end() || it->second.empty())
        return std::nullopt;
    std::string_view text = it->second;
    // from_chars() accepts a minus sign but no plus, so the plus is removed by hand. A bare "+" in
    // a query has already become a space, so one seen here was sent as "%2B".
    if (text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must take up the whole text: "12px" stops at the "p" and gives nothing, as does a
    // value that does not fit 64 bits.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || text.front() == '+')
        return std::nullopt;
    return value;
}

// sendFile() puts this name between double quotes in Content-Disposition, and a quote inside it
// would end the name early.
std::string downloadName(std::string_view name)
{
    std::string safe = safeFileName(name);
    safe.erase(std::remove(safe.begin(), safe.end(), '"'), safe.end());
    return safe;
}

}  // namespace

// One open connection: its bytes until the request is routed, then its answer.
struct LocalShareServer::Link {
    // Callbacks hold this number and look the link up in m_links again, since a pointer could
    // outlive the link.
    std::uint64_t id = 0;
    std::shared_ptr<net::TcpConnection> connection;
    std::string peer;  // the client's address
    std::string buffer;
    // Set once a head has been accepted and a body is to be read. A request routed on its head
    // alone leaves it empty, which is why code that asks whether the head is still awaited looks
    // at `routed` as well.
    std::optional<http::Head> head;
    // The bytes of `buffer` that the head takes up, including its empty line; the body starts at
    // this index.
    std::size_t headLength = 0;
    // Once true, process() ignores further bytes, so one connection gets one request routed.
    bool routed = false;
    bool kept = false;      // in a slot kept for the paired browser: only its paired requests are served
    bool headOnly = false;  // a HEAD request: the answer's head goes out without its body
    std::chrono::seconds headTimeout = kHeadTimeout;
    // Fixed when the connection is accepted. The head deadline counts from here, so sending the
    // head in small bits does not extend it.
    TimePoint opened;
    // Moved forward by received bytes and by progress in sending a file; the idle deadline counts
    // from here.
    TimePoint lastProgress;
    // The pending timer in the clock, or nothing. It has to be cancelled before the link is
    // erased.
    std::optional<std::uint64_t> timer;
};

namespace {

// A folder of the workspace for one server; when none can be made, the
// folders below it cannot be either, and the first upload or output says so.
std::filesystem::path ownFolder(const storage::FileStore& files)
{
    try {
        return files.makeWorkFolder("share");
    } catch (const std::exception&) {
        // The random part keeps this path from being shared with another server, which matters
        // because the destructor removes the whole folder.
        return files.workspaceURL() / ("share-" + foundation::Uuid::random().text());
    }
}

}  // namespace

// One row of the routing table.
struct LocalShareServer::Route {
    std::string_view method;
    // The path, or a path with one '*' that stands for any text, even none
    // ("/api/jobs/*/cancel"). The two sides of the '*' may overlap in the
    // path: "/api/jobs/cancel" fits that pattern, with nothing for the '*'.
    std::string_view pattern;
    // Whether a paired session is needed; route() enforces it, and process() uses it beforehand to
    // decide whether a body is read at all.
    Access access;
    // The most a post's body may hold; 0: the request is routed on its head
    // alone and its body is never read.
    std::int64_t bodyLimit;
    void (LocalShareServer::*handle)(const Exchange& call);
};

// Each server keeps its uploads, job outputs and archives in a folder of its
// own: a server that goes (a share screen closed earlier, released later)
// takes only its own files with it, never those of the one now serving.
LocalShareServer::LocalShareServer(Config config)
    : m_config(std::move(config)),
      m_pairing(SharePairing::fresh(m_config.clock.now())),
      m_place(ownFolder(m_config.files)),
      m_inbox(m_place / "network-share"),
      m_archives(m_place / "share-archives")
{
    // Errors are dropped here because a folder that is missing shows up later, when the first file
    // is written into it.
    std::error_code ignored;
    std::filesystem::create_directories(m_inbox, ignored);
    std::filesystem::create_directories(m_archives, ignored);
    m_jobs = std::make_unique<ShareJobQueue>(m_place / "share-jobs", m_config.engine, m_config.files,
                                             [clock = &m_config.clock] { return clock->now(); });
    // The queue calls back through a plain `this`. That holds because the server owns the queue
    // and resets it in its destructor.
    m_jobs->onChange = [this] { changed(); };
}

// The order matters: the advertiser and the listener go first so that no new events start, then
// timers and links, then the job queue, and last the folder that holds the queue's own files.
// Closures already posted find m_alive expired and do nothing.
LocalShareServer::~LocalShareServer()
{
    m_advertiser.reset();
    m_listener.reset();
    for (auto& [id, link] : m_links)
        if (link->timer)
            m_config.clock.cancel(*link->timer);
    m_links.clear();
    m_jobs.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_place, ignored);
}

void LocalShareServer::changed()
{
    if (onChange)
        onChange();
}

// Setting an equal state tells nobody, so a repeated listener event causes no extra update.
void LocalShareServer::setState(State state)
{
    if (m_state == state)
        return;
    m_state = std::move(state);
    changed();
}

// ---- lifecycle ----

void LocalShareServer::start()
{
    // A second call while starting or running changes nothing; from idle or failed it begins anew.
    if (m_state.kind == State::Kind::starting || m_state.kind == State::Kind::running)
        return;
    const auto address = m_config.address();
    if (!address) {
        setState(State::failed("This device is not on a Wi-Fi network."));
        return;
    }
    setState(State{State::Kind::starting, {}, 0, {}});
    // A new start gets a new pairing, so the code and the tokens of an earlier run are not carried
    // over.
    m_pairing = SharePairing::fresh(m_config.clock.now());
    m_isPaired = false;
    m_pairedAddress.reset();
    changed();

    // The configured port is tried first. When it cannot be bound, port 0 lets the system choose a
    // free one, and the state becomes failed only when that does not work either.
    std::unique_ptr<net::TcpListener> listener;
    try {
        listener = net::TcpListener::bind(*address, m_config.port);
    } catch (const net::NetError&) {
        try {
            listener = net::TcpListener::bind(*address, 0);
        } catch (const net::NetError& error) {
            setState(State::failed(error.what()));
            return;
        }
    }
    m_listener = std::move(listener);
    // Read back from the listener because after the fallback it differs from the configured port;
    // the advert and the addresses shown must carry the real one.
    const std::uint16_t port = m_listener->port();
    // The handlers run on another thread and may fire while the server is being torn down. They
    // carry this weak reference, and it is checked on the main executor before `this` is used.
    std::weak_ptr<bool> alive = m_alive;
    net::TcpListener::Handlers handlers;
    handlers.onState = [this, alive, address = *address, port](net::TcpListener::State state, std::string error) {
        MainExecutor::shared().post([this, alive, state, error = std::move(error), address, port] {
            if (alive.lock())
                handleListenerState(static_cast<int>(state), error, address, port);
        });
    };
    // A connection that arrives for a server already gone is cancelled, since no link will ever
    // hold it and close it.
    handlers.onConnection = [this, alive](std::shared_ptr<net::TcpConnection> connection, std::string firstBytes) {
        MainExecutor::shared().post(
            [this, alive, connection = std::move(connection), firstBytes = std::move(firstBytes)]() mutable {
                if (alive.lock())
                    accept(std::move(connection), std::move(firstBytes));
                else
                    connection->cancel();
            });
    };
    handlers.firstReadLength = kReceiveSize;
    // The listener's own thread is the serial queue its callbacks run on:
    // each only hands its values to the main executor.
    m_listener->start(std::move(handlers));
    // The host name arrives later through setAdvertisedHost(); until then requests are accepted
    // under the numeric address alone.
    m_advertiser = std::make_unique<net::ServiceAdvertiser>(
        net::ServiceAdvertiser::Service{serviceName(), "_http._tcp", port},
        [this](std::optional<std::string> host) { setAdvertisedHost(std::move(host)); }, MainExecutor::shared());
    changed();
}

// Stored in lower case because hostAllowed() compares it with a lower-cased Host header; with
// capitals in it no request by name would match.
void LocalShareServer::setAdvertisedHost(std::optional<std::string> host)
{
    if (host)
        host = lowerAscii(std::move(*host));
    if (host == m_advertisedHost)
        return;
    m_advertisedHost = std::move(host);
    changed();
}

// Runs on the main executor after the listener's event was posted, so the listener it speaks of
// may have been replaced or closed in the meantime.
void LocalShareServer::handleListenerState(int state, const std::string& error, const std::string& address,
                                           std::uint16_t port)
{
    switch (static_cast<net::TcpListener::State>(state)) {
    case net::TcpListener::State::ready:
        // A late "ready" from an earlier listener has nothing to match once that listener is gone
        // or the new one has another port, and it must not mark the server as running.
        if (m_listener && m_listener->port() == port)
            setState(State::running(address, port));
        break;
    case net::TcpListener::State::failed:
        // The failure is set before stop() is called, because stop() leaves a failed state alone;
        // the other way round the message would appear after a passing idle state.
        setState(State::failed(error));
        stop();
        break;
    case net::TcpListener::State::cancelled:
        // A cancelled listener brings the server back to idle but does not wipe the reason of a
        // failure.
        if (m_state.kind != State::Kind::failed && m_state.kind != State::Kind::idle)
            setState(State{});
        break;
    }
}

// Closes every connection and forgets the pairing, the offered files and their thumbnails. The job
// queue and the list of received files stay. It may be called in any state.
void LocalShareServer::stop()
{
    m_advertiser.reset();  // withdraws the advert
    m_advertisedHost.reset();
    m_listener.reset();  // closes the listening socket and its connections
    for (auto& [id, link] : m_links)
        if (link->timer)
            m_config.clock.cancel(*link->timer);
    m_links.clear();
    // Assigned directly instead of through setState(), so observers hear of one change at the end,
    // when everything has been reset, and not of a half-stopped server.
    if (m_state.kind != State::Kind::failed)
        m_state = State{};
    m_pairing = SharePairing::fresh(m_config.clock.now());
    m_isPaired = false;
    m_pairedAddress.reset();
    m_offered.clear();
    m_thumbnails.clear();
    changed();
}

// Ends the pairing while the server goes on listening. Open connections are not closed here, but
// route() checks each request's cookie against the rotated pairing.
void LocalShareServer::endSession()
{
    m_pairing.rotate();
    m_isPaired = false;
    m_pairedAddress.reset();
    changed();
}

// Replaces the whole list and gives each document a new random id. Links a browser still holds
// from the earlier list find nothing and get a 404. The thumbnails are keyed by those ids, so they
// go as well.
void LocalShareServer::offer(const std::vector<storage::StoredDocument>& documents)
{
    m_offered.clear();
    for (const auto& document : documents)
        m_offered.push_back({foundation::Uuid::random().text(), document});
    m_thumbnails.clear();
    changed();
}

// Failures other than the engine's own type pass through to takeInUploads(), which reports them as
// the phone's fault rather than as a bad file.
Task<bool> LocalShareServer::opensAsPDF(Path file)
{
    try {
        co_await m_config.engine.pageCount(std::move(file), std::nullopt);
        co_return true;
    } catch (const pdf::PDFEngineFailure& failure) {
        // A password-protected PDF is one all the same: it opens once unlocked.
        co_return failure.code() == pdf::PDFEngineError::documentIsLocked;
    }
}

// ---- addresses ----

std::optional<std::string> LocalShareServer::displayURL() const
{
    if (m_state.kind != State::Kind::running)
        return std::nullopt;
    return "http://" + m_state.address + ":" + std::to_string(m_state.port);
}

// The address with the current code in "c", which handleHome() reads and hands to the code page. A
// new pairing makes an earlier address out of date.
std::optional<std::string> LocalShareServer::pairingURL() const
{
    const auto url = displayURL();
    if (!url)
        return std::nullopt;
    return *url + "/?c=" + m_pairing.code;
}

std::string LocalShareServer::serviceName() const
{
    return "Quillo on " + (m_config.deviceName.empty() ? net::hostName() : m_config.deviceName);
}

// Needs both a running server and a host name from the advertiser; before the name is known there
// is nothing to show.
std::optional<std::string> LocalShareServer::localNetworkURL() const
{
    if (m_state.kind != State::Kind::running || !m_advertisedHost)
        return std::nullopt;
    return "http://" + *m_advertisedHost + ":" + std::to_string(m_state.port);
}

std::optional<std::string> LocalShareServer::wifiAddress() { return net::localNetworkAddress(); }

// ---- connections ----

void LocalShareServer::accept(std::shared_ptr<net::TcpConnection> connection, std::string firstBytes)
{
    // A slot of the shared ones, unless they are all taken or this address
    // already has its share of heads outstanding (the paired browser's own
    // address has no such share); then one of the slots kept for the paired
    // browser, when it comes from the paired browser's address. Whoever gets
    // neither is told to come back.
    const std::string peer = connection->peerAddress();
    // The exemption goes by address, not by session, because at this point no request has been
    // read. process() later checks that a kept slot really carries a paired request.
    const bool fromPairedAddress = m_pairedAddress && peer == *m_pairedAddress;
    bool kept = false;
    if (m_links.size() >= kMaxConnections || (!fromPairedAddress && headsAwaitedFrom(peer) >= kHeadsPerAddress)) {
        // Kept slots are handed out when the shared ones are all taken, so at most kMaxConnections
        // plus kPairedSlots links exist at once.
        const auto keptInUse = static_cast<std::size_t>(
            std::count_if(m_links.begin(), m_links.end(), [](const auto& entry) { return entry.second->kept; }));
        if (!fromPairedAddress || keptInUse >= kPairedSlots) {
            turnAway(std::move(connection));
            return;
        }
        kept = true;
    }
    // Counted before the new link is added. With half of the slots still waiting for a head,
    // newcomers get the shorter timeout so that silent connections free their slots sooner.
    const bool crowded = connectionsAwaitingHead() >= kMaxConnections / 2;
    const std::uint64_t id = m_nextLink++;
    auto link = std::make_unique<Link>();
    link->id = id;
    link->connection = std::move(connection);
    link->peer = peer;
    link->kept = kept;
    link->headTimeout = kept || crowded ? kBusyHeadTimeout : kHeadTimeout;
    link->opened = link->lastProgress = m_config.clock.now();
    Link& ref = *link;
    // The link must be in the map before the timer is armed or bytes are processed, because both
    // find it again by its id.
    m_links[id] = std::move(link);
    armTimer(ref);
    // The listener has already done a first read. If it brought nothing the next read is
    // requested; otherwise those bytes may hold the entire request and are processed at once.
    if (firstBytes.empty())
        receiveMore(id);
    else
        process(id, std::move(firstBytes), false, false);
}

// Counts links of one address that have neither a stored head nor a routed request. Both tests are
// needed because a request routed on its head alone stores no head.
std::size_t LocalShareServer::headsAwaitedFrom(const std::string& peer) const
{
    return static_cast<std::size_t>(std::count_if(m_links.begin(), m_links.end(), [&](const auto& entry) {
        return !entry.second->head && !entry.second->routed && entry.second->peer == peer;
    }));
}

// Answers without making a Link, so a refused client takes no slot and needs no timer.
void LocalShareServer::turnAway(std::shared_ptr<net::TcpConnection> connection)
{
    const http::Response answer = busy();
    connection->send(http::responseHead(answer.status, answer.headers, static_cast<std::int64_t>(answer.body.size())) +
                     answer.body);
    connection->cancel();  // after the answer is written
}

std::size_t LocalShareServer::connectionsAwaitingHead() const
{
    return static_cast<std::size_t>(std::count_if(m_links.begin(), m_links.end(), [](const auto& entry) {
        return !entry.second->head && !entry.second->routed;
    }));
}

// Sets the timer to the nearer deadline: the idle one, counted from the last progress, and while
// no head is stored also the head one, counted from the opening. A client that trickles its head
// in moves the first but not the second.
void LocalShareServer::armTimer(Link& link)
{
    const std::uint64_t linkId = link.id;
    // A link has one timer at most, so an earlier one is cancelled before its id is overwritten.
    if (link.timer)
        m_config.clock.cancel(*link.timer);
    TimePoint deadline = link.lastProgress + kIdleTimeout;
    if (!link.head)
        deadline = std::min(deadline, link.opened + link.headTimeout);
    const auto delay = deadline - m_config.clock.now();
    std::weak_ptr<bool> alive = m_alive;
    link.timer = m_config.clock.after(std::chrono::duration_cast<concurrency::Clock::Duration>(delay),
                                      [this, alive, linkId] {
                                          MainExecutor::shared().post([this, alive, linkId] {
                                              if (alive.lock())
                                                  checkTimer(linkId);
                                          });
                                      });
}

// Arriving bytes do not re-arm the timer; they just move lastProgress. When the timer fires, the
// deadlines are worked out again, and the link is either closed or given a timer for the time that
// remains.
void LocalShareServer::checkTimer(std::uint64_t id)
{
    const auto it = m_links.find(id);
    if (it == m_links.end())
        return;
    Link& link = *it->second;
    // This timer has fired, so its id is dropped first; otherwise armTimer() or close() would
    // cancel a timer that no longer exists.
    link.timer.reset();
    const TimePoint now = m_config.clock.now();
    if ((!link.head && now >= link.opened + link.headTimeout) || now >= link.lastProgress + kIdleTimeout) {
        close(id);
        return;
    }
    armTimer(link);
}

// Does nothing for an unknown id, so several paths may end the same link. The Link is destroyed
// here: a caller must not touch a reference to it afterwards.
void LocalShareServer::close(std::uint64_t id)
{
    const auto it = m_links.find(id);
    if (it == m_links.end())
        return;
    if (it->second->timer)
        m_config.clock.cancel(*it->second->timer);
    it->second->connection->cancel();
    m_links.erase(it);
}

// Asks for one more read. Its result comes back through process(), which calls here again if the
// request is still incomplete, so one read at a time is under way for a link.
void LocalShareServer::receiveMore(std::uint64_t id)
{
    const auto it = m_links.find(id);
    if (it == m_links.end())
        return;
    std::weak_ptr<bool> alive = m_alive;
    it->second->connection->receive(kReceiveSize, [this, alive, id](std::string bytes, bool complete,
                                                                    std::optional<std::string> error) {
        MainExecutor::shared().post([this, alive, id, bytes = std::move(bytes), complete, failed = error.has_value()]() mutable {
            if (alive.lock())
                process(id, std::move(bytes), complete, failed);
        });
    });
}

// The Host header must be our address or advertised name with the port; a bare name without the
// port does not match. A page whose own host name merely resolves to this device sends that name
// instead and is refused.
bool LocalShareServer::hostAllowed(const http::Request& request) const
{
    if (m_state.kind != State::Kind::running)
        return false;
    const std::string port = ":" + std::to_string(m_state.port);
    std::vector<std::string> hosts{m_state.address + port};
    if (m_advertisedHost)
        hosts.push_back(*m_advertisedHost + port);
    const auto host = request.header("host");
    if (!host || std::find(hosts.begin(), hosts.end(), lowerAscii(*host)) == hosts.end())
        return false;
    // Other methods are done after the Host check; the tests below concern requests that change
    // something.
    if (request.method != "POST")
        return true;
    // A POST that the browser says comes from another site's page is refused:
    // by its fetch metadata (which no page can forge, though browsers send it
    // to plain-http LAN addresses not at all) or by an Origin other than ours
    // ("null" names no origin and proves nothing either way). What lets a
    // post in is the token only our own pages carry: the code page's form
    // token for /auth, the dashboard's request token for the rest.
    const auto site = request.header("sec-fetch-site");
    if (site && *site != "same-origin" && *site != "none")
        return false;
    const auto origin = request.header("origin");
    if (!origin)
        return true;
    const std::string from = lowerAscii(*origin);
    if (from == "null")
        return true;
    return std::any_of(hosts.begin(), hosts.end(), [&](const std::string& h) { return from == "http://" + h; });
}

// The token is the one handed to dashboardPage(), so a request that carries it came from a
// dashboard of the present session. A missing header counts as a wrong token.
bool LocalShareServer::carriesRequestToken(const http::Request& request) const
{
    const auto token = request.header(std::string(SharePairing::kRequestTokenHeader));
    return token && constantTimeEqual(*token, m_pairing.requestToken);
}

// Takes in the bytes of one read and moves the link on: it waits for the head, checks it, then
// either routes at once or waits for the body. Every path ends in a further read, an answer or a
// close, since a link left without any of them would sit idle until its timer fires.
void LocalShareServer::process(std::uint64_t id, std::string bytes, bool isComplete, bool failed)
{
    const auto it = m_links.find(id);
    if (it == m_links.end() || it->second->routed)
        return;
    Link& link = *it->second;
    if (failed) {
        close(id);
        return;
    }
    // An empty read is no progress and does not put off the idle deadline.
    if (!bytes.empty())
        link.lastProgress = m_config.clock.now();
    // The search restarts three bytes before the new ones, as the four-byte terminator may be
    // split. If 100 bytes ended in CR LF CR, the next LF completes a match at index 97 and the
    // head ends at 101; earlier bytes need no second look.
    const std::size_t searchFrom = link.buffer.size() >= 3 ? link.buffer.size() - 3 : 0;
    link.buffer.append(bytes);

    if (!link.head) {
        const auto end = http::headEnd(link.buffer, searchFrom);
        if (!end) {
            // More is read while the client is still sending and the buffer is within kHeadLimit;
            // a head that goes on beyond that, or stops unfinished, gets a 400.
            if (!isComplete && link.buffer.size() <= kHeadLimit) {
                receiveMore(id);
                return;
            }
            send(id, http::text(400, "Bad request"));
            return;
        }
        // The limit is tested again because one read can bring an oversized head together with its
        // end. The 4 takes off the terminator, which parseHead() does not expect.
        auto head = *end - 4 <= kHeadLimit ? http::parseHead(std::string_view(link.buffer).substr(0, *end - 4))
                                           : std::nullopt;
        if (!head) {
            send(id, http::text(400, "Bad request"));
            return;
        }
        if (head->request.method == "HEAD") {
            // Answered as the GET it mirrors, without the body.
            link.headOnly = true;
            head->request.method = "GET";
        }
        // Comes before the cookie and the route are looked at, so a request under a foreign host
        // name learns nothing but the refusal.
        if (!hostAllowed(head->request)) {
            send(id, forbidden());
            return;
        }
        const bool paired = isPairedRequest(head->request, m_config.clock.now());
        // The slot was given on the strength of the address alone. Another program at the same
        // address gets "busy" here, so these slots stay free for the paired session.
        if (link.kept && !paired) {
            send(id, busy());
            return;
        }
        link.headLength = *end;
        // A path without a row gets limit 0 and is therefore routed on its head, where route()
        // answers 404 without any body having been read.
        const Route* row = routeFor(head->request.method, head->request.path);
        const std::int64_t limit = row ? row->bodyLimit : 0;
        // True for unknown paths as well, since servesUnpaired() looks for a row open to anyone.
        const bool pairedRow = !servesUnpaired(head->request.path);
        if (pairedRow && paired && head->request.method == "POST" && !carriesRequestToken(head->request)) {
            send(id, forbidden());  // before any of the body is read
            return;
        }
        if (limit == 0 || (pairedRow && !paired)) {
            // No body to read: routed on its head alone (an unpaired upload gets its 401 unread).
            link.routed = true;
            http::Request request = std::move(head->request);
            route(id, std::move(request));
            return;
        }
        // Refused on the declared length, before the body is read and before memory is set aside
        // for it.
        if (head->declaredLength > limit) {
            send(id, http::text(413, "Payload Too Large"));
            return;
        }
        // From here on the head is stored, so the head deadline no longer applies and armTimer()
        // below leaves just the idle one.
        link.head = std::move(head);
        // The length was checked against the route's limit above, so this reservation is bounded.
        // It spares the buffer repeated copying as a large upload grows.
        link.buffer.reserve(link.headLength + static_cast<std::size_t>(link.head->declaredLength));
        armTimer(link);
    }

    const auto have = static_cast<std::int64_t>(link.buffer.size() - link.headLength);
    // The body is done when the declared bytes are there or the client has finished sending.
    if (have >= link.head->declaredLength || isComplete) {
        link.routed = true;
        http::Request request = std::move(link.head->request);
        // Bytes beyond the declared length are dropped: with 10 declared and 12 received the body
        // keeps 10. A connection carries one request, so nothing after it is of use.
        const auto length = static_cast<std::size_t>(std::min(have, link.head->declaredLength));
        // The head is cut from the front and the same buffer moved into the body, so a large
        // upload is not held in memory twice.
        link.buffer.erase(0, link.headLength);
        link.buffer.resize(length);
        request.body = std::move(link.buffer);
        route(id, std::move(request));
        return;
    }
    receiveMore(id);
}

// Answers and closes in one step, so a handler calls it once and does not use the link afterwards.
// If the link is already gone the answer is dropped, which lets tasks that finish late call it
// without checking.
void LocalShareServer::send(std::uint64_t id, const http::Response& response, std::string_view cacheControl)
{
    const auto it = m_links.find(id);
    if (it == m_links.end())
        return;
    Link& link = *it->second;
    link.routed = true;
    // The length is that of the full body even for a HEAD request, whose answer must describe what
    // a GET would have brought.
    std::string message = http::responseHead(response.status, response.headers,
                                             static_cast<std::int64_t>(response.body.size()), cacheControl);
    if (!link.headOnly)
        message += response.body;
    // The connection writes the answer before it closes (within its own
    // bound): the slot is free at once, with no trip back here for it.
    link.connection->send(std::move(message));
    close(id);
}

// Unlike send(), this keeps the link, and with it the slot, until the connection reports the end
// of the transfer. `name` must already have passed through downloadName().
void LocalShareServer::sendFile(std::uint64_t id, const Path& file, const std::string& contentType,
                                const std::string& name)
{
    const auto it = m_links.find(id);
    if (it == m_links.end())
        return;
    // The file is opened first and measured through its descriptor, so size and content belong to
    // the same file even if the path is replaced meanwhile. Anything but a regular file, such as a
    // folder, is answered like a missing one.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        send(id, notFound());
        return;
    }
    // The length promised is the size of the file opened, and exactly that
    // many bytes follow; a file that shrinks meanwhile ends the connection early.
    Link& link = *it->second;
    link.routed = true;
    http::Headers headers{{"Content-Type", contentType},
                          {"Content-Disposition", "attachment; filename=\"" + name + "\""}};
    std::weak_ptr<bool> alive = m_alive;
    if (link.headOnly) {
        ::close(fd);
        link.connection->send(http::responseHead(200, headers, info.st_size));
        close(id);
        return;
    }
    link.connection->send(http::responseHead(200, headers, info.st_size));
    link.connection->sendFile(
        fd, static_cast<std::uint64_t>(info.st_size),
        [this, alive, id] {
            // Progress renews the idle deadline, so a long download is not taken for a stalled
            // connection.
            MainExecutor::shared().post([this, alive, id] {
                if (!alive.lock())
                    return;
                if (const auto found = m_links.find(id); found != m_links.end())
                    found->second->lastProgress = m_config.clock.now();
            });
        },
        [this, alive, id](std::optional<std::string>) {
            // Finished or failed, the transfer ends the link in the same way; the status line is
            // already out, so an error can no longer be reported to the browser.
            MainExecutor::shared().post([this, alive, id] {
                if (alive.lock())
                    close(id);
            });
        });
}

// ---- routes ----

bool LocalShareServer::isPairedRequest(const http::Request& request, TimePoint now) const
{
    const auto cookies = request.cookies();
    const auto it = cookies.find(std::string(SharePairing::kCookieName));
    return m_pairing.admits(it == cookies.end() ? nullptr : &it->second, now);
}

// A path that cannot be resolved becomes nothing rather than an exception, and the callers turn
// that into a 404.
std::optional<LocalShareServer::Path> LocalShareServer::documentFile(const storage::StoredDocument& document) const
{
    try {
        return m_config.files.resolve(document.relativePath);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The pointer leads into m_offered and goes stale as soon as that list changes. Callers use it at
// once and do not keep it across a suspension.
const LocalShareServer::Offered* LocalShareServer::findOffered(const std::string& offerId) const
{
    const auto it = std::find_if(m_offered.begin(), m_offered.end(), [&](const Offered& o) { return o.id == offerId; });
    return it == m_offered.end() ? nullptr : &*it;
}

Json LocalShareServer::filesJSON() const
{
    Json list = Json::array();
    for (const Offered& offered : m_offered)
        list.push_back({{"id", offered.id},
                        {"name", offered.document.name},
                        {"size", offered.document.byteCount},
                        {"pages", offered.document.pageCount}});
    return list;
}

// ---- the routing table ----

namespace {

// Whether `path` fits `pattern`, and what its '*' stood for.
bool fits(std::string_view pattern, std::string_view path, std::string_view* wildcard)
{
    // Just the first '*' is a wildcard. Without one the whole path has to be equal.
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos)
        return path == pattern;
    const std::string_view prefix = pattern.substr(0, star);
    const std::string_view suffix = pattern.substr(star + 1);
    if (!startsWith(path, prefix) || !endsWith(path, suffix))
        return false;
    if (wildcard)
        *wildcard = path.size() >= prefix.size() + suffix.size()
            ? path.substr(prefix.size(), path.size() - prefix.size() - suffix.size())
            : std::string_view();
    return true;
}

}  // namespace

// The first row that fits a request serves it.
const LocalShareServer::Route LocalShareServer::kRoutes[] = {
    {"GET", "/", Access::anyone, 0, &LocalShareServer::handleHome},
    {"POST", "/auth", Access::anyone, kAuthBodyLimit, &LocalShareServer::handleAuth},
    {"GET", "/api/files", Access::paired, 0, &LocalShareServer::handleFiles},
    {"GET", "/api/state", Access::paired, 0, &LocalShareServer::handleState},
    {"GET", "/api/jobs", Access::paired, 0, &LocalShareServer::handleJobs},
    {"POST", "/api/jobs", Access::paired, kJobBodyLimit, &LocalShareServer::handleNewJob},
    {"POST", "/api/jobs/*/cancel", Access::paired, 0, &LocalShareServer::handleCancelJob},
    {"GET", "/api/jobs/*", Access::paired, 0, &LocalShareServer::handleJob},
    {"GET", "/api/out/*", Access::paired, 0, &LocalShareServer::handleOutput},
    {"GET", "/api/zip/*", Access::paired, 0, &LocalShareServer::handleArchive},
    {"GET", "/api/thumb/*", Access::paired, 0, &LocalShareServer::handleThumbnail},
    {"POST", "/api/session/end", Access::paired, 0, &LocalShareServer::handleEndSession},
    {"GET", "/file/*", Access::paired, 0, &LocalShareServer::handleFile},
    {"POST", "/upload", Access::paired, http::kBodyLimit, &LocalShareServer::handleUpload},
};

// Method and path must both fit, so a known path with another method finds no row and ends as a
// 404. The wildcard is a view into `path` and lives no longer than that text.
const LocalShareServer::Route* LocalShareServer::routeFor(std::string_view method, std::string_view path,
                                                          std::string_view* wildcard)
{
    for (const Route& row : kRoutes)
        if (row.method == method && fits(row.pattern, path, wildcard))
            return &row;
    return nullptr;
}

// Looks at the path alone, whatever the method, because process() asks it whether a paired session
// and a request token are needed.
bool LocalShareServer::servesUnpaired(std::string_view path)
{
    return std::any_of(std::begin(kRoutes), std::end(kRoutes), [&](const Route& row) {
        return row.access == Access::anyone && fits(row.pattern, path, nullptr);
    });
}

void LocalShareServer::route(std::uint64_t id, http::Request request)
{
    const TimePoint now = m_config.clock.now();
    // Observers are told when the time of the last request has moved, not for several requests at
    // the same instant.
    if (m_lastActivity != now) {
        m_lastActivity = now;
        changed();
    }
    // Becomes a view into request.path, so it is valid while the handler runs; a handler that
    // starts a task must copy what it needs.
    std::string_view wildcard;
    const Route* row = routeFor(request.method, request.path, &wildcard);
    if (!row) {
        send(id, notFound());
        return;
    }
    // Checked again although process() has done so: the session may have ended or expired while
    // the body was arriving.
    const bool paired = isPairedRequest(request, now);
    if (row->access == Access::paired && !paired) {
        send(id, unauthorized());
        return;
    }
    (this->*row->handle)(Exchange{id, request, wildcard, now, paired});
}

// ---- the routes' handlers ----

void LocalShareServer::handleHome(const Exchange& call)
{
    // The order decides which page is shown: a paired browser gets the dashboard even after the
    // code has expired or too many attempts were made; the others hear first of the expiry, then
    // of the attempts.
    if (call.paired)
        send(call.link, http::html(200, dashboardPage(m_pairing.requestToken)));
    else if (call.now >= m_pairing.expiry)
        send(call.link, http::html(200, sessionClosedPage("This sharing session has expired.")));
    else if (m_pairing.failedAttempts < SharePairing::kAttemptLimit) {
        const auto c = call.request.query.find("c");
        send(call.link, http::html(200, codePage(c == call.request.query.end() ? std::nullopt : std::optional(c->second),
                                              std::nullopt, m_pairing.formToken)));
    } else
        send(call.link, http::html(200, sessionClosedPage("Too many incorrect codes.")));
}

void LocalShareServer::handleAuth(const Exchange& call)
{
    // Only our code page knows the form token. Without one the post came
    // from elsewhere; with an old one, from a page of an earlier session.
    const auto form = http::formValue(SharePairing::kFormField, call.request.body);
    // A post without the token gets a plain refusal. A wrong token gets the code page with the
    // present one, so that the next try can succeed. A browser already paired gets the dashboard
    // and its cookie again, without its code being checked.
    if (!form)
        send(call.link, forbidden());
    else if (!constantTimeEqual(*form, m_pairing.formToken))
        send(call.link, http::html(403, codePage(std::nullopt, "This page has expired. Type the code shown on the phone.",
                                              m_pairing.formToken)));
    else if (call.paired)
        send(call.link, http::html(200, dashboardPage(m_pairing.requestToken), m_pairing.sessionCookie()));
    else {
        // The peer address is needed for the slots kept for the paired browser, and it has to be
        // fetched before send(), which destroys the link.
        const auto link = m_links.find(call.link);
        send(call.link, verifyCode(call.request, call.now, link == m_links.end() ? std::string() : link->second->peer));
    }
}

void LocalShareServer::handleFiles(const Exchange& call) { send(call.link, http::json({{"files", filesJSON()}})); }

void LocalShareServer::handleState(const Exchange& call)
{
    Json jobs = Json::array();
    for (const auto& job : m_jobs->jobs())
        jobs.push_back(job.jsonObject());
    Json received = Json::array();
    for (const auto& file : m_received)
        received.push_back({{"name", file.name}, {"size", file.byteCount}});
    send(call.link, http::json({{"files", filesJSON()}, {"jobs", jobs}, {"received", received}, {"paired", m_isPaired}}));
}

void LocalShareServer::handleJobs(const Exchange& call)
{
    Json jobs = Json::array();
    for (const auto& job : m_jobs->jobs())
        jobs.push_back(job.jsonObject());
    send(call.link, http::json({{"jobs", jobs}}));
}

void LocalShareServer::handleNewJob(const Exchange& call) { send(call.link, newJob(call.request)); }

// The result of the cancelling is not looked at, so the answer is the same for a job that is
// unknown or already finished.
void LocalShareServer::handleCancelJob(const Exchange& call)
{
    m_jobs->cancel(std::string(call.wildcard));
    send(call.link, http::json({{"ok", true}}));
}

void LocalShareServer::handleJob(const Exchange& call)
{
    const auto job = m_jobs->job(std::string(call.wildcard));
    send(call.link, job ? http::json(job->jsonObject()) : notFound());
}

void LocalShareServer::handleOutput(const Exchange& call)
{
    const auto output = m_jobs->output(std::string(call.wildcard));
    if (!output) {
        send(call.link, notFound());
        return;
    }
    const std::string name = downloadName(output->name);
    // Outputs are told apart by their extension, in any case: ".PNG" is sent as a picture and
    // everything else as a PDF.
    const bool png = lowerAscii(output->url.extension().string()) == ".png";
    sendFile(call.link, output->url, png ? "image/png" : "application/pdf", name);
}

void LocalShareServer::handleEndSession(const Exchange& call)
{
    // The pairing is rotated before the answer goes out. The answer still arrives, because a link
    // is tied to its connection and not to the session.
    endSession();
    send(call.link, http::json({{"ok", true}}));
}

void LocalShareServer::handleFile(const Exchange& call)
{
    const Offered* offered = findOffered(std::string(call.wildcard));
    const auto file = offered ? documentFile(offered->document) : std::nullopt;
    if (!file) {
        send(call.link, notFound());
        return;
    }
    sendFile(call.link, *file, "application/pdf", downloadName(safeFileName(offered->document.name) + ".pdf"));
}

// Lets the pairing judge the typed code and turns the outcome into a page: the dashboard with its
// cookie, or a 409, 401 or 429 that says why not. A missing code is judged as an empty one.
http::Response LocalShareServer::verifyCode(const http::Request& request, TimePoint now, const std::string& peer)
{
    const std::string typed = http::formValue("code", request.body).value_or("");
    const bool accepted = m_pairing.verify(typed, now);
    // Told on a wrong code too, since the attempt may have altered the pairing that observers
    // show.
    changed();
    if (accepted) {
        m_isPaired = true;
        // From now on accept() exempts this address from the limit on outstanding heads and lets
        // it use the kept slots.
        m_pairedAddress = peer;
        changed();
        return http::html(200, dashboardPage(m_pairing.requestToken), m_pairing.sessionCookie());
    }
    // One browser at a time: while one is paired no code is taken, and a
    // second browser hears why rather than that its code is wrong.
    if (m_isPaired)
        return http::html(409, codePage(std::nullopt,
                                        "Another device is connected to this phone. Disconnect it on the phone, "
                                        "then enter the new code it shows.",
                                        m_pairing.formToken));
    // Reached when no browser is paired. With one attempt remaining the text reads "1 attempt
    // left."; once none remain, the closed page below takes its place.
    if (m_pairing.failedAttempts < SharePairing::kAttemptLimit) {
        const int left = std::max(0, SharePairing::kAttemptLimit - m_pairing.failedAttempts);
        const std::string message = "That code is not right. " + std::to_string(left) + " attempt" +
                                    (left == 1 ? "" : "s") + " left.";
        return http::html(401, codePage(std::nullopt, message, m_pairing.formToken));
    }
    return http::html(429, sessionClosedPage("Too many incorrect codes."));
}

// Checks the request step by step and queues the job at the very end, so a refused request leaves
// nothing behind in the queue.
http::Response LocalShareServer::newJob(const http::Request& request)
{
    auto failure = [](int status, const char* message) {
        return http::json({{"ok", false}, {"error", message}}, status);
    };
    // Parsing without exceptions gives a discarded value for bad JSON. That is no object, so it
    // fails the next test like any other wrong body.
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("op") || !body["op"].is_string())
        return failure(400, "Unknown operation.");
    const auto operation = operationFromRawValue(body["op"].get<std::string>());
    if (!operation)
        return failure(400, "Unknown operation.");
    // "fileIds" counts if it is an array of strings, even an empty one; otherwise a single
    // "fileId" is used.
    std::vector<std::string> asked;
    if (const auto ids = body.find("fileIds");
        ids != body.end() && ids->is_array() &&
        std::all_of(ids->begin(), ids->end(), [](const Json& v) { return v.is_string(); })) {
        for (const Json& value : *ids)
            asked.push_back(value.get<std::string>());
    } else if (const auto single = body.find("fileId"); single != body.end() && single->is_string()) {
        asked.push_back(single->get<std::string>());
    }
    // Ids that are no longer offered are skipped, and the request fails when none are left. The
    // asked order is kept, and so are repeats: the same id twice counts as two files, which is
    // enough for a merge.
    std::vector<storage::StoredDocument> selected;
    for (const std::string& offerId : asked)
        if (const Offered* found = findOffered(offerId))
            selected.push_back(found->document);
    if (selected.empty())
        return failure(404, "That file is no longer on the phone.");
    if (*operation == ShareJobQueue::Operation::merge && selected.size() == 1)
        return failure(400, "Merging needs at least two files.");
    // These operations are finished by someone on the phone, so they take one file; the job is
    // given its document, and "waiting" tells the browser about it.
    const bool hands = needsHands(*operation);
    if (hands && selected.size() >= 2)
        return failure(400, "Ask for one file at a time on the phone.");
    const std::string sourceName = *operation == ShareJobQueue::Operation::merge
                                       ? std::to_string(selected.size()) + " files"
                                       : selected.front().name;
    std::vector<Path> inputs;
    std::int64_t sourceBytes = 0;
    for (const auto& document : selected) {
        // Here a missing file fails the whole request, unlike an unknown id above: a job without
        // one of its chosen files would give a result nobody asked for.
        const auto file = documentFile(document);
        if (!file)
            return failure(404, "That file is no longer on the phone.");
        inputs.push_back(*file);
        sourceBytes += document.byteCount;
    }
    // Options that are absent or no object become an empty object, so the queue always receives an
    // object.
    Json options = body.contains("options") && body["options"].is_object() ? body["options"] : Json::object();
    const std::string jobId = m_jobs->add(*operation, std::move(inputs), sourceName, sourceBytes, std::move(options),
                                          hands ? std::optional(selected.front()) : std::nullopt);
    return http::json({{"ok", true}, {"id", jobId}, {"waiting", hands}});
}

void LocalShareServer::handleArchive(const Exchange& call)
{
    const std::uint64_t id = call.link;
    const std::string jobId(call.wildcard);
    const auto job = m_jobs->job(jobId);
    if (!job || job->outputs.empty()) {
        send(id, notFound());
        return;
    }
    const std::string name =
        downloadName(safeFileName(safeFileName(job->sourceName) + " " + std::string(rawValue(job->operation)) + ".zip"));
    // The job id is a UUID of our own, but a path from outside never names a file unchecked.
    const Path archive = m_archives / ("zip-" + safeFileName(jobId) + ".zip");
    std::vector<ZipWriter::Entry> entries;
    for (const auto& output : job->outputs)
        entries.push_back({output.name, output.url});
    // The archive is written completely before any of the answer is sent, so a failure can still
    // be reported as a 500.
    try {
        ZipWriter::archive(entries, archive);
    } catch (const std::exception&) {
        send(id, http::text(500, "Could not build the archive"));
        return;
    }
    sendFile(id, archive, "application/zip", name);
}

void LocalShareServer::handleThumbnail(const Exchange& call)
{
    const std::uint64_t id = call.link;
    const std::string offerId(call.wildcard);
    const http::Request& request = call.request;
    const std::int64_t width = integerItem(request, "w").value_or(160);
    const std::int64_t page = integerItem(request, "page").value_or(1);
    // The query counts pages from 1 and the engine's index from 0: page 3 becomes 2, while 0 and
    // negative numbers become 0. The upper bound keeps the value within an int.
    const int pageIndex = page <= 1 ? 0 : static_cast<int>(std::min<std::int64_t>(page - 1, INT32_MAX));
    const Offered* offered = findOffered(offerId);
    const auto file = offered ? documentFile(offered->document) : std::nullopt;
    if (!file) {
        send(id, notFound());
        return;
    }
    // The width is limited before it becomes part of the cache key, so w=5000 and w=600 share one
    // entry and a client cannot ask for huge renderings.
    const int clampedWidth = static_cast<int>(std::clamp<std::int64_t>(width, 40, 600));
    const auto key = std::make_tuple(offerId, pageIndex, clampedWidth);
    if (const auto cached = m_thumbnails.find(key); cached != m_thumbnails.end()) {
        http::Response response{200, {{"Content-Type", "image/png"}}, cached->second};
        send(id, response, "private, max-age=60");
        return;
    }
    if (const auto it = m_links.find(id); it != m_links.end())
        it->second->routed = true;
    // The task outlives this call and the request, so it is given copies of the path and the key.
    // It resumes on the main executor, where m_links and m_thumbnails may be used.
    m_tasks.spawn(sendThumbnail(id, *file, pageIndex, clampedWidth, key), &MainExecutor::shared());
}

// Renders one page and remembers it. The browser may have gone while the engine worked; the
// picture is cached even so, and send() ignores the missing link.
Task<void> LocalShareServer::sendThumbnail(std::uint64_t id, Path file, int pageIndex, int width,
                                           std::tuple<std::string, int, int> key)
{
    std::optional<std::string> png;
    try {
        const auto data = co_await m_config.engine.thumbnail(file, pageIndex, std::nullopt, width);
        png = std::string(data.begin(), data.end());
    } catch (const std::exception&) {
    }
    // Every failure ends as a 404, be it a damaged file or a page beyond the last one that the
    // engine rejects. Nothing is cached then, so a later request tries again.
    if (!png) {
        send(id, notFound());
        co_return;
    }
    m_thumbnails[key] = *png;
    send(id, http::Response{200, {{"Content-Type", "image/png"}}, std::move(*png)}, "private, max-age=60");
}

// An upload is answered only once the library holds it: a PDF as it came, a
// picture as a page of its own (a JPEG embedded as it is). Its inbox copy
// goes either way, so nothing the browser was told is saved lives only in the
// workspace, which the next start clears.
void LocalShareServer::handleUpload(const Exchange& call)
{
    const std::uint64_t id = call.link;
    const http::Request& request = call.request;
    const auto parts = http::fileParts(request.body, request.header("content-type").value_or(""));
    if (parts.empty()) {
        send(id, http::json({{"ok", false}, {"error", "No file received."}}, 400));
        return;
    }
    UploadAnswer answer;
    std::vector<Upload> written;
    for (const auto& part : parts) {
        const std::string safe = safeFileName(part.filename);
        // A name already in the inbox gets " 2", " 3", ...: an earlier upload is never overwritten.
        const std::size_t dot = safe.rfind('.');
        // A dot at the very start does not begin an extension. "scan.pdf" splits into "scan" and
        // ".pdf", so a second one becomes "scan 2.pdf" and a third "scan 3.pdf".
        const bool hasExtension = dot != std::string::npos && dot > 0;
        const std::string base = hasExtension ? safe.substr(0, dot) : safe;
        const std::string extension = hasExtension ? safe.substr(dot) : "";
        std::string name = safe;
        for (int n = 2; files::exists(m_inbox / name) || m_importing.contains(m_inbox / name); ++n)
            name = base + " " + std::to_string(n) + extension;
        const Path location = m_inbox / name;
        // A PDF is recognised by its name here and opened for real in takeInUploads(); a picture
        // is recognised by its bytes, whatever it is called.
        const bool pdf = lowerAscii(location.extension().string()) == ".pdf";
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(part.data.data()), part.data.size());
        const bool picture = !pdf && imaging::probe(bytes).has_value();
        if (!pdf && !picture) {
            answer.refuse(name, "Only PDFs and pictures can be saved on the phone.", false);
            continue;
        }
        try {
            files::writeFileAtomically(location, part.data);
        } catch (const std::exception&) {
            answer.refuse(name, "The phone could not save that.", true);
            continue;
        }
        // Marked before the import's task runs, so that nothing else takes them in meanwhile.
        m_importing.insert(location);
        written.push_back({name, location, picture});
    }
    // Every part was refused, so there is nothing to import and the browser is answered right
    // away.
    if (written.empty()) {
        send(id, answer.json());
        return;
    }
    if (const auto it = m_links.find(id); it != m_links.end())
        it->second->routed = true;
    // The refusals collected so far travel with the task, so the one answer at its end covers all
    // parts of the upload.
    m_tasks.spawn(takeInUploads(id, std::move(written), std::move(answer)), &MainExecutor::shared());
}

// Keeps the first reason as the message, while `failed` lists every name. Once one failure was the
// phone's own, phoneFault stays true.
void LocalShareServer::UploadAnswer::refuse(const std::string& name, const std::string& reason, bool phoneFailed)
{
    failed.push_back(name);
    if (error.empty())
        error = reason;
    phoneFault = phoneFault || phoneFailed;
}

http::Response LocalShareServer::UploadAnswer::json() const
{
    // "ok" means that at least one file was saved: with one of two taken the status is 200 and the
    // other is named in "failed". Clients have to look at both lists.
    Json body{{"ok", !saved.empty()}, {"saved", saved}, {"failed", failed}};
    if (!error.empty())
        body["error"] = error;
    // Nothing taken: the phone's own failure, or a file it does not keep.
    const int status = !saved.empty() ? 200 : phoneFault ? 500 : 415;
    return http::json(body, status);
}

// Imports the files one after another, answers the browser once and then offers the new documents.
// A failure concerns its own file alone, because the try block lies inside the loop.
Task<void> LocalShareServer::takeInUploads(std::uint64_t link, std::vector<Upload> uploads, UploadAnswer answer)
{
    std::vector<storage::StoredDocument> imported;
    for (const Upload& upload : uploads) {
        try {
            std::optional<storage::StoredDocument> document;
            if (upload.picture) {
                // Full quality: the page keeps the picture's own bytes, never a re-encoding.
                pdf::ImageToPDFConfig config{pdf::PDFPageSizing::fitImage(), 0, 1.0};
                const std::string stem = Path(upload.name).stem().string();
                std::vector<Path> pictures{upload.location};
                // The picture is first made into a one-picture PDF named after the file without
                // its extension, and that PDF is what the library takes in.
                const Path made = co_await m_config.engine.makePDF(std::move(pictures), config, stem);
                document = co_await m_config.library.importFile(made, stem, false);
            } else if (co_await opensAsPDF(upload.location)) {
                document = co_await m_config.library.importExternalFile(upload.location);
            }
            // Still empty only for a file named as a PDF that the engine could not open; failures
            // of the library arrive as exceptions below.
            if (document) {
                // The size is read from the inbox copy, so this has to come before that copy is
                // removed; the path uses the document before it is moved into `imported`.
                m_received.push_back({foundation::Uuid::random(), upload.name,
                                      m_config.files.documentsURL() / document->relativePath,
                                      static_cast<std::int64_t>(files::fileSize(upload.location).value_or(0)),
                                      m_config.clock.now()});
                imported.push_back(std::move(*document));
                answer.saved.push_back(upload.name);
            } else {
                answer.refuse(upload.name, "“" + upload.name + "” is not a PDF the phone can open.", false);
            }
        } catch (const std::exception& error) {
            // The library could not take it (a full disk, say): the browser hears why.
            answer.refuse(upload.name, error.what(), true);
        }
        // Reached after success and failure alike. The name is released in m_importing once the
        // file is gone, and a later upload may then use it again.
        std::error_code ignored;
        std::filesystem::remove(upload.location, ignored);
        m_importing.erase(upload.location);
    }
    // Sent after the last import, so the names listed as saved are in the library. If the browser
    // has left, the imports stand and just the answer is dropped.
    send(link, answer.json());
    if (imported.empty())
        co_return;
    // New documents join the offered list with ids of their own, so the browser finds its uploads
    // among the files it can download or use in a job.
    for (auto& document : imported)
        m_offered.push_back({foundation::Uuid::random().text(), std::move(document)});
    changed();
    if (onDocumentsImported)
        onDocumentsImported();
}

}  // namespace quillo::share
