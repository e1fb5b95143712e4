/*
 * Runs a LocalShareServer against a real avahi-daemon on a private D-Bus, and checks that its
 * advert can be browsed, resolves to the URL the server shows and goes away after stop(). The
 * daemons are started once for the suite, and a test is skipped with the reason when they could
 * not be. Two ways of waiting are used: pump() runs the main executor while it waits, for what the
 * server has to do itself, and waitFor() sleeps between probes, for what other processes do.
 */
#include "quillo/share/LocalShareServer.h"

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "tests/support/LibraryHomeTest.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace quillo::share {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using concurrency::MainExecutor;

// Probes before it looks at the deadline, so a condition that already holds returns at once. It
// blocks the thread and runs no executor work, so a condition that needs the main executor belongs
// in pump().
template <class Ready>
bool waitFor(Ready ready, std::chrono::seconds timeout = 60s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// A private system bus and an avahi-daemon on it, for this test program
// alone: the bus listens on a socket in a fresh folder, and this process (and
// the avahi tools it runs) find it through DBUS_SYSTEM_BUS_ADDRESS. The
// daemon answers on the machine's interfaces, loopback among them.
class PrivateAvahi {
public:
    // Returns null with the reason in whyNot when something needed is missing, so the suite can
    // skip and not fail.
    static std::unique_ptr<PrivateAvahi> start(std::string& whyNot)
    {
        if (::geteuid() != 0) {
            whyNot = "avahi-daemon needs root to run";
            return nullptr;
        }
        // /usr/sbin is tried too, since avahi-daemon is commonly installed there and a PATH may
        // lack it.
        for (const char* tool : {"dbus-daemon", "avahi-daemon", "avahi-browse"})
            if (!test::haveTool(tool) && ::access((std::string("/usr/sbin/") + tool).c_str(), X_OK) != 0) {
                whyNot = std::string(tool) + " is not installed (scripts/setup installs dbus, avahi-daemon, avahi-utils)";
                return nullptr;
            }
        // --check exits with 0 when a daemon is already running.
        if (test::runTool({"avahi-daemon", "--check"}).exitCode == 0) {
            whyNot = "the machine's own avahi-daemon runs: a private one cannot start beside it";
            return nullptr;
        }
        // mkdtemp writes the final name over the X's, so this must be a mutable string. With
        // "/bus" added the socket path is 28 bytes, well under the roughly 108 that a Unix socket
        // address holds on Linux.
        std::string pattern = "/tmp/quillo-avahi-XXXXXX";  // short: a socket path
        if (!::mkdtemp(pattern.data())) {
            whyNot = "no temporary folder";
            return nullptr;
        }
        // Owned before launch(), so a launch that fails halfway still stops what it started and
        // removes the folder through the destructor. The constructor is private, which rules out
        // make_unique.
        std::unique_ptr<PrivateAvahi> avahi(new PrivateAvahi(pattern));
        if (!avahi->launch(whyNot))
            return nullptr;
        return avahi;
    }

    // The daemon is stopped before the bus it is connected to. The error_code overload keeps a
    // failed removal from throwing out of a destructor.
    ~PrivateAvahi()
    {
        test::stopProcess(m_avahi);
        test::stopProcess(m_bus);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // avahi-browse's resolved lines for `type`, types as they stand (-k).
    static std::string browse(const std::string& type) { return test::runTool({"avahi-browse", "-rptk", type}).output; }

private:
    explicit PrivateAvahi(fs::path root) : m_root(std::move(root)) { }

    // The order is fixed: config files, bus, address in the environment, then the daemon that
    // connects to that bus.
    bool launch(std::string& whyNot)
    {
        const fs::path socket = m_root / "bus";
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // dbus-daemon reads it. The policy has to allow owning names and sending, or the daemon
        // could not offer its service on this bus.
        std::ofstream(m_root / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>system</type><listen>unix:path=" << socket.string() << "</listen>"
               "<auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
               "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n";
        // Only IPv4 on loopback is used. The host info and workstation records are switched off,
        // so the daemon adds no such entries of its own.
        std::ofstream(m_root / "avahi.conf") << "[server]\nuse-ipv4=yes\nuse-ipv6=no\nenable-dbus=yes\nallow-interfaces=lo\n"
                                                "[wide-area]\nenable-wide-area=no\n"
                                                "[publish]\npublish-hinfo=no\npublish-workstation=no\n";
        // With --nofork the started process stays the bus itself, so m_bus is the one to stop.
        m_bus = test::startProcess({"dbus-daemon", "--nofork", "--config-file=" + (m_root / "bus.conf").string()},
                                   m_root / "bus.log");
        if (m_bus == 0 || !waitFor([&] { return fs::exists(socket); })) {
            whyNot = "the private D-Bus did not start: " + log("bus.log");
            return false;
        }
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
        // Started after the variable is set, because a process receives its environment when it
        // starts.
        m_avahi = test::startProcess({"avahi-daemon", "--no-drop-root", "--no-chroot", "--no-rlimits", "-f",
                                      (m_root / "avahi.conf").string()},
                                     m_root / "avahi.log");
        if (m_avahi == 0 || !waitFor([&] { return log("avahi.log").find("Server startup complete") != std::string::npos; })) {
            whyNot = "avahi-daemon did not start: " + log("avahi.log");
            return false;
        }
        return true;
    }

    // A log that does not exist yet reads as an empty string, so launch() can poll it from the
    // start.
    std::string log(const char* name) const
    {
        std::ifstream in(m_root / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_root;
    // Process ids from startProcess; 0 means not started.
    int m_bus = 0;
    int m_avahi = 0;
};

class ShareAdvertTest : public test::LibraryHomeTest {
protected:
    // The static raw pointer takes over ownership here and TearDownTestSuite deletes it.
    static void SetUpTestSuite() { s_avahi = PrivateAvahi::start(s_whyNot).release(); }
    static void TearDownTestSuite()
    {
        delete s_avahi;
        s_avahi = nullptr;
    }

    // A skip in SetUp also keeps the test body from running, so tests may count on the daemon.
    void SetUp() override
    {
        if (!s_avahi)
            GTEST_SKIP() << "no avahi-daemon could be started here, so the advert is not checked: " << s_whyNot;
    }

    // ASSERT_TRUE returns from pump() only: a timeout marks the test failed, and the caller goes
    // on.
    void pump(const std::function<bool()>& done)
    {
        ASSERT_TRUE(MainExecutor::shared().runUntil(done, std::chrono::milliseconds(60000)));
    }


    static PrivateAvahi* s_avahi;
    static std::string s_whyNot;
};

PrivateAvahi* ShareAdvertTest::s_avahi = nullptr;
std::string ShareAdvertTest::s_whyNot;

TEST_F(ShareAdvertTest, ServiceIsSeenWhileRunningAndGoneAfterStop)
{
    // The process id keeps this name apart from that of another run.
    const std::string device = "advert-" + std::to_string(::getpid());
    const std::string browsed = "Quillo\\032on\\032" + device;  // avahi-browse escapes the spaces
    LocalShareServer server(LocalShareServer::Config{
        files_, store_, engine_, concurrency::Clock::system(), [] { return std::optional<std::string>("127.0.0.1"); },
        0, device});
    server.start();
    pump([&] { return server.localNetworkURL().has_value(); });
    const std::string port = std::to_string(server.state().port);

    // The daemon resolves our service to the host name the server shows.
    std::string line;
    // Each probe browses afresh, and the match stays in `line` for the checks below. Lines
    // starting with "=" are the resolved ones, which carry host and port; the semicolons around
    // the name make it match as a whole field.
    ASSERT_TRUE(waitFor([&] {
        std::istringstream lines(PrivateAvahi::browse("_http._tcp"));
        while (std::getline(lines, line))
            if (line.starts_with("=;") && line.find(";" + browsed + ";") != std::string::npos)
                return true;
        return false;
    }));
    // =;interface;protocol;name;type;domain;host;address;port;txt
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ';');)
        fields.push_back(field);
    ASSERT_GE(fields.size(), 9u) << line;
    EXPECT_EQ(fields[4], "_http._tcp");
    EXPECT_EQ(fields[8], port);
    EXPECT_EQ(server.localNetworkURL(), "http://" + fields[6] + ":" + port);

    // The advertised name is a Host the server answers.
    auto answer = std::async(std::launch::async, [&] {
        return test::runTool({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-H", "Host: " + fields[6] + ":" + port,
                              "http://127.0.0.1:" + port + "/"});
    });
    // wait_for(0s) only asks. std::launch::async matters here: a deferred future would never
    // report ready.
    pump([&] { return answer.wait_for(0s) == std::future_status::ready; });
    EXPECT_EQ(answer.get().output, "200");

    server.stop();
    EXPECT_FALSE(server.localNetworkURL());
    // The withdrawal reaches the browser through the daemon, so it is polled for and not expected
    // at once.
    EXPECT_TRUE(waitFor([&] { return PrivateAvahi::browse("_http._tcp").find(browsed) == std::string::npos; }))
        << "the service is still browsable after stop()";
}

}  // namespace
}  // namespace quillo::share
