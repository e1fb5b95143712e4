#pragma once

#include "platform/concurrency/Executor.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// A TCP listener and its connections on POSIX sockets: non-blocking I/O on one
// thread of the listener's own, every callback posted to the executor the
// listener was started with (or run on that thread itself). A send that the
// socket takes at once is written by the thread that sends it.
namespace quillo::net {

class NetError : public std::runtime_error {
public:
    NetError(int code, const std::string& message) : std::runtime_error(message), m_code(code) { }
    int code() const { return m_code; }  // errno

private:
    int m_code;
};

namespace detail {
class Loop;
struct Wire;
}

class TcpConnection {
public:
    // The bytes read (at most the maximum asked for; empty when none), whether
    // the peer has finished sending, and an error text.
    using ReceiveHandler = std::function<void(std::string bytes, bool isComplete, std::optional<std::string> error)>;
    using SendHandler = std::function<void(std::optional<std::string> error)>;

    TcpConnection(std::weak_ptr<detail::Loop> loop, std::shared_ptr<detail::Wire> wire, std::uint64_t id,
                  std::string peerAddress);
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // The peer's IPv4 address as dotted text ("" when the system gave none).
    const std::string& peerAddress() const { return m_peerAddress; }
    // One receive at a time: the handler runs once, when bytes arrived, the
    // peer finished or the connection failed.
    void receive(std::size_t maxLength, ReceiveHandler handler);
    // Sends are written in the order given; the handler runs once the bytes
    // are all handed to the system (or the connection failed). Without a
    // handler, bytes the socket takes at once are written on the calling
    // thread, when nothing sent before is still waiting: an answer needs no
    // trip through the I/O thread.
    void send(std::string bytes, SendHandler handler = {});
    // Sends `length` bytes of the open file from its current offset, after
    // what send() was given before, straight from the file to the socket.
    // The connection takes the descriptor and closes it. `onProgress` runs
    // after each mebibyte; `onSent` once all of it went, or with an error
    // (also when the file ends early).
    void sendFile(int fd, std::uint64_t length, std::function<void()> onProgress, SendHandler onSent);
    // Closes the connection: no handler runs afterwards. Bytes already handed
    // to send() and sendFile() are written first (for a bounded time); what
    // the peer still sends is read and dropped for a moment, so that it sees
    // our answer rather than a reset. Dropping the last reference cancels too.
    void cancel();

private:
    std::weak_ptr<detail::Loop> m_loop;
    std::uint64_t m_id;  // never reused, unlike the descriptor
    std::string m_peerAddress;
    std::shared_ptr<detail::Wire> m_wire;
};

class TcpListener {
public:
    enum class State { ready, failed, cancelled };
    struct Handlers {
        std::function<void(State state, std::string error)> onState;
        // A new connection, with the bytes it had already sent when it was
        // accepted (a client's first request often has): up to
        // firstReadLength of them, none when nothing had come yet. The rest
        // comes through receive().
        std::function<void(std::shared_ptr<TcpConnection> connection, std::string firstBytes)> onConnection;
        std::size_t firstReadLength = 0;
        // How long a cancelled connection may take to write what it was still
        // given: a peer that never reads cannot hold it and its bytes for good.
        std::chrono::milliseconds closeWriteTime{30000};
    };

    // Binds one IPv4 address (dotted text) and port (0: the system chooses).
    // Throws NetError when the socket cannot be made, bound or listened on.
    static std::unique_ptr<TcpListener> bind(const std::string& address, std::uint16_t port);
    // Closes the listening socket and every connection it accepted.
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    std::uint16_t port() const { return m_port; }

    // Starts the I/O thread: `ready` follows, then one onConnection per
    // accepted connection, all on `callbacks`.
    void start(Handlers handlers, concurrency::Executor& callbacks);
    // The same with the I/O thread as the callbacks' own serial queue: each
    // runs there, one at a time and in order, with no hand-over to another
    // thread first. They must be quick, must not wait, and must not destroy
    // the listener; what they ask of a connection runs after them.
    void start(Handlers handlers);
    // Stops accepting (connections already open carry on); `cancelled` follows.
    void cancel();

private:
    TcpListener(std::shared_ptr<detail::Loop> loop, std::uint16_t port);

    std::shared_ptr<detail::Loop> m_loop;
    std::uint16_t m_port;
};

}  // namespace quillo::net
