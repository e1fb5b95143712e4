#include "platform/net/TcpListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillo::net {
namespace {

using namespace std::chrono_literals;

// Runs each callback at once on the thread that posts it (the I/O thread).
class InlineExecutor final : public concurrency::Executor {
public:
    void post(concurrency::Job job) override { job(); }
};

// The connections the listener handed over, and a wait for their count.
struct Tally {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<TcpConnection>> connections;

    template <typename Predicate>
    bool waitFor(Predicate predicate, std::chrono::seconds bound = 10s)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, bound, predicate);
    }
};

class Client {
public:
    // Connects to 127.0.0.1:port, from `source` when one is named.
    Client(std::uint16_t port, const char* source = nullptr) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (source) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, source, &local.sin_addr);
            EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        }
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
    }
    ~Client() { ::close(m_fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // What arrives until the server closes, or until the bound passes.
    std::optional<std::string> readToEnd(std::chrono::milliseconds bound)
    {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (true) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd entry{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n <= 0)
                return bytes;
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
    }
    void write(std::string_view bytes)
    {
        ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    void finishSending() { ::shutdown(m_fd, SHUT_WR); }

private:
    int m_fd;
};

struct Served {
    InlineExecutor callbacks;
    Tally tally;
    std::unique_ptr<TcpListener> listener = TcpListener::bind("127.0.0.1", 0);
    // Runs on the I/O thread for each new connection, after it is counted.
    std::function<void(std::shared_ptr<TcpConnection>)> onConnection;

    Served()
    {
        TcpListener::Handlers handlers;
        handlers.onConnection = [this](std::shared_ptr<TcpConnection> connection, std::string) {
            {
                std::lock_guard lock(tally.mutex);
                tally.connections.push_back(connection);
                tally.changed.notify_all();
            }
            if (onConnection)
                onConnection(std::move(connection));
        };
        listener->start(std::move(handlers), callbacks);
    }

    std::shared_ptr<TcpConnection> connection(std::size_t index)
    {
        std::lock_guard lock(tally.mutex);
        return tally.connections.at(index);
    }
};

// Exchanges one at a time, each started while another thread posts a
// command (a cancel of a connection already closed, which does nothing): the
// loop wakes for the new connection and for the command at once, and the
// receive that the connection's own handler posts meanwhile still runs. A
// command whose wake-up is spent sleeps until some later event, and no later
// event comes here: the exchange stays unanswered.
TEST(TcpListener, RunsACommandPostedWhileItHandlesAnotherEvent)
{
    constexpr int kExchanges = 300;
    Served served;
    auto answer = [](std::shared_ptr<TcpConnection> connection) {
        connection->receive(1024, [connection](std::string bytes, bool, std::optional<std::string>) {
            connection->send("answer to " + bytes);
            connection->cancel();
        });
    };
    served.onConnection = answer;
    std::shared_ptr<TcpConnection> spent;
    {
        Client first(served.listener->port());
        first.write("first");
        ASSERT_EQ(first.readToEnd(10s), "answer to first");
        spent = served.connection(0);
    }
    for (int exchange = 0; exchange < kExchanges; ++exchange) {
        Client client(served.listener->port());
        spent->cancel();
        client.write("question");
        ASSERT_EQ(client.readToEnd(10s), "answer to question") << "exchange " << exchange << " was left unanswered";
    }
}

// A listener whose connections are made, and their bytes sent, before it
// starts: what they sent is there when each is accepted.
struct Prepared {
    InlineExecutor callbacks;
    std::unique_ptr<TcpListener> listener = TcpListener::bind("127.0.0.1", 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<TcpConnection> connection;
    std::string firstBytes;
    std::string received;
    bool complete = false;

    void start(std::size_t firstReadLength)
    {
        TcpListener::Handlers handlers;
        handlers.firstReadLength = firstReadLength;
        handlers.onConnection = [this](std::shared_ptr<TcpConnection> c, std::string first) {
            std::lock_guard lock(mutex);
            connection = std::move(c);
            firstBytes = std::move(first);
            changed.notify_all();
        };
        listener->start(std::move(handlers), callbacks);
    }

    template <typename Predicate>
    bool waitFor(Predicate predicate)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, predicate);
    }

    // Receives until the peer finishes or `length` bytes came after the first ones.
    void receiveUntil(std::size_t length)
    {
        connection->receive(7, [this, length](std::string bytes, bool isComplete, std::optional<std::string>) {
            std::lock_guard lock(mutex);
            received += bytes;
            complete = isComplete;
            changed.notify_all();
            if (!isComplete && received.size() < length)
                receiveUntil(length);
        });
    }
};

// What a connection had sent when it was accepted comes with it, up to the
// first read's length; the rest, and the peer's end, come through receive().
TEST(TcpListener, HandsOverWhatCameWithTheConnection)
{
    struct Case {
        const char* name;
        std::string before;  // sent before the listener starts
        bool finished;       // and the client's sending ended
        std::size_t firstReadLength;
        std::string after;  // sent once the connection is handed over
        std::string wantFirst;
    };
    const std::string long100(100, 'x');
    const Case cases[] = {
        {"nothing_yet", "", false, 64, "later", ""},
        {"a_whole_request", "GET / HTTP/1.1\r\n\r\n", false, 64, "", "GET / HTTP/1.1\r\n\r\n"},
        {"more_than_the_first_read", long100, false, 16, "", long100.substr(0, 16)},
        {"sent_and_finished", "bye", true, 64, "", "bye"},
        {"no_first_read_asked", "hello", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepared prepared;
        Client client(prepared.listener->port());
        if (!c.before.empty())
            client.write(c.before);
        if (c.finished)
            client.finishSending();
        prepared.start(c.firstReadLength);
        ASSERT_TRUE(prepared.waitFor([&] { return prepared.connection != nullptr; }));
        EXPECT_EQ(prepared.firstBytes, c.wantFirst);
        const std::string rest = c.before.substr(c.wantFirst.size()) + c.after;
        if (!c.after.empty())
            client.write(c.after);
        if (rest.empty() && !c.finished)
            continue;
        prepared.receiveUntil(rest.size());
        ASSERT_TRUE(prepared.waitFor([&] { return prepared.complete || prepared.received.size() >= rest.size(); }));
        EXPECT_EQ(prepared.received, rest);
        if (c.finished) {
            ASSERT_TRUE(prepared.waitFor([&] { return prepared.complete; }));
        }
    }
}

// Sends from another thread go out in the order given, whether they are
// written there at once or wait for the I/O thread: after a send with a
// handler or a file, and after one larger than the socket takes at once.
TEST(TcpListener, SendsKeepTheirOrderFromAnyThread)
{
    const std::string large(8u << 20, 'L');
    const std::filesystem::path stored = std::filesystem::temp_directory_path() /
                                         ("tcp-listener-send-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(stored, std::ios::binary);
        out << "[file]";
    }
    enum class Kind { plain, withHandler, file };
    struct Step {
        Kind kind;
        std::string bytes;  // for a file, what it holds
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"plain_sends", {{Kind::plain, "a"}, {Kind::plain, "b"}, {Kind::plain, "c"}}},
        {"after_a_send_with_a_handler", {{Kind::withHandler, "a"}, {Kind::plain, "b"}, {Kind::plain, "c"}}},
        {"around_a_file", {{Kind::plain, "a"}, {Kind::file, "[file]"}, {Kind::plain, "b"}}},
        {"after_one_larger_than_the_socket_takes", {{Kind::plain, large}, {Kind::plain, "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Served served;
        Client client(served.listener->port());
        ASSERT_TRUE(served.tally.waitFor([&] { return served.tally.connections.size() == 1; }));
        const auto connection = served.connection(0);
        std::string want;
        for (const Step& step : c.steps) {
            want += step.bytes;
            if (step.kind == Kind::plain)
                connection->send(step.bytes);
            else if (step.kind == Kind::withHandler)
                connection->send(step.bytes, [](std::optional<std::string>) { });
            else
                connection->sendFile(::open(stored.c_str(), O_RDONLY | O_CLOEXEC), step.bytes.size(), {}, {});
        }
        connection->cancel();
        const auto got = client.readToEnd(30s);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->size(), want.size());
        EXPECT_TRUE(*got == want) << "the bytes came out of order";
    }
    std::filesystem::remove(stored);
}

std::size_t openDescriptors()
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator()));
}

// A cancelled connection whose peer reads nothing is closed once its bound
// for writing has passed, with what it was still given dropped.
TEST(TcpListener, CancelledConnectionThatIsNeverReadIsClosedAfterItsBound)
{
    const std::string answer(64u << 20, 'a');  // far more than the socket buffers hold
    InlineExecutor callbacks;
    auto listener = TcpListener::bind("127.0.0.1", 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<TcpConnection> connection;
    TcpListener::Handlers handlers;
    handlers.closeWriteTime = 200ms;
    handlers.onConnection = [&](std::shared_ptr<TcpConnection> c, std::string) {
        std::lock_guard lock(mutex);
        connection = std::move(c);
        changed.notify_all();
    };
    listener->start(std::move(handlers), callbacks);
    Client client(listener->port());
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return connection != nullptr; }));
    }
    const std::size_t open = openDescriptors();
    connection->send(answer);
    connection->cancel();
    // Nothing reports the close (no handler runs after a cancel): the
    // process's descriptors are looked at until it shows, within a bound.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (openDescriptors() >= open && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_LT(openDescriptors(), open) << "the connection was still open";
    const auto got = client.readToEnd(30s);
    ASSERT_TRUE(got.has_value());
    EXPECT_LT(got->size(), answer.size());
}

TEST(TcpListener, NamesThePeerAddress)
{
    Served served;
    Client client(served.listener->port(), "127.0.0.7");
    ASSERT_TRUE(served.tally.waitFor([&] { return served.tally.connections.size() == 1; }));
    EXPECT_EQ(served.connection(0)->peerAddress(), "127.0.0.7");
}

}  // namespace
}  // namespace quillo::net
