#include "platform/net/TcpListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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

TEST(TcpListener, NamesThePeerAddress)
{
    Served served;
    Client client(served.listener->port(), "127.0.0.7");
    ASSERT_TRUE(served.tally.waitFor([&] { return served.tally.connections.size() == 1; }));
    EXPECT_EQ(served.connection(0)->peerAddress(), "127.0.0.7");
}

}  // namespace
}  // namespace quillo::net
