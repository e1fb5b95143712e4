/*
 * Runs a conversion service as a child process on this machine and chooses which service a
 * conversion talks to. currentConvertConfiguration makes the choice: a named service elsewhere is
 * taken as it is, one on loopback is probed with localServiceAnswers, and failing that
 * ensureRunning starts the app's own. Starting means preparing the key file, forking the program
 * and reading the address from its first line of output. One mutex guards the process id, address
 * and key, so a start or stop in progress holds up other callers.
 */
#include "quillo/cloud/LocalConvertService.h"

#include "quillo/storage/FileStore.h"

#include "platform/foundation/Companions.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace quillo::cloud {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const foundation::Logger& logger()
{
    static const foundation::Logger log("LocalConvertService");
    return log;
}

// What the service's first line must begin with; the rest of the line is its address.
constexpr std::string_view kListening = "listening on ";

// The port of "http://127.0.0.1:PORT" or "http://localhost:PORT" (a path may
// follow), else 0.
int localPort(std::string_view url)
{
    for (const std::string_view prefix : {std::string_view("http://127.0.0.1:"), std::string_view("http://localhost:")}) {
        if (!url.starts_with(prefix))
            continue;
        const std::string_view rest = url.substr(prefix.size());
        int port = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), port);
        // The number must be a real port and end the text or be followed by a slash: "8080" and
        // "8080/v1" give 8080, while "8080x", "0", "70000" and an empty port give 0. Callers take
        // 0 to mean that the address is not a local one.
        if (error != std::errc{} || port <= 0 || port > 65535 || (end != rest.data() + rest.size() && *end != '/'))
            return 0;
        return port;
    }
    return 0;
}

void writeAll(int fd, std::string_view text)
{
    // write may take only part of the text, so what it took is cut off and the rest tried again.
    // An interrupted call is repeated; a result of 0 counts as failure, or the loop might never
    // end.
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw std::runtime_error("cannot write the key file: " + std::string(std::strerror(errno)));
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

LocalConvertService::Settings LocalConvertService::standardSettings()
{
    Settings settings;
    // The first candidate that is a regular, executable file wins. When none is, program stays
    // empty and ensureRunning reports that instead of forking.
    for (const fs::path& candidate : foundation::companionCandidates(foundation::runningProgram(), "quillo-convert-service",
                                                                     "bin", fs::path("QuilloConvert") / "service")) {
        // With an error code, a candidate that cannot be examined is passed over instead of
        // throwing.
        std::error_code error;
        if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            settings.program = candidate;
            break;
        }
    }
    settings.keyFile = foundation::UserDefaults::standardPath().parent_path() / "convert-service.key";
    const fs::path caches = storage::FileStore::shared().cachesURL();
    settings.stateDir = caches / "convert-service";
    settings.log = caches / "convert-service.log";
    return settings;
}

LocalConvertService::LocalConvertService(Settings settings) : m_settings(std::move(settings)) { }

LocalConvertService::~LocalConvertService() { stop(); }

std::string LocalConvertService::keyFrom(const fs::path& keyFile)
{
    const fs::path folder = keyFile.parent_path();
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    {
        std::ifstream in(keyFile);
        std::string key;
        // Only the first line is the key, and getline drops the newline written after it below. An
        // existing key is kept, with its file's permissions narrowed again.
        if (in && std::getline(in, key) && !key.empty()) {
            ::chmod(keyFile.c_str(), 0600);
            return key;
        }
    }
    std::array<unsigned char, 32> random{};
    // A short or failed read throws, so a key is never made from the zeros the array starts with.
    if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size()))
        throw std::runtime_error("no random bytes for the key");
    std::string key;
    constexpr char kHex[] = "0123456789abcdef";
    for (const unsigned char byte : random) {
        // High half first: the byte 0xa7 becomes "a7", and 32 bytes become 64 digits.
        key += kHex[byte >> 4];
        key += kHex[byte & 15];
    }
    // Made whole beside it, owner-only from its creation, then renamed into place.
    const fs::path fresh = keyFile.string() + ".new";
    // A leftover from an interrupted attempt would make the O_EXCL open below fail.
    fs::remove(fresh);
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot make the key file: " + std::string(std::strerror(errno)));
    try {
        writeAll(fd, key + "\n");
    } catch (...) {
        ::close(fd);
        fs::remove(fresh);
        throw;
    }
    ::fsync(fd);
    ::close(fd);
    // The rename replaces the name in one step, after fsync has pushed the contents out, so a
    // reader finds either no usable key or the whole new one.
    fs::rename(fresh, keyFile);
    return key;
}

bool LocalConvertService::runs() const
{
    // Needed before waitpid, which takes 0 to mean any child in this process group.
    if (m_pid <= 0)
        return false;
    int status = 0;
    // WNOHANG gives 0 only while the child runs. If it has ended, this call also reaps it and
    // returns its id; later calls return -1. Both read as not running. Callers hold m_mutex, as
    // the function takes no lock itself.
    return ::waitpid(m_pid, &status, WNOHANG) == 0;
}

int LocalConvertService::pid() const
{
    std::lock_guard lock(m_mutex);
    return runs() ? m_pid : 0;
}

void LocalConvertService::stop()
{
    std::lock_guard lock(m_mutex);
    if (m_pid <= 0)
        return;
    // An ended child was reaped by this check, so no signal goes to an id the system may have
    // given to another process.
    if (runs()) {
        ::kill(m_pid, SIGTERM);
        // The service ends its jobs' process groups and stops within moments;
        // one that does not is killed.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        int status = 0;
        // Polls every 20 ms, for up to five seconds, and reaps the child as soon as it ends. The
        // wait after SIGKILL can block because that signal cannot be ignored.
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            ::poll(nullptr, 0, 20);
        }
    }
    // Forgetting the id makes a second stop, such as the destructor's, do nothing.
    m_pid = 0;
    m_baseURL.clear();
}

std::optional<CloudConvert::Configuration> LocalConvertService::ensureRunning(std::string* why)
{
    const auto failed = [why](std::string reason) -> std::optional<CloudConvert::Configuration> {
        logger().warning("the local conversion service cannot start: " + reason);
        if (why)
            *why = std::move(reason);
        return std::nullopt;
    };
    // Held through the whole start, up to startTimeout: of two conversions that begin together,
    // the second waits here and then finds the first one's service.
    std::lock_guard lock(m_mutex);
    if (runs() && !m_baseURL.empty())
        return CloudConvert::Configuration{m_baseURL, m_key};
    // Reached when nothing was started yet or the last service ended. The old address is dropped
    // because a new process picks a new port.
    m_pid = 0;
    m_baseURL.clear();
    if (m_settings.program.empty())
        return failed("quillo-convert-service is not installed beside the app");
    try {
        // Read before the fork because the child is given the same file, so both sides hold the
        // same key.
        m_key = keyFrom(m_settings.keyFile);
        fs::create_directories(m_settings.stateDir);
        ::chmod(m_settings.stateDir.c_str(), 0700);
    } catch (const std::exception& error) {
        return failed(error.what());
    }
    // The log is optional: if it cannot be opened, the child's standard error goes to /dev/null.
    const int log = ::open(m_settings.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    int out[2];
    // Close-on-exec keeps the original pipe ends out of the new program; the dup2 copy on its
    // standard output stays open. The parent closes its own write end after the fork, as otherwise
    // it would never see end of file when the child dies.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        if (log >= 0)
            ::close(log);
        return failed(std::string("no pipe: ") + std::strerror(errno));
    }
    // Strings and argv are built before the fork because allocating memory in the child of a
    // threaded process can deadlock. Port 0 lets the system choose a free port, which the first
    // line then reports.
    const std::string program = m_settings.program.string();
    const std::string keyFile = m_settings.keyFile.string();
    const std::string stateDir = m_settings.stateDir.string();
    const char* argv[] = {program.c_str(), "--listen", "127.0.0.1:0", "--key-file", keyFile.c_str(),
                          "--state-dir", stateDir.c_str(), nullptr};
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls safe after fork in a threaded process from here on.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id reveals that.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(devNull, 0);
        ::dup2(out[1], 1);
        ::dup2(log >= 0 ? log : devNull, 2);
        // A blocked signal mask survives exec, so it is cleared here; an inherited block on
        // SIGTERM would defeat stop.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(out[1]);
    if (devNull >= 0)
        ::close(devNull);
    if (log >= 0)
        ::close(log);
    if (child < 0) {
        ::close(out[0]);
        return failed(std::string("cannot start it: ") + std::strerror(errno));
    }
    m_pid = child;

    // Its first line names the address once it accepts connections.
    std::string line;
    // One deadline for the whole wait, so a line arriving in pieces does not extend it.
    const auto deadline = Clock::now() + m_settings.startTimeout;
    bool ended = false;
    while (line.find('\n') == std::string::npos && !ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd ready{out[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char buffer[256];
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file: the child exited, as after a failed exec, or closed its output. Waiting
        // longer would bring nothing.
        if (got <= 0)
            ended = true;
        else
            line.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    line = line.substr(0, line.find('\n'));
    // Both the wording and a loopback address with a port are required before the address is
    // accepted and paired with the key.
    if (!line.starts_with(kListening) || localPort(std::string_view(line).substr(kListening.size())) == 0) {
        if (runs())
            ::kill(m_pid, SIGKILL);
        // If runs() has already reaped the child, this returns at once with an error, which does
        // no harm.
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        return failed("it did not start listening; see " + m_settings.log.string());
    }
    // Set only once the service listens, so a filled address beside a running process marks it as
    // ready for the early return above.
    m_baseURL = line.substr(kListening.size());
    logger().info("started the local conversion service at " + m_baseURL);
    return CloudConvert::Configuration{m_baseURL, m_key};
}

bool localServiceAnswers(std::string_view baseURL, std::chrono::milliseconds timeout)
{
    const int port = localPort(baseURL);
    if (port == 0)
        return false;
    // Non-blocking, so connect returns at once and the poll below bounds the wait.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // The host name is not looked up: localhost too is tried at 127.0.0.1.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!answers && errno == EINPROGRESS) {
        pollfd ready{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        // Writable only means that the attempt is over. SO_ERROR tells how it went: 0 for
        // connected, an error such as ECONNREFUSED otherwise.
        answers = ::poll(&ready, 1, static_cast<int>(timeout.count())) == 1 &&
                  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    ::close(fd);
    return answers;
}

CloudConvert::Configuration currentConvertConfiguration(const foundation::UserDefaults& defaults,
                                                        std::string_view builtBaseURL, std::string_view builtAPIKey,
                                                        LocalConvertService* local)
{
    const CloudConvert::Configuration named = CloudConvert::configuration(defaults, builtBaseURL, builtAPIKey);
    // True for any string in the settings, even one that configuration rejects. Such a value
    // leaves baseURL empty, which gives port 0 below, so the unconfigured result is returned and
    // no local service quietly takes its place.
    const bool settingsNameOne = defaults.getJson(CloudConvert::kBaseURLKey).is_string();
    // A service of the build or of the user's own, anywhere but on this
    // machine's loopback: used as it stands, reachable or not.
    if ((settingsNameOne || !builtBaseURL.empty()) && localPort(named.baseURL.value_or("")) == 0)
        return named;
    // One on this machine that the settings name and that answers (started
    // by a script, or by another program of this user).
    if (named.isConfigured() && localServiceAnswers(*named.baseURL))
        return named;
    // Without a local service object, or when it cannot start, the caller gets the named
    // configuration, which may be unconfigured or not answering.
    if (local)
        if (auto own = local->ensureRunning())
            return *own;
    return named;
}

}  // namespace quillo::cloud
