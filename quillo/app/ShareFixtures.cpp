#include "quillo/app/ShareFixtures.h"

#include "quillo/app/AppShell.h"
#include "quillo/library/DocumentLibrary.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/share/NetworkSharePicker.h"
#include "quillo/share/NetworkShareScreen.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/FileStore.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

namespace quillo::app {

namespace {

using namespace std::chrono_literals;
using concurrency::MainExecutor;

// One request to the server from a thread of its own, the main executor
// running meanwhile so that the server can answer; the whole reply.
std::string exchange(std::uint16_t port, std::string request)
{
    // The request is moved into the task, so the thread works on its own copy while this function
    // runs the executor.
    auto reply = std::async(std::launch::async, [port, request = std::move(request)] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Bounds each receive to 20 seconds, so a server that goes quiet cannot hold the thread
        // for ever.
        timeval limit{20, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        std::string all;
        // A refused connection skips the exchange and leaves the reply empty, from which cookieOf
        // makes an empty string. Otherwise reading goes on until the server closes the connection,
        // a receive fails or the time limit strikes.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            char buffer[16384];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                all.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return all;
    });
    // Polls the future without blocking between turns of the executor. Waiting on the future
    // directly would stop the main executor, and with it the server that has to answer.
    MainExecutor::shared().runUntil([&] { return reply.wait_for(0s) == std::future_status::ready; }, 30s);
    return reply.get();
}

// `extra` holds whole header lines, each with its own CRLF, because the CRLF put after it is the
// blank line that ends the headers.
std::string post(std::uint16_t port, const std::string& target, const std::string& body, const std::string& extra = {})
{
    return exchange(port, "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body);
}

// The session cookie of a reply's Set-Cookie header, as a Cookie header line.
std::string cookieOf(const std::string& reply)
{
    // For example, "Set-Cookie: quillo_session=abc; Path=/" becomes "Cookie: quillo_session=abc"
    // and a CRLF: the copy starts at the cookie's name and stops before the semicolon.
    const std::size_t start = reply.find("quillo_session=");
    if (start == std::string::npos)
        return {};
    return "Cookie: " + reply.substr(start, reply.find(';', start) - start) + "\r\n";
}

// Held in a static, so the folder stays until the process ends, when QTemporaryDir removes it.
// Time on the clock passes only when a fixture advances it.
struct ShareSetup {
    QTemporaryDir home;
    concurrency::VirtualClock clock;
};

ShareSetup& shareSetup()
{
    static ShareSetup setup;
    // Set on every call, and before fixtureStore writes the library or builds its services, so
    // that both run with this home in the environment.
    qputenv("QUILLO_HOME", setup.home.path().toLocal8Bit());
    return setup;
}

// The store over the fixtures' own home, with the fixture library when asked.
storage::DocumentStore& fixtureStore(bool withLibrary)
{
    shareSetup();
    // The library is written at most once per process; passing false later does not take it away
    // again.
    static bool written = false;
    if (withLibrary && !written) {
        writeFixtureLibrary();
        written = true;
    }
    static AppServices services;
    return services.documentStore();
}

// Takes the screen through its stages in order and returns at the one asked for: started, paired,
// then either files received or a job waiting, and for "alert" the job carried on to the offer to
// send back. Each wait ends after 30 seconds at the latest.
share::NetworkShareScreen* shareScreen(FixtureContext& context, const QString& state)
{
    auto& setup = shareSetup();
    auto& store = fixtureStore(true);
    static kit::EmptyLibraryListing library;  // the fixtures show no library list
    // Only "failed" gets no address from the callback below; the other states get the loopback
    // address that exchange connects to.
    const bool failed = state == QLatin1String("failed");
    share::LocalShareServer::Config config{storage::FileStore::shared(), store, pdf::PDFEngine::shared(), setup.clock,
                                           [failed]() -> std::optional<std::string> {
                                               if (failed)
                                                   return std::nullopt;
                                               return "127.0.0.1";
                                           },
                                           0, "Fixture"};
    auto documents = concurrency::syncWait(store.allDocuments());
    // Vault documents go before the list is cut, so they take none of the three places. Of five
    // documents with one in the vault, four remain and three are offered; with only two left, the
    // size stays two.
    std::erase_if(documents, [](const storage::StoredDocument& document) { return document.isInVault(); });
    documents.resize(std::min<std::size_t>(documents.size(), 3));
    auto* screen = new share::NetworkShareScreen({config, library, {}}, documents, &context.owner);
    screen->appear();
    auto& main = MainExecutor::shared();
    // A failed start also leaves Starting, so this wait serves "failed" as well.
    main.runUntil([&] { return screen->state() != share::NetworkShareScreen::State::Starting; }, 30s);
    if (state == QLatin1String("starting")) {
        screen->enteredBackground();  // idle shows as starting does
        return screen;
    }
    if (state == QLatin1String("failed") || state == QLatin1String("pairing"))
        return screen;

    // The configuration gives port 0, so the port in use has to be read from the running server.
    const std::uint16_t port = screen->server().state().port;
    // As the code page's form and then the dashboard's script post: with the form token, then the request token.
    const auto& pairing = screen->server().pairing();
    // Two complete header lines, the session cookie and the request token, ready to be followed by
    // a Content-Type line in the `extra` of later posts.
    const std::string cookie = cookieOf(post(port, "/auth", "code=" + pairing.code + "&form=" + pairing.formToken)) +
                               "X-Quillo-Token: " + pairing.requestToken + "\r\n";
    main.runUntil([&] { return screen->isPaired(); }, 30s);
    if (state == QLatin1String("received")) {
        // A blank picture of 64 by 48 pixels is enough for a received file; if encoding fails, the
        // upload carries an empty one.
        const auto jpeg = imaging::encodeJPEG(imaging::Image(64, 48), 0.8).value_or(std::vector<std::uint8_t>{});
        std::string body;
        for (const auto& [name, data] :
             {std::pair<std::string, std::string>{"Holiday photo.jpg", std::string(jpeg.begin(), jpeg.end())},
              {"Shopping list.txt", "milk, eggs"}})
            body += "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name + "\"\r\n\r\n" + data +
                    "\r\n";
        // The boundary named in the header is B, so parts open with "--B" and the body must close
        // with "--B--".
        post(port, "/upload", body + "--B--\r\n", cookie + "Content-Type: multipart/form-data; boundary=B\r\n");
        main.runUntil([&] { return screen->hasReceived(); }, 30s);
        return screen;
    }
    // Needs at least one offered document, which the fixture library provides. Both "connected"
    // and "alert" get this job; "connected" stops once it is waiting.
    const std::string job = "{\"op\":\"signature\",\"fileIds\":[\"" + screen->server().offered().front().id + "\"]}";
    post(port, "/api/jobs", job, cookie + "Content-Type: application/json\r\n");
    main.runUntil([&] { return screen->hasWaitingJobs(); }, 30s);
    if (state == QLatin1String("alert")) {
        const auto waiting = screen->server().jobs().jobsWaitingOnPhone();
        screen->openJob(QString::fromStdString(waiting.front().id));
        // What the editor's save would do: the file grows.
        const auto file = storage::FileStore::shared().resolve(waiting.front().subject->relativePath);
        // Adds ten bytes after the end of the PDF. A line that starts with % is a comment in PDF,
        // so the pages are unaffected.
        foundation::files::writeFileAtomically(file, foundation::files::readFile(file) + "\n% signed\n");
        screen->editorClosed();
        // Waits until something is pending on the virtual clock before moving it: a delay begun
        // after the jump would have nothing to end it.
        main.runUntil([&] { return setup.clock.pendingCount() > 0; }, 30s);
        setup.clock.advance(share::NetworkShareScreen::kSendBackDelay);
        main.runUntil([&] { return screen->showsSendBack(); }, 30s);
    }
    return screen;
}

// Every state but "empty" has the fixture library written first. "level" also starts with two
// files chosen by relative path, one inside Work and one at the root.
share::NetworkSharePicker* sharePicker(FixtureContext& context, const QString& state)
{
    auto& store = fixtureStore(false);
    if (state != QLatin1String("empty"))
        fixtureStore(true);
    std::set<std::string> chosen;
    if (state == QLatin1String("level"))
        chosen = {"Work/Contract draft.pdf", "Receipt coffee.pdf"};
    auto* picker = new share::NetworkSharePicker(store, chosen, {}, &context.owner);
    // Listed before the picture is taken; the view shows these same levels.
    concurrency::syncWait(picker->load());
    // The empty name stands for the root level, and Work is the folder that the "level" picture
    // opens in.
    for (const char* folder : {"", "Work"})
        concurrency::syncWait(qobject_cast<share::PickerLevel*>(picker->makeLevel(QString::fromLatin1(folder)))->load());
    return picker;
}

}  // namespace

// Two schemes with six screen states and three chooser states make 18 fixtures, with names such as
// share-alert-dark and share-chooser-level-light. The lambdas copy the scheme and state strings,
// which are locals of the loops and gone by the time a fixture runs.
void addShareFixtures(FixtureRegistry& fixtures)
{
    for (const char* scheme : {"light", "dark"}) {
        const QString s = QString::fromLatin1(scheme);
        // Component Quillo.Share.NetworkShareScreenView.
        for (const char* state : {"starting", "failed", "pairing", "connected", "received", "alert"}) {
            const QString st = QString::fromLatin1(state);
            fixtures.add(QStringLiteral("share-%1-%2").arg(st, s), [s, st](FixtureContext& context) {
                usePreviewStyle(s);
                context.properties.insert(QStringLiteral("screen"),
                                          QVariant::fromValue<QObject*>(shareScreen(context, st)));
            });
        }
        // Component Quillo.Share.NetworkSharePickerView.
        for (const char* state : {"root", "level", "empty"}) {
            const QString st = QString::fromLatin1(state);
            fixtures.add(QStringLiteral("share-chooser-%1-%2").arg(st, s), [s, st](FixtureContext& context) {
                usePreviewStyle(s);
                context.properties.insert(QStringLiteral("picker"),
                                          QVariant::fromValue<QObject*>(sharePicker(context, st)));
                // Only this state sets a start folder; for "root" and "empty" the property is
                // absent.
                if (st == QLatin1String("level"))
                    context.properties.insert(QStringLiteral("startFolder"), QStringLiteral("Work"));
            });
        }
    }
}

}  // namespace quillo::app
