/*
 * Accepts IPv4 TCP connections and moves their bytes on one epoll thread. Calls on a connection or
 * the listener become commands in a queue that the thread takes after a wake-up, so the connection
 * table needs no lock; results leave through report(), to the executor or straight on that thread.
 * The exception is a send without a handler, which may write on the caller's thread under the
 * mutex of the Wire it shares with the loop. Connections refer to the loop weakly and are looked
 * up by id, so calls made after the listener or the socket is gone find nothing.
 */
#include "platform/net/TcpListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <string_view>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quillo::net {

namespace detail {

namespace {

// An epoll event carries one of these two ids or a connection's id; connection ids count up from
// 2, so they cannot collide.
constexpr std::uint64_t kListenerId = 0;
constexpr std::uint64_t kWakeId = 1;
// How long, and how much, a closed connection's unread input is drained.
constexpr auto kLingerTime = std::chrono::seconds(2);
// 64 MiB, 67,108,864 bytes. Checked after a read has been counted, so the last read may go past it
// by less than one buffer.
constexpr std::size_t kLingerBytes = 64u << 20;

std::string errorText(int code) { return std::strerror(code); }

}  // namespace

// What a connection's users share with the I/O thread: whether a send may
// write straight to the socket. That holds while the loop has nothing of the
// connection left to write, no send or file of it is on its way to the loop
// and it was not cancelled; the loop takes `fd` away before it closes it.
struct Wire {
    // Held across the direct send() as well as around changes to the fields, so the loop cannot
    // close the descriptor while another thread is writing to it.
    std::mutex mutex;
    int fd = -1;
    bool idle = true;  // the loop's part: nothing to write, not closing, not broken
    int queued = 0;    // sends and files posted and not yet taken by the loop
    bool cancelled = false;

    // The caller holds `mutex`, and keeps it until its write is done; the answer is stale once the
    // lock is released.
    bool writable() const { return fd >= 0 && idle && queued == 0 && !cancelled; }
};

// Owns the sockets, the epoll set and the I/O thread. A connection lives in the table from accept
// until close(): open, then `closing` while queued output is written, then `lingering` while input
// is drained. m_mutex covers the command queue and a Wire's mutex covers that Wire; the two are
// not held together, so there is no lock order to keep.
class Loop : public std::enable_shared_from_this<Loop> {
public:
    // Takes over `listenFd`, also when it throws: the destructor does not run for an object whose
    // constructor failed, so closeAll() has to release the descriptors here.
    Loop(int listenFd) : m_listenFd(listenFd)
    {
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
        m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_epoll < 0 || m_wake < 0) {
            // Saved first, because the close() calls in closeAll() may change errno.
            const int code = errno;
            closeAll();
            throw NetError(code, errorText(code));
        }
        watch(m_wake, kWakeId, EPOLLIN, EPOLL_CTL_ADD);
        watch(m_listenFd, kListenerId, EPOLLIN, EPOLL_CTL_ADD);
    }

    // The thread must have ended before closeAll(), which walks the connection table without a
    // lock. The flag is set before the wake-up, since with no deadline pending the loop sleeps
    // without a timeout and would not notice it.
    ~Loop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        wake();
        if (m_thread.joinable())
            m_thread.join();
        closeAll();
    }

    // Callbacks go to `callbacks`, or run on the I/O thread itself without one.
    void start(TcpListener::Handlers handlers, concurrency::Executor* callbacks)
    {
        // All that the I/O thread reads is set before the thread is created, which makes it
        // visible there without a lock. May be called once: assigning to a std::thread that is
        // still joinable ends the program.
        m_handlers = std::move(handlers);
        m_callbacks = callbacks;
        m_started = true;
        // Posted rather than reported from here, so that without an executor the handler runs on
        // the I/O thread and not on the caller's.
        post([this] {
            report([onState = m_handlers.onState] {
                if (onState)
                    onState(TcpListener::State::ready, {});
            });
        });
        m_thread = std::thread([this] { run(); });
    }

    // Runs `command` on the I/O thread. Commands run only while the loop
    // lives (its destructor joins the thread first), so they may hold it raw.
    // One wake-up serves every command posted until the loop takes them.
    void post(std::function<void()> command)
    {
        // With three posts before the loop gets to run, the first finds m_wakePending false and
        // writes the eventfd; the other two just add to the queue. The write comes after the lock
        // is released, so the woken thread does not run into it.
        bool wakeNeeded = false;
        {
            std::lock_guard lock(m_mutex);
            m_commands.push_back(std::move(command));
            wakeNeeded = !m_wakePending;
            m_wakePending = true;
        }
        if (wakeNeeded)
            wake();
    }

    // Runs on the I/O thread, like the other methods taking an id. A cancelled or closed
    // connection drops the handler without calling it.
    void receive(std::uint64_t id, std::size_t maxLength, TcpConnection::ReceiveHandler handler)
    {
        Connection* c = find(id);
        if (!c || c->closing)
            return;
        // An end already seen is answered from the flags. The socket may have left the epoll set
        // by then, so waiting for an event could last for good.
        if (c->peerFinished || c->broken) {
            report([handler = std::move(handler), broken = c->broken] {
                handler({}, !broken, broken ? std::optional<std::string>("connection reset") : std::nullopt);
            });
            return;
        }
        // At least 1, because read() with a length of 0 returns 0, which readable() would take for
        // the end of the stream.
        c->maxLength = std::max<std::size_t>(maxLength, 1);
        // A handler still waiting is replaced and does not run, hence the rule of one receive at a
        // time.
        c->onReceive = std::move(handler);
        update(*c);
    }

    void send(std::uint64_t id, std::string bytes, TcpConnection::SendHandler handler)
    {
        Connection* c = find(id);
        if (!c || c->closing)
            return;
        if (c->broken) {
            if (handler)
                report([handler = std::move(handler)] { handler("connection reset"); });
            return;
        }
        // Asked before the item is added: an empty queue means nothing is ahead of it. Otherwise
        // the item waits its turn, and update() keeps EPOLLOUT on.
        const bool idle = c->outgoing.empty();
        c->outgoing.push_back({std::move(bytes), 0, std::move(handler)});
        // Written at once where the socket takes it, not after another wait.
        if (idle)
            writable(*c);
        else
            update(*c);
    }

    // The descriptor belongs to the loop from the call on, so the paths that refuse the file close
    // it. Once it is in an Outgoing, that item's destructor does so.
    void sendFile(std::uint64_t id, int fd, std::uint64_t length, std::function<void()> onProgress,
                  TcpConnection::SendHandler handler)
    {
        Connection* c = find(id);
        if (!c || c->closing || c->broken) {
            ::close(fd);
            if (c && c->broken && handler)
                report([handler = std::move(handler)] { handler("connection reset"); });
            return;
        }
        Outgoing item({}, 0, std::move(handler));
        item.file = fd;
        item.fileLeft = length;
        item.onProgress = std::move(onProgress);
        const bool idle = c->outgoing.empty();
        c->outgoing.push_back(std::move(item));
        if (idle)
            writable(*c);
        else
            update(*c);
    }

    // Dropping the handlers keeps later reads, writes and failures from reporting anything. A
    // second cancel finds `closing` set and leaves the deadline as it is.
    void cancel(std::uint64_t id)
    {
        Connection* c = find(id);
        if (!c || c->closing)
            return;
        c->closing = true;
        c->onReceive = nullptr;
        for (auto& item : c->outgoing) {
            item.onSent = nullptr;
            item.onProgress = nullptr;
        }
        if (c->outgoing.empty()) {
            beginLinger(*c);
        } else {
            // The limit for writing alone; beginLinger() sets a new one for draining. With the
            // default of 30 seconds and a linger of 2, a connection can last about 32 seconds
            // after its cancel.
            c->closeBy = std::chrono::steady_clock::now() + m_handlers.closeWriteTime;
            update(*c);
        }
    }

    void cancelListener()
    {
        // The descriptor becomes -1 below, so a repeated cancel neither closes it again nor
        // reports a second time.
        if (m_listenFd >= 0) {
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listenFd, nullptr);
            ::close(m_listenFd);
            m_listenFd = -1;
            report([onState = m_handlers.onState] {
                if (onState)
                    onState(TcpListener::State::cancelled, {});
            });
        }
    }

private:
    // One entry of a connection's write queue, either bytes or a file. It owns its descriptor, so
    // removing the entry from the queue in whatever way closes the file.
    struct Outgoing {
        std::string bytes;
        std::size_t offset = 0;
        TcpConnection::SendHandler onSent;
        // A file instead of bytes: sent with sendfile(2) from its offset.
        int file = -1;
        std::uint64_t fileLeft = 0;
        std::uint64_t sinceProgress = 0;
        std::function<void()> onProgress;

        Outgoing(std::string b, std::size_t o, TcpConnection::SendHandler h)
            : bytes(std::move(b)), offset(o), onSent(std::move(h)) { }
        // The source is left with -1, otherwise both objects would close the same descriptor.
        Outgoing(Outgoing&& other) noexcept
            : bytes(std::move(other.bytes)), offset(other.offset), onSent(std::move(other.onSent)),
              file(std::exchange(other.file, -1)), fileLeft(other.fileLeft), sinceProgress(other.sinceProgress),
              onProgress(std::move(other.onProgress)) { }
        Outgoing& operator=(Outgoing&&) = delete;
        ~Outgoing()
        {
            if (file >= 0)
                ::close(file);
        }
        // True from the start for empty bytes or a file length of 0: writable() then reports
        // success without a system call.
        bool done() const { return file >= 0 ? fileLeft == 0 : offset == bytes.size(); }
    };

    // The loop's own record of a connection, used on the I/O thread alone. What other threads may
    // see of it is in `wire`.
    struct Connection {
        int fd = -1;
        std::uint64_t id = 0;
        std::size_t maxLength = 0;
        TcpConnection::ReceiveHandler onReceive;
        std::deque<Outgoing> outgoing;
        bool closing = false;
        bool lingering = false;
        bool peerFinished = false;
        bool broken = false;
        std::size_t drained = 0;
        // While closing: when it is closed whatever is left to write or drain.
        std::chrono::steady_clock::time_point closeBy;
        // The mask epoll currently has for this socket, kept so that update() can skip a call that
        // would change nothing.
        std::uint32_t events = 0;
        // False once the socket was taken out of the epoll set after a hang-up; modifying its mask
        // would then fail.
        bool watched = true;
        std::shared_ptr<Wire> wire;
    };

    // The pointer stays good while other connections come and go, as std::map does not move its
    // entries, but not past close() of this id.
    Connection* find(std::uint64_t id)
    {
        const auto it = m_connections.find(id);
        return it == m_connections.end() ? nullptr : &it->second;
    }

    void wake()
    {
        const std::uint64_t one = 1;
        // The result may be ignored: a non-blocking eventfd refuses the write when its counter is
        // full, and then it is readable and wakes the loop anyway.
        [[maybe_unused]] const auto n = ::write(m_wake, &one, sizeof one);
    }

    // Reads at most `maxLength` bytes into the loop's own buffer; the view
    // holds them until the next read. read(2)'s result is in m_readResult.
    std::string_view readInto(int fd, std::size_t maxLength)
    {
        if (m_readBuffer.size() < maxLength)
            m_readBuffer.resize(maxLength);
        // Callers look at errno when this is negative, so nothing that may change it can come
        // between the read and their check.
        m_readResult = ::read(fd, m_readBuffer.data(), maxLength);
        return m_readResult > 0 ? std::string_view(m_readBuffer.data(), static_cast<std::size_t>(m_readResult))
                                : std::string_view();
    }

    // The event carries the id, not a pointer: an event for a connection closed earlier in the
    // same batch then finds nothing instead of freed memory.
    void watch(int fd, std::uint64_t id, std::uint32_t events, int op)
    {
        epoll_event event{};
        event.events = events;
        event.data.u64 = id;
        ::epoll_ctl(m_epoll, op, fd, &event);
    }

    // A job may run after the loop is gone when it goes to an executor, so jobs hold copies of
    // what they need and not `this`. Run in place, a job can call into a connection without
    // disturbing the caller, because such calls are posted and handled later.
    void report(std::function<void()> job)
    {
        if (m_callbacks)
            m_callbacks->post(std::move(job));
        else if (m_started)
            job();
    }

    // Brings the Wire and the epoll mask in line with the connection's state, and so has to follow
    // changes to its queue, its receive handler or its flags.
    void update(Connection& c)
    {
        {
            std::lock_guard lock(c.wire->mutex);
            c.wire->idle = !c.closing && !c.broken && c.outgoing.empty();
        }
        if (!c.watched)
            return;
        // Input is watched while someone wants it. Without a receive the bytes stay in the kernel,
        // whose full buffer slows the peer down. EPOLLOUT with an empty queue would wake the loop
        // again and again, since a socket is writable most of the time.
        std::uint32_t events = 0;
        if (c.onReceive || c.lingering)
            events |= EPOLLIN;
        if (!c.outgoing.empty())
            events |= EPOLLOUT;
        if (events != c.events) {
            c.events = events;
            watch(c.fd, c.id, events, EPOLL_CTL_MOD);
        }
    }

    // Ends our side after the last written byte, then drains input: closing a socket with unread
    // input makes TCP send a reset, which can cost the peer the end of the answer. May close the
    // connection at once, so the caller must not use `c` afterwards.
    void beginLinger(Connection& c)
    {
        ::shutdown(c.fd, SHUT_WR);
        if (c.peerFinished || c.broken) {
            close(c.id);
            return;
        }
        c.lingering = true;
        c.closeBy = std::chrono::steady_clock::now() + kLingerTime;
        update(c);
    }

    // Erasing the entry also frees its queue, which closes files still waiting there. References
    // to the connection are dead on return.
    void close(std::uint64_t id)
    {
        const auto it = m_connections.find(id);
        if (it == m_connections.end())
            return;
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->second.fd, nullptr);
        {
            std::lock_guard lock(it->second.wire->mutex);
            // Before ::close(), because the system may give the number to a new socket straight
            // away and a sending thread would then write into another connection.
            it->second.wire->fd = -1;
        }
        ::close(it->second.fd);
        m_connections.erase(it);
    }

    // Called when no I/O thread runs: from a constructor that failed, or after the join.
    void closeAll()
    {
        for (auto& [id, c] : m_connections) {
            {
                std::lock_guard lock(c.wire->mutex);
                c.wire->fd = -1;
            }
            ::close(c.fd);
        }
        m_connections.clear();
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        if (m_wake >= 0)
            ::close(m_wake);
        if (m_epoll >= 0)
            ::close(m_epoll);
        m_listenFd = m_wake = m_epoll = -1;
    }

    // Takes connections until accept4() fails. The listening socket has to be non-blocking, or the
    // last call would hold up the whole loop.
    void acceptAll()
    {
        while (m_listenFd >= 0) {
            sockaddr_in peer{};
            socklen_t peerLength = sizeof peer;
            const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;  // EAGAIN, or a peer that left before we took it
            char peerText[INET_ADDRSTRLEN] = {};
            if (peer.sin_family != AF_INET || !::inet_ntop(AF_INET, &peer.sin_addr, peerText, sizeof peerText))
                peerText[0] = '\0';
            // Sends small writes without waiting for earlier ones to be acknowledged.
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            const std::uint64_t id = m_nextId++;
            Connection& c = m_connections[id];
            c.fd = fd;
            c.id = id;
            c.wire = std::make_shared<Wire>();
            c.wire->fd = fd;
            // With an empty mask epoll still reports hang-ups and errors; input is added once a
            // receive asks for it.
            watch(fd, id, 0, EPOLL_CTL_ADD);
            // What came with the connection goes with its report: one trip to
            // the callbacks instead of a report, a receive and another report.
            std::string first;
            // Three results without bytes differ here: 0 means that the peer has finished, EAGAIN
            // or EINTR that nothing has come yet, and other errors that the connection broke. The
            // first and the last are kept in the flags for the next receive() to report.
            if (m_handlers.firstReadLength > 0) {
                const std::string_view bytes = readInto(fd, m_handlers.firstReadLength);
                if (!bytes.empty())
                    first.assign(bytes);
                else if (m_readResult == 0)
                    c.peerFinished = true;
                else if (errno != EAGAIN && errno != EINTR)
                    c.broken = true;
            }
            if (c.peerFinished || c.broken)
                update(c);
            // The only strong reference goes into the job. If there is no handler, or it does not
            // keep the connection, the destructor cancels it.
            auto connection = std::make_shared<TcpConnection>(weak_from_this(), c.wire, id, peerText);
            report([onConnection = m_handlers.onConnection, connection, first = std::move(first)]() mutable {
                if (onConnection)
                    onConnection(connection, std::move(first));
            });
        }
    }

    void readable(Connection& c, std::uint32_t events)
    {
        // Reads and drops input until the socket is empty for now, the peer finishes, an error
        // comes or the byte limit is reached. All but the first close the connection, and `c` is
        // gone then.
        if (c.lingering) {
            char sink[65536];
            while (true) {
                const ssize_t n = ::read(c.fd, sink, sizeof sink);
                if (n > 0) {
                    c.drained += static_cast<std::size_t>(n);
                    if (c.drained < kLingerBytes)
                        continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    return;
                close(c.id);
                return;
            }
        }
        if (!c.onReceive) {
            // Both are reported whatever the mask says and for as long as they last, so a socket
            // left in the set would make every wait return at once. From here on the flags answer
            // for it.
            if (events & (EPOLLHUP | EPOLLERR)) {
                // Nothing asked for: stop hearing about it until someone asks.
                c.broken = (events & EPOLLERR) != 0;
                c.peerFinished = !c.broken;
                ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
                c.watched = false;
            }
            return;
        }
        const std::string_view read = readInto(c.fd, c.maxLength);
        const ssize_t n = m_readResult;
        // Copied before other calls can change errno.
        const int code = errno;
        if (n < 0 && (code == EAGAIN || code == EINTR))
            return;
        auto handler = std::move(c.onReceive);
        // One receive, one report. A moved-from std::function need not be empty, and update()
        // decides about EPOLLIN by this field.
        c.onReceive = nullptr;
        if (n > 0) {
            // Copied, because the view points into the buffer that the next read of any connection
            // overwrites.
            report([handler = std::move(handler), bytes = std::string(read)]() mutable {
                handler(std::move(bytes), false, std::nullopt);
            });
        } else if (n == 0) {
            c.peerFinished = true;
            report([handler = std::move(handler)] { handler({}, true, std::nullopt); });
        } else {
            c.broken = true;
            report([handler = std::move(handler), text = errorText(code)] { handler({}, false, text); });
        }
        update(c);
    }

    // Writes the queue in order until it is empty or the socket is full. Can end in close() when
    // the connection is closing, so `c` may be gone on return.
    void writable(Connection& c)
    {
        // Progress is counted over several calls: with full steps of 256 KiB the fourth reaches 1
        // MiB and reports. A file of 2.5 MiB reports twice, and its last 512 KiB show up in onSent
        // alone.
        constexpr std::uint64_t kFileStep = 256 * 1024;
        constexpr std::uint64_t kProgressStep = 1 << 20;
        while (!c.outgoing.empty()) {
            Outgoing& front = c.outgoing.front();
            while (!front.done()) {
                ssize_t n = 0;
                if (front.file >= 0) {
                    n = ::sendfile(c.fd, front.file, nullptr, static_cast<std::size_t>(std::min(front.fileLeft, kFileStep)));
                    // Zero from sendfile() is the end of the file, although fileLeft still expects
                    // bytes; trying again would loop without end.
                    if (n == 0) {
                        failSends(c, "the file ended early");
                        return;
                    }
                } else {
                    n = ::send(c.fd, front.bytes.data() + front.offset, front.bytes.size() - front.offset, MSG_NOSIGNAL);
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                    update(c);  // to go on once the socket takes more
                    return;
                }
                if (n < 0) {
                    failSends(c, errorText(errno));
                    return;
                }
                if (front.file >= 0) {
                    front.fileLeft -= static_cast<std::uint64_t>(n);
                    front.sinceProgress += static_cast<std::uint64_t>(n);
                    if (front.sinceProgress >= kProgressStep && front.onProgress) {
                        front.sinceProgress = 0;
                        // Copied and not moved, since the same item reports again after the next
                        // mebibyte.
                        report(front.onProgress);
                    }
                } else {
                    front.offset += static_cast<std::size_t>(n);
                }
            }
            if (front.onSent)
                report([handler = std::move(front.onSent)] { handler(std::nullopt); });
            // Destroys the item and closes its file, so `front` is not valid past this line.
            c.outgoing.pop_front();
        }
        if (c.closing)
            beginLinger(c);
        else
            update(c);
    }

    // Ends all queued sends with the same error, as nothing can follow on a broken stream. It
    // empties the queue and may close the connection: callers return right after it.
    void failSends(Connection& c, const std::string& text)
    {
        c.broken = true;
        for (auto& item : c.outgoing)
            if (item.onSent)
                report([handler = std::move(item.onSent), text] { handler(text); });
        c.outgoing.clear();
        if (c.closing)
            close(c.id);
        else
            update(c);
    }

    // The wait for epoll: up to the nearest deadline of a closing connection, or -1, without
    // limit, when none is closing.
    int timeoutMilliseconds() const
    {
        std::optional<std::chrono::steady_clock::time_point> soonest;
        for (const auto& [id, c] : m_connections)
            if (c.closing && (!soonest || c.closeBy < *soonest))
                soonest = c.closeBy;
        if (!soonest)
            return -1;
        // Rounded up: 0.4 ms left becomes 1 ms. Rounded down it would be 0, and the loop would
        // spin until the deadline. A deadline already past gives 0 through the max below.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*soonest - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }

    // One round waits, takes the commands, handles the socket events, runs the commands and then
    // closes what is past its deadline. Commands run outside m_mutex, so they and the callbacks
    // they trigger may post again.
    void run()
    {
        // The most events one wait returns. Others are not lost: epoll is level-triggered here and
        // reports them in the next round.
        std::vector<epoll_event> events(64);
        while (true) {
            const int count = ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), timeoutMilliseconds());
            // The wake-up is taken before the commands are: a command posted
            // after the swap below writes the eventfd again, so the next wait
            // returns at once instead of sleeping with it queued.
            std::uint64_t woken = 0;
            [[maybe_unused]] const auto drained = ::read(m_wake, &woken, sizeof woken);
            std::deque<std::function<void()>> commands;
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return;
                m_wakePending = false;  // a command posted from here on wakes the loop again
                commands.swap(m_commands);
            }
            // An interrupted wait gives -1, which skips this loop; commands and deadlines are
            // still handled.
            for (int i = 0; i < count; ++i) {
                const std::uint64_t id = events[static_cast<std::size_t>(i)].data.u64;
                const std::uint32_t what = events[static_cast<std::size_t>(i)].events;
                if (id == kWakeId) {
                    continue;  // drained above
                } else if (id == kListenerId) {
                    acceptAll();
                } else if (Connection* c = find(id)) {
                    if (what & (EPOLLIN | EPOLLHUP | EPOLLERR))
                        readable(*c, what);
                    // Looked up again, because readable() may have closed the connection at the
                    // end of its linger.
                    if ((c = find(id)) && (what & (EPOLLOUT | EPOLLERR | EPOLLHUP)) && !c->outgoing.empty()) {
                        if (what & EPOLLERR)
                            failSends(*c, "connection reset");
                        else
                            writable(*c);
                    }
                }
            }
            for (auto& command : commands)
                command();
            const auto now = std::chrono::steady_clock::now();
            // Collected first: close() erases from the map, which would invalidate the iterator of
            // a loop over it.
            std::vector<std::uint64_t> expired;
            for (const auto& [id, c] : m_connections)
                if (c.closing && c.closeBy <= now)
                    expired.push_back(id);
            for (std::uint64_t id : expired)
                close(id);
        }
    }

    int m_listenFd = -1;
    int m_epoll = -1;
    int m_wake = -1;
    TcpListener::Handlers m_handlers;
    // Null means that callbacks run on the I/O thread.
    concurrency::Executor* m_callbacks = nullptr;
    bool m_started = false;
    std::thread m_thread;
    // Guards m_commands, m_wakePending and m_stopping.
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_commands;
    bool m_wakePending = false;  // the eventfd was written and the loop has not taken the commands since
    bool m_stopping = false;
    // Touched on the I/O thread only (and before it starts).
    std::map<std::uint64_t, Connection> m_connections;
    std::uint64_t m_nextId = 2;
    std::vector<char> m_readBuffer;
    ssize_t m_readResult = 0;
};

}  // namespace detail

TcpConnection::TcpConnection(std::weak_ptr<detail::Loop> loop, std::shared_ptr<detail::Wire> wire, std::uint64_t id,
                             std::string peerAddress)
    : m_loop(std::move(loop)), m_id(id), m_peerAddress(std::move(peerAddress)), m_wire(std::move(wire))
{
}

// Skips the cancel when one was already asked for, which saves a command and a wake-up.
TcpConnection::~TcpConnection()
{
    bool cancelled = false;
    {
        std::lock_guard lock(m_wire->mutex);
        cancelled = m_wire->cancelled;
    }
    if (!cancelled)
        cancel();
}

void TcpConnection::receive(std::size_t maxLength, ReceiveHandler handler)
{
    // The command holds a raw pointer: a shared one in the loop's own queue would keep the loop
    // alive through itself. If the listener is gone, the handler is dropped uncalled.
    if (auto loop = m_loop.lock())
        loop->post([l = loop.get(), id = m_id, maxLength, handler = std::move(handler)]() mutable {
            l->receive(id, maxLength, std::move(handler));
        });
}

void TcpConnection::send(std::string bytes, SendHandler handler)
{
    {
        std::lock_guard lock(m_wire->mutex);
        // A send with a handler goes through the loop, which is where completions are reported
        // from.
        if (!handler && m_wire->writable()) {
            // Neither blocks nor raises SIGPIPE if the peer is gone. If 4,000 of 10,000 bytes are
            // taken, those are erased below and the other 6,000 are queued.
            const ssize_t n = ::send(m_wire->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n == static_cast<ssize_t>(bytes.size()))
                return;
            // The rest (all of it after a failure, which the loop then meets itself) goes the usual way.
            if (n > 0)
                bytes.erase(0, static_cast<std::size_t>(n));
        }
        // Counted under the same lock as the attempt above, so no other thread can write between
        // this send's first part and its rest.
        ++m_wire->queued;
    }
    if (auto loop = m_loop.lock())
        loop->post([l = loop.get(), wire = m_wire, id = m_id, bytes = std::move(bytes),
                    handler = std::move(handler)]() mutable {
            // Counted as queued until the loop holds it: a send from another
            // thread may not go straight to the socket ahead of it.
            l->send(id, std::move(bytes), std::move(handler));
            // By now update() has cleared `idle` if some bytes are still waiting, so lowering the
            // count does not open the direct path too early.
            std::lock_guard lock(wire->mutex);
            --wire->queued;
        });
}

// Takes the descriptor over in either case: the loop closes it, or this method does when there is
// no loop any more.
void TcpConnection::sendFile(int fd, std::uint64_t length, std::function<void()> onProgress, SendHandler onSent)
{
    {
        std::lock_guard lock(m_wire->mutex);
        // Keeps later sends off the direct path, where they would overtake the file.
        ++m_wire->queued;
    }
    if (auto loop = m_loop.lock()) {
        loop->post([l = loop.get(), wire = m_wire, id = m_id, fd, length, onProgress = std::move(onProgress),
                    onSent = std::move(onSent)]() mutable {
            l->sendFile(id, fd, length, std::move(onProgress), std::move(onSent));
            std::lock_guard lock(wire->mutex);
            --wire->queued;
        });
    } else {
        ::close(fd);
    }
}

void TcpConnection::cancel()
{
    {
        std::lock_guard lock(m_wire->mutex);
        // Set here and not in the command, so that a send right after this call is not written
        // directly. It is posted behind the cancel and dropped by the loop.
        m_wire->cancelled = true;
    }
    if (auto loop = m_loop.lock())
        loop->post([l = loop.get(), id = m_id] { l->cancel(id); });
}

// The socket already listens on return. Peers that connect before start() wait in the system's
// backlog until the I/O thread accepts them.
std::unique_ptr<TcpListener> TcpListener::bind(const std::string& address, std::uint16_t port)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1)
        throw NetError(EINVAL, "“" + address + "” is not an IPv4 address.");
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw NetError(errno, detail::errorText(errno));
    // Allows binding the port again while old connections of it are still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        const int code = errno;
        ::close(fd);
        throw NetError(code, detail::errorText(code));
    }
    // Reads the address back, because with port 0 the number is known only after bind().
    socklen_t length = sizeof socketAddress;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&socketAddress), &length);
    // The loop owns `fd` from here and closes it if its constructor throws.
    auto loop = std::make_shared<detail::Loop>(fd);
    return std::unique_ptr<TcpListener>(new TcpListener(std::move(loop), ntohs(socketAddress.sin_port)));
}

TcpListener::TcpListener(std::shared_ptr<detail::Loop> loop, std::uint16_t port) : m_loop(std::move(loop)), m_port(port)
{
}

// Releases the loop's lasting owner, as connections hold weak pointers; the loop's destructor then
// joins the I/O thread, so it must not run on that thread.
TcpListener::~TcpListener() = default;

void TcpListener::start(Handlers handlers, concurrency::Executor& callbacks)
{
    m_loop->start(std::move(handlers), &callbacks);
}

void TcpListener::start(Handlers handlers) { m_loop->start(std::move(handlers), nullptr); }

void TcpListener::cancel()
{
    // Called before start(), this stays in the queue until the thread runs.
    m_loop->post([loop = m_loop.get()] { loop->cancelListener(); });
}

}  // namespace quillo::net
