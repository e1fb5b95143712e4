#pragma once

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Uuid.h"
#include "quillo/share/HTTP.h"
#include "quillo/share/ShareJobQueue.h"
#include "quillo/share/SharePairing.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/StoredDocument.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quillo::net {
class ServiceAdvertiser;
class TcpConnection;
class TcpListener;
}
namespace quillo::pdf {
class PDFEngine;
}
namespace quillo::storage {
class DocumentStore;
}

namespace quillo::share {

// The phone's side of sharing over Wi-Fi: an HTTP/1.1 server on the local
// network that pairs one browser with a six-digit code, offers it documents,
// takes its uploads and runs its jobs. Every field and operation lives on the
// main executor; the listener's callbacks run one at a time on its own I/O
// thread (the share's serial queue) and are carried over as plain values.
class LocalShareServer {
public:
    using Path = std::filesystem::path;
    using TimePoint = std::chrono::system_clock::time_point;

    struct State {
        enum class Kind { running, failed, idle, starting };
        Kind kind = Kind::idle;
        std::string address;    // running
        std::uint16_t port = 0;  // running
        std::string message;    // failed
        static State running(std::string address, std::uint16_t port) { return {Kind::running, std::move(address), port, {}}; }
        static State failed(std::string message) { return {Kind::failed, {}, 0, std::move(message)}; }
        friend bool operator==(const State&, const State&) = default;
    };

    struct Offered {
        std::string id;  // a fresh UUID per offer
        storage::StoredDocument document;
        friend bool operator==(const Offered&, const Offered&) = default;
    };

    // What a browser sent this session, already in the library.
    struct ReceivedFile {
        foundation::Uuid id;
        std::string name;  // the name it was sent under
        Path url;          // its document's file in the library
        std::int64_t byteCount = 0;
        TimePoint arrived;
        friend bool operator==(const ReceivedFile&, const ReceivedFile&) = default;
    };

    struct Config {
        storage::FileStore files;           // the library root and the private workspace
        storage::DocumentStore& library;    // where uploads are imported
        pdf::PDFEngine& engine;             // jobs and thumbnails
        concurrency::Clock& clock = concurrency::Clock::system();
        // The address to bind and show; wifiAddress() unless a test names one.
        std::function<std::optional<std::string>()> address = [] { return wifiAddress(); };
        std::uint16_t port = 8080;  // a system-chosen port when it is taken; 0 always lets the system choose
        std::string deviceName;     // the advert's name is "Quillo on " + it; the host name when empty
    };

    static constexpr std::size_t kHeadLimit = 16384;
    static constexpr std::size_t kReceiveSize = 65536;
    static constexpr std::size_t kMaxConnections = 64;
    // Connections of one address that are still sending their heads, at
    // most: slow heads from one address cannot take every slot. The paired
    // browser's address has no such bound.
    static constexpr std::size_t kHeadsPerAddress = 16;
    // Slots beyond kMaxConnections kept for the paired browser's address,
    // where only paired requests are served.
    static constexpr std::size_t kPairedSlots = 16;
    static constexpr std::chrono::seconds kHeadTimeout{10};
    // The head time-out of a connection in a kept slot, or of one that comes
    // while half of kMaxConnections are waiting for their heads.
    static constexpr std::chrono::seconds kBusyHeadTimeout{3};
    // What a connection turned away for want of a slot is told to wait (503).
    static constexpr std::chrono::seconds kRetryAfter{2};
    static constexpr std::chrono::seconds kIdleTimeout{30};
    static constexpr std::int64_t kAuthBodyLimit = 4096;
    static constexpr std::int64_t kJobBodyLimit = 1 << 20;

    explicit LocalShareServer(Config config);
    // Stops listening and removes its own folder: the inbox, the outbox and the archives.
    ~LocalShareServer();
    LocalShareServer(const LocalShareServer&) = delete;
    LocalShareServer& operator=(const LocalShareServer&) = delete;

    // Called on the main executor after any observed field changed.
    std::function<void()> onChange;
    // Called after uploads were imported into the library.
    std::function<void()> onDocumentsImported;

    const State& state() const { return m_state; }
    const SharePairing& pairing() const { return m_pairing; }
    const std::vector<Offered>& offered() const { return m_offered; }
    const std::vector<ReceivedFile>& received() const { return m_received; }
    const std::optional<TimePoint>& lastActivity() const { return m_lastActivity; }
    bool isPaired() const { return m_isPaired; }
    ShareJobQueue& jobs() { return *m_jobs; }
    const Path& inbox() const { return m_inbox; }
    std::size_t connectionCount() const { return m_links.size(); }
    // Open connections whose request head has not been read yet.
    std::size_t connectionsAwaitingHead() const;

    void start();
    void stop();
    void endSession();
    void offer(const std::vector<storage::StoredDocument>& documents);
    // Whether the file opens as a PDF (one locked with a password counts).
    concurrency::Task<bool> opensAsPDF(Path file);

    std::optional<std::string> displayURL() const;
    // While running and advertised: the same service under the host name the
    // advert went out with ("http://vm.local:8080"); without an advert, none.
    std::optional<std::string> localNetworkURL() const;
    // displayURL + "/?c=" + the code: what the QR image carries.
    std::optional<std::string> pairingURL() const;
    // The IPv4 address of an up, running, non-loopback interface, a wireless
    // one first; nothing without one.
    static std::optional<std::string> wifiAddress();
    // The DNS-SD service name: "Quillo on " and the device's name.
    std::string serviceName() const;

private:
    struct Link;

    void changed();
    void setState(State state);
    void setAdvertisedHost(std::optional<std::string> host);
    void handleListenerState(int state, const std::string& error, const std::string& address, std::uint16_t port);
    void accept(std::shared_ptr<net::TcpConnection> connection, std::string firstBytes);
    void receiveMore(std::uint64_t link);
    void process(std::uint64_t link, std::string bytes, bool isComplete, bool failed);
    void armTimer(Link& link);
    void checkTimer(std::uint64_t link);
    void close(std::uint64_t link);
    bool hostAllowed(const http::Request& request) const;
    bool isPairedRequest(const http::Request& request, TimePoint now) const;
    // Whether a post carries the token of the paired dashboard.
    bool carriesRequestToken(const http::Request& request) const;
    std::size_t headsAwaitedFrom(const std::string& peer) const;
    // A 503 with Retry-After, sent before anything is read.
    void turnAway(std::shared_ptr<net::TcpConnection> connection);

    // A request on its way to its route's handler.
    struct Exchange {
        std::uint64_t link = 0;
        const http::Request& request;
        std::string_view wildcard;  // what the '*' of the route's pattern stood for
        TimePoint now;
        bool paired = false;
    };
    enum class Access {
        anyone,  // the pages that pair a browser
        paired,  // a browser that is not paired is told 401
    };
    // One row of the routing table, kRoutes: a method and a path pattern, who
    // may use it, the body it reads and its handler.
    struct Route;
    static const Route kRoutes[];
    // The row that serves the request, and what its pattern's '*' stood for;
    // none when no row does.
    static const Route* routeFor(std::string_view method, std::string_view path, std::string_view* wildcard = nullptr);
    // Whether a row of some method answers unpaired browsers on this path:
    // only those paths take posts without the dashboard's request token.
    static bool servesUnpaired(std::string_view path);

    void route(std::uint64_t link, http::Request request);
    void send(std::uint64_t link, const http::Response& response, std::string_view cacheControl = "no-store");
    void sendFile(std::uint64_t link, const Path& file, const std::string& contentType, const std::string& name);

    // The handlers of the routes, one per row of kRoutes.
    void handleHome(const Exchange& call);
    void handleAuth(const Exchange& call);
    void handleFiles(const Exchange& call);
    void handleState(const Exchange& call);
    void handleJobs(const Exchange& call);
    void handleNewJob(const Exchange& call);
    void handleCancelJob(const Exchange& call);
    void handleJob(const Exchange& call);
    void handleOutput(const Exchange& call);
    void handleArchive(const Exchange& call);
    void handleThumbnail(const Exchange& call);
    void handleEndSession(const Exchange& call);
    void handleFile(const Exchange& call);
    void handleUpload(const Exchange& call);
    // An upload written to the inbox, waiting for its import.
    struct Upload {
        std::string name;
        Path location;
        bool picture = false;
    };
    // What the browser is told of one upload: the names the library now
    // holds, those it does not, and the reason of the first of those.
    struct UploadAnswer {
        foundation::Json saved = foundation::Json::array();
        foundation::Json failed = foundation::Json::array();
        std::string error;
        bool phoneFault = false;  // a refusal was the phone's own failure, not the file's kind
        void refuse(const std::string& name, const std::string& reason, bool phoneFailed);
        http::Response json() const;
    };
    // Takes the uploads into the library one by one, then answers the link.
    concurrency::Task<void> takeInUploads(std::uint64_t link, std::vector<Upload> uploads, UploadAnswer answer);

    http::Response verifyCode(const http::Request& request, TimePoint now, const std::string& peer);
    http::Response newJob(const http::Request& request);
    concurrency::Task<void> sendThumbnail(std::uint64_t link, Path file, int pageIndex, int width,
                                          std::tuple<std::string, int, int> key);
    foundation::Json filesJSON() const;
    // The document's file in the library; nothing for a path that leaves it.
    std::optional<Path> documentFile(const storage::StoredDocument& document) const;
    const Offered* findOffered(const std::string& offerId) const;

    Config m_config;
    State m_state;
    SharePairing m_pairing;
    std::vector<Offered> m_offered;
    std::vector<ReceivedFile> m_received;
    std::set<Path> m_importing;  // uploads in the inbox whose import has not ended
    std::optional<TimePoint> m_lastActivity;
    bool m_isPaired = false;
    std::optional<std::string> m_pairedAddress;  // where the paired browser typed its code
    Path m_place;  // the server's own folder of the workspace, holding the three below
    Path m_inbox;
    Path m_archives;
    std::unique_ptr<ShareJobQueue> m_jobs;
    std::map<std::tuple<std::string, int, int>, std::string> m_thumbnails;
    std::map<std::uint64_t, std::unique_ptr<Link>> m_links;
    std::uint64_t m_nextLink = 1;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    concurrency::TaskScope m_tasks;
    std::unique_ptr<net::TcpListener> m_listener;
    std::unique_ptr<net::ServiceAdvertiser> m_advertiser;  // while listening
    std::optional<std::string> m_advertisedHost;          // lower-cased, once the daemon established the advert
};

}  // namespace quillo::share
