/*
 * Runs the app inside the test process and works it through its window with mouse, touch, wheel
 * and key events. The constructor makes a private home and points the environment at it; drive
 * then starts the app and calls the caller's walk from the hook that reports the window, so the
 * walk runs within the app's own event loop. The helpers there find items by object name or text,
 * wait by pumping events, and throw RoadFailure, which drive catches and reports once the app has
 * ended. The message handler and the watchdog thread share the Impl with the walk, so its lists
 * and flags have mutexes.
 */
#include "tests/roads/Road.h"

#include "quillo/app/RunApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJSValue>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <fstream>
#include <sstream>
#include <mutex>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quillo::roads {

namespace {

// Mesa's OpenGL drivers (the DRI modules libGL loads for the window) are
// unloaded when the app closes its display, and leave memory of their own
// behind; once unloaded, LeakSanitizer cannot name the frames that made it.
// Marked never to be unloaded, they are named, and their lines in
// tests/sanitizers/lsan.supp pass over them.
void keepGlDriversLoaded()
{
    // The names are copied during the walk and the modules reopened after it. RTLD_NOLOAD makes
    // dlopen act on a module only if it is loaded already, and RTLD_NODELETE then holds for the
    // rest of the process, so the returned handle need not be kept.
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            // A string_view cannot be built from a null pointer, so a module without a name counts
            // as an empty one and matches nothing.
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/dri/") != std::string_view::npos && name.ends_with("_dri.so"))
                static_cast<std::vector<std::string>*>(found)->emplace_back(name);
            // Zero lets the walk go on to the next module; another value would end it at the
            // first.
            return 0;
        },
        &drivers);
    // Outside the walk of the loaded modules, which holds the loader's lock.
    for (const std::string& driver : drivers)
        ::dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

using Clock = std::chrono::steady_clock;

// The step a crash or a hang is reported with: written by `step`, read by a
// signal handler, so a plain buffer.
char g_crashNote[600] = "road: the app crashed before its window showed\n";

// The road's private X server, ended when the process dies of a signal (no
// destructor runs then).
volatile pid_t g_privateDisplay = 0;

// May interrupt code that holds a lock or is inside the allocator, so it writes a message
// formatted beforehand with plain write instead of using stdio or strings. Raising the signal
// again under its default action makes the process still end by that signal, as the test runner
// expects to see.
void onFatalSignal(int signal)
{
    const ssize_t ignored = ::write(STDERR_FILENO, g_crashNote, std::strlen(g_crashNote));
    (void)ignored;
    // Zero means no private server, and kill with pid 0 would signal this process's whole group.
    if (g_privateDisplay > 0)
        ::kill(g_privateDisplay, SIGTERM);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Formats the message ahead of time, since the signal handler cannot. A long step is cut to fit
// the buffer, which stays terminated: at most 599 characters are kept.
void noteStep(const std::string& road, const std::string& step)
{
    std::snprintf(g_crashNote, sizeof g_crashNote, "road %s: the app crashed during the step \"%s\"\n", road.c_str(),
                  step.c_str());
}

QString describe(const QQuickItem& item)
{
    return QStringLiteral("\"%1\" (%2)").arg(item.objectName(), QString::fromLatin1(item.metaObject()->className()));
}

std::string text(const QString& s) { return s.toStdString(); }

// A private X server for a road run without $DISPLAY: Xvfb picks a free
// display number and writes it to the pipe it is given.
struct PrivateDisplay {
    // Zero while no server runs; stop relies on that, so it can be called twice or without a
    // start.
    pid_t pid = 0;
    std::string name;

    // Returns true once the server has told its display number, with `name` ready for $DISPLAY. A
    // failed pipe, a failed spawn or no number within 20 seconds gives false, and no server is
    // left running.
    bool start(const std::filesystem::path& log)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        // The child inherits the pipe's write end under the same descriptor number, so the number
        // can be handed over as an argument.
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> argv{"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                      "-noreset"};
        // These pointers lead into the strings of `argv`, which must stay unchanged until the
        // spawn. The list ends with a null pointer, as exec demands.
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child in the order they are added. Standard output must be opened
        // on the log before it is duplicated onto standard error, or the errors would go
        // elsewhere.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int rc = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, args.data(), environ);
        // The parent's copy of the write end is closed next. While it stayed open, a server that
        // died early would give the read below no end of file, and the loop would wait out its
        // full 20 seconds.
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            // After a failed spawn the pid's value is not defined, and stop must not signal some
            // other process.
            pid = 0;
            return false;
        }
        // The number arrives once the server listens.
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        const auto deadline = Clock::now() + 20s;
        // The number may arrive in pieces, so reading goes on to the newline: "1" and then "2\n"
        // make 12. Each poll lasts at most 200 ms so that the deadline is looked at even when
        // nothing comes.
        while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
            if (::poll(&wait, 1, 200) > 0) {
                char buffer[32];
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                // Zero is the end of the pipe: the server has gone without finishing its line.
                if (n <= 0)
                    break;
                number.append(buffer, static_cast<std::size_t>(n));
            }
        }
        ::close(fds[0]);
        // Leaves the digits alone, so that "99\n" becomes the display name ":99".
        while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
            number.pop_back();
        if (number.empty()) {
            stop();
            return false;
        }
        name = ":" + number;
        g_privateDisplay = pid;
        return true;
    }

    void stop()
    {
        if (pid > 0)
            test::stopProcess(pid, 5s);
        pid = 0;
        g_privateDisplay = 0;
    }
};

}  // namespace

// State of one road, used by three parties: the walk on the app's thread, the message handler on
// whichever thread prints, and the watchdog. The watchdog has to be joined before this is
// destroyed, because destroying a running std::thread ends the process.
struct Road::Impl {
    test::TestHome root;
    std::string roadName;
    std::filesystem::path artifacts;
    PrivateDisplay display;
    // Set only while the walk runs. Null before and after, which window() and screenshot() test
    // for.
    QQuickWindow* window = nullptr;
    // Made by the first touch drag, used again by later ones, and deleted by drive before the app
    // quits.
    QPointingDevice* touchScreen = nullptr;
    std::string step = "start the app";
    bool driven = false;

    // QML warnings, with the step each arrived in; `reported` counts those
    // already turned into a failure.
    std::mutex warningsMutex;
    // Only grows during a road; entries before index `reported` have been thrown already.
    std::vector<std::string> warnings;
    std::size_t reported = 0;
    QtMessageHandler previousHandler = nullptr;

    // The hang guard.
    std::mutex watchMutex;
    std::condition_variable watchWake;
    bool watchDone = false;
    std::thread watchdog;

    // Throws the warnings that came since the last call, joined by newlines. With three warnings
    // and `reported` at 1, the second and third are thrown and `reported` becomes 3. Moving the
    // count on before the throw keeps drive's last check, after the app has ended, from reporting
    // the same warnings again.
    void checkWarnings()
    {
        std::string message;
        {
            std::lock_guard lock(warningsMutex);
            for (; reported < warnings.size(); ++reported)
                message += (message.empty() ? "" : "\n") + warnings[reported];
        }
        if (!message.empty())
            throw RoadFailure("QML warning: " + message);
    }
};

namespace {

// Qt's message handler is a plain function without a data pointer, so it reaches the road through
// this. Drive sets it before it installs the handler and clears it after the former handler is
// back.
Road::Impl* g_current = nullptr;

// Every warning, critical or fatal message Qt prints fails the road.
void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only records a warning and does not throw: the message may come from another thread or from
    // deep inside Qt, where an exception must not pass. The next checkWarnings in the walk turns
    // it into a failure.
    Road::Impl* road = g_current;
    if (road && road->previousHandler)
        road->previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
    // Debug and info messages have been printed by now and do not count against the road.
    if (!road || type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::lock_guard lock(road->warningsMutex);
    // A named category is put in front, as "[qt.qml] "; a missing one or "default" adds nothing.
    std::string where = context.category && std::strcmp(context.category, "default") != 0
                            ? std::string("[") + context.category + "] "
                            : std::string();
    road->warnings.push_back("during the step \"" + road->step + "\": " + where + message.toStdString());
}

}  // namespace

// Sets the process environment, so it has to come before drive starts the app. The runtime folder
// is made private to its owner, as the XDG base directory specification asks of XDG_RUNTIME_DIR.
Road::Road() : m_impl(std::make_unique<Impl>())
{
    // Null when no test is running; the road then goes by a plain name.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_impl->roadName = info ? std::string(info->test_suite_name()) + "." + info->name() : "road";
    const auto& base = m_impl->root.path();
    for (const char* folder : {"quillo", "user", "outside", "config", "data", "cache", "runtime", "opener"})
        std::filesystem::create_directories(base / folder);
    ::chmod((base / "runtime").c_str(), 0700);
    // For documents a road puts in the library before the app starts.
    std::filesystem::create_directories(base / "quillo" / "Documents");
    ::setenv("QUILLO_HOME", (base / "quillo").c_str(), 1);
    ::setenv("HOME", (base / "user").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (base / "runtime").c_str(), 1);
    // The same dialogs and look on every machine: Qt's own file chooser,
    // never a desktop's.
    ::setenv("QT_QPA_PLATFORMTHEME", "generic", 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("DESKTOP_SESSION");
    ::unsetenv("QT_STYLE_OVERRIDE");
    // The folder of handOff's stand-in for the desktop's opener, empty until
    // then; set before the app starts, as its threads read the environment.
    const char* path = std::getenv("PATH");
    ::setenv("PATH", ((base / "opener").string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    // An absolute path fixed here, so a later change of working directory does not move the
    // screenshots.
    m_impl->artifacts = std::filesystem::current_path() / "road-artifacts";
}

// PrivateDisplay has no destructor of its own, so without this call the X server would outlive the
// test. It also covers the early returns from drive.
Road::~Road()
{
    m_impl->display.stop();
}

std::filesystem::path Road::home() const { return m_impl->root.path() / "quillo"; }
std::filesystem::path Road::documents() const { return home() / "Documents"; }
std::filesystem::path Road::outside() const { return m_impl->root.path() / "outside"; }
std::filesystem::path Road::userHome() const { return m_impl->root.path() / "user"; }

// Gives paths relative to the documents folder, sorted because a directory is walked in no set
// order and tests compare the whole list. Names that start with a dot are left out together with
// all that lies below them: "a/b.pdf" is listed, "a/.cache/x" is not.
std::vector<std::filesystem::path> Road::libraryFiles() const
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (auto entry = fs::recursive_directory_iterator(documents()); entry != fs::recursive_directory_iterator();
         ++entry) {
        if (entry->path().filename().string().starts_with('.')) {
            // Has to be said before the iterator moves on, as it is the increment that would enter
            // the folder.
            if (entry->is_directory())
                entry.disable_recursion_pending();
            continue;
        }
        if (entry->is_regular_file())
            files.push_back(fs::relative(entry->path(), documents()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Starts the app and returns when it has ended; runApp blocks on this thread, and the walk is
// called from within it. Failures in the walk are kept as text until then. The ASSERT checks
// return from here before the app starts, so a caller must not take a return to mean that the walk
// ran.
void Road::drive(const std::function<void()>& walk, const Start& start)
{
    // Held per process and not per Road, so a second Road object in the same test program is
    // turned away too.
    static bool s_driven = false;
    ASSERT_FALSE(s_driven) << "a road starts the app once per process: run roads through ctest, or one at a time "
                              "with --gtest_filter";
    s_driven = true;
    m_impl->driven = true;

    std::vector<std::string> argv{"quillo", "-platform", start.platform == Platform::xcb ? "xcb" : "offscreen"};
    // An X server of the road's own: roads that shared one would take the
    // keyboard focus from each other as their windows open.
    if (start.platform == Platform::xcb &&
        (qEnvironmentVariableIsEmpty("QUILLO_ROAD_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))) {
        // The road uses the caller's display only when both variables are set: $DISPLAY alone
        // still leads here.
        ASSERT_TRUE(m_impl->display.start(m_impl->root.path() / "xvfb.log"))
            << "Xvfb could not be started (scripts/setup installs it)";
        ::setenv("DISPLAY", m_impl->display.name.c_str(), 1);
    }
    argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
    // The pointers lead into the strings of `argv`, so nothing may be added to it from here on.
    // The closing null is not part of the count given to runApp.
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);

    // SIGABRT is among them so that the watchdog's abort also prints the step and ends the private
    // X server.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, onFatalSignal);
    noteStep(m_impl->roadName, m_impl->step);
    // Ends the process if the road takes longer than its budget, since a stuck main thread cannot
    // be made to return. The predicate covers both a wake-up without cause and a road that
    // finishes before the wait begins. The thread uses the Impl through a plain pointer, which is
    // why drive joins it before it returns.
    m_impl->watchdog = std::thread([impl = m_impl.get(), budget = start.budget] {
        std::unique_lock lock(impl->watchMutex);
        if (impl->watchWake.wait_for(lock, budget, [impl] { return impl->watchDone; }))
            return;
        std::fprintf(stderr, "road %s hung: still in the step \"%s\" after %lld s\n", impl->roadName.c_str(),
                     impl->step.c_str(), static_cast<long long>(budget.count()));
        std::fflush(stderr);
        std::abort();
    });

    g_current = m_impl.get();
    m_impl->previousHandler = qInstallMessageHandler(onMessage);

    std::string failure;
    bool walked = false;
    quillo::app::AppHooks hooks;
    // The lambda refers to locals of drive; they outlive it because runApp returns before they go.
    hooks.shown = [&](QQuickWindow& window) {
        if (walked) {
            // The app tells its root (and a link given at start) once.
            ADD_FAILURE() << m_impl->roadName << ": the app reported its first frame twice";
            return;
        }
        m_impl->window = &window;
        walked = true;
        keepGlDriversLoaded();
        try {
            // Warnings from the start-up fail the road here, before the walk, under the step
            // "start the app".
            m_impl->checkWarnings();
            if (start.platform == Platform::xcb) {
                // An X server grants activation some time after it is asked, and typed keys need
                // an active window to reach the item with focus.
                window.requestActivate();
                waitUntil([&] { return window.isActive(); }, "the window becomes active");
            }
            walk();
            // Gives late warnings of the last step time to arrive while that step's name still
            // stands.
            settle(100ms);
            m_impl->checkWarnings();
        } catch (const RoadFailure& error) {
            // Exceptions are stopped here because they must not travel through Qt's event loop.
            // The picture is taken now, while the window is still set.
            failure = "step \"" + m_impl->step + "\": " + error.what();
            screenshot("failed");
        } catch (const std::exception& error) {
            failure = "step \"" + m_impl->step + "\": unexpected exception: " + error.what();
        }
        m_impl->step = "quit the app";
        noteStep(m_impl->roadName, m_impl->step);
        // Called a second time for drivers that were loaded during the walk.
        keepGlDriversLoaded();
        // The touch screen the walk made is the road's: it goes while the
        // app, whose device list holds it, is still there.
        delete m_impl->touchScreen;
        m_impl->touchScreen = nullptr;
        m_impl->window = nullptr;
        // Only asks the loop to end: runApp returns after this hook has returned and the app has
        // shut down.
        QCoreApplication::quit();
    };
    const int status = quillo::app::runApp(static_cast<int>(argv.size()), args.data(), hooks);

    qInstallMessageHandler(m_impl->previousHandler);
    g_current = nullptr;
    {
        // The flag changes under the watchdog's mutex, so the change cannot fall between its test
        // of the flag and its going to sleep, where the wake-up would be lost.
        std::lock_guard lock(m_impl->watchMutex);
        m_impl->watchDone = true;
    }
    m_impl->watchWake.notify_all();
    m_impl->watchdog.join();
    // A crash after this point is no longer blamed on the road's last step.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, SIG_DFL);

    EXPECT_TRUE(walked) << "the app ended (status " << status << ") before its window showed";
    EXPECT_EQ(status, 0) << "the app's exit status";
    if (!failure.empty())
        ADD_FAILURE() << m_impl->roadName << " failed at " << failure;
    // Warnings while the app shut down.
    try {
        m_impl->checkWarnings();
    } catch (const RoadFailure& error) {
        ADD_FAILURE() << m_impl->roadName << ": " << error.what();
    }
}

// Warnings are checked before the name changes, so those of the step just ended are thrown under
// it. The new name then goes to the warnings, the watchdog's report, the crash note and the log.
void Road::step(const std::string& what)
{
    m_impl->checkWarnings();
    m_impl->step = what;
    noteStep(m_impl->roadName, what);
    std::fprintf(stderr, "road: %s\n", what.c_str());
}

void Road::fail(const std::string& message) const { throw RoadFailure(message); }

QQuickWindow& Road::window() const
{
    if (!m_impl->window)
        throw RoadFailure("the app's window is not showing (window() used outside the walk)");
    return *m_impl->window;
}

namespace {

// Goes depth first, a parent before its children and those in their stacking list's order, so the
// first hit is the outermost one. An item's visibility takes in that of its parents, so a hidden
// item's whole subtree can be passed over.
void collect(QQuickItem* item, const QString& name, bool visibleOnly, std::vector<QQuickItem*>& out)
{
    if (visibleOnly && !item->isVisible())
        return;
    if (item->objectName() == name)
        out.push_back(item);
    for (QQuickItem* child : item->childItems())
        collect(child, name, visibleOnly, out);
}

// The same walk, with hidden items left out in each case. An item named exactly like the prefix
// matches as well.
void collectPrefixed(QQuickItem* item, const QString& prefix, std::vector<QQuickItem*>& out)
{
    if (!item->isVisible())
        return;
    if (item->objectName().startsWith(prefix))
        out.push_back(item);
    for (QQuickItem* child : item->childItems())
        collectPrefixed(child, prefix, out);
}

// Reads the "text" property, whatever the item's type; an item without one gives an invalid value
// and is passed by. As parents come first, a button reading "Open" is found before the label
// inside it.
QQuickItem* firstWithText(QQuickItem* item, const QString& wanted, bool whole)
{
    if (!item->isVisible())
        return nullptr;
    const QVariant value = item->property("text");
    if (value.isValid() && (whole ? value.toString() == wanted : value.toString().contains(wanted)))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = firstWithText(child, wanted, whole))
            return found;
    return nullptr;
}

// Flickable, ListView, GridView and the views built on them.
bool isFlickable(const QQuickItem* item) { return item->inherits("QQuickFlickable"); }

}  // namespace

// Looks at the scene as it is now, without waiting; null when nothing visible has the name. Use
// item() to wait.
QQuickItem* Road::find(const QString& objectName, QQuickItem* within) const
{
    std::vector<QQuickItem*> found;
    collect(within ? within : window().contentItem(), objectName, true, found);
    return found.empty() ? nullptr : found.front();
}

std::vector<QQuickItem*> Road::findPrefixed(const QString& prefix, QQuickItem* within) const
{
    std::vector<QQuickItem*> found;
    collectPrefixed(within ? within : window().contentItem(), prefix, found);
    return found;
}

// Takes hidden items too, which lets item() tell a hidden one from one that does not exist.
std::vector<QQuickItem*> Road::findAll(const QString& objectName, QQuickItem* within) const
{
    std::vector<QQuickItem*> found;
    collect(within ? within : window().contentItem(), objectName, false, found);
    return found;
}

// Waits for a visible item and throws when none comes. The name is looked up before the deadline
// is tested, so a zero timeout still gives one try. The reference holds only while the app keeps
// the item, so a caller that pumps events afterwards should guard it.
QQuickItem& Road::item(const QString& objectName, QQuickItem* within, std::chrono::milliseconds timeout)
{
    // Settling may delete the item searched in; the guarded pointer notices before it is used
    // again.
    QPointer<QQuickItem> scope(within);
    QQuickItem* found = nullptr;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (within && !scope)
            fail("the item searched in went away while waiting for \"" + text(objectName) + "\"");
        found = find(objectName, within);
        if (found || Clock::now() >= deadline)
            break;
        settle(20ms);
    }
    if (!found) {
        const bool hidden = !findAll(objectName, within).empty();
        fail("no visible item \"" + text(objectName) + "\"" + (hidden ? " (one exists but is hidden)" : "") +
             (within ? " inside " + text(describe(*within)) : std::string()) + " after " +
             std::to_string(timeout.count()) + " ms");
    }
    return *found;
}

QQuickItem* Road::findText(const QString& wanted, QQuickItem* within) const
{
    return firstWithText(within ? within : window().contentItem(), wanted, true);
}

// `found` is set on return, since waitUntil either sees the condition come true or throws.
QQuickItem& Road::itemWithText(const QString& wanted, QQuickItem* within, std::chrono::milliseconds timeout)
{
    QQuickItem* found = nullptr;
    waitUntil([&] { return (found = findText(wanted, within)) != nullptr; },
              "an item reading \"" + text(wanted) + "\" shows", timeout);
    return *found;
}

QQuickItem* Road::findContainingText(const QString& part, QQuickItem* within) const
{
    return firstWithText(within ? within : window().contentItem(), part, false);
}

QQuickItem& Road::itemContainingText(const QString& part, QQuickItem* within, std::chrono::milliseconds timeout)
{
    QQuickItem* found = nullptr;
    waitUntil(
        [&] { return (found = findContainingText(part, within)) != nullptr; },
        "an item whose text holds \"" + text(part) + "\" shows", timeout);
    return *found;
}

namespace {

// Scene coordinates are those of the window, which the event helpers take: an unscaled item of 100
// by 40 placed at (20, 60) gives (70, 80).
QPointF centreInWindow(const QQuickItem& item)
{
    return item.mapToScene(QPointF(item.width() / 2, item.height() / 2));
}

}  // namespace

void Road::tapAtWindow(QPointF point) { tapIn(window(), point); }

// Points on the right or bottom edge count as outside: in a window 400 wide, x = 399 is in and x =
// 400 is not. Events are pumped between press and release so that the app sees a held press first,
// and after the release so that its answer has begun; the tapped item may be gone by then.
void Road::tapIn(QQuickWindow& w, QPointF point)
{
    if (point.x() < 0 || point.y() < 0 || point.x() >= w.width() || point.y() >= w.height())
        fail("the point (" + std::to_string(point.x()) + ", " + std::to_string(point.y()) +
             ") lies outside the window");
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, point.toPoint());
    settle(30ms);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, point.toPoint());
    settle(60ms);
}

// Taps a point given in the item's own coordinates. The order matters: the point is mapped to the
// window only after the item has stopped moving and its pages are in place, or the tap would land
// where the item used to be.
void Road::tapAt(QQuickItem& target, QPointF offset)
{
    QPointer<QQuickItem> guard(&target);
    if (!target.isVisible())
        fail("the item " + text(describe(target)) + " is not visible");
    if (!target.isEnabled())
        fail("the item " + text(describe(target)) + " is disabled");
    // As a person waits for a sliding cover to come to rest before tapping.
    QRectF rest = target.mapRectToScene(QRectF(0, 0, target.width(), target.height()));
    // Two equal readings 40 ms apart count as rest. After 60 rounds, some 2.4 seconds, an item
    // that keeps moving is tapped where it is then.
    for (int i = 0; i < 60; ++i) {
        settle(40ms);
        if (!guard)
            fail("the item went away before it could be tapped");
        const QRectF now = target.mapRectToScene(QRectF(0, 0, target.width(), target.height()));
        if (now == rest)
            break;
        rest = now;
    }
    // A stack view's push and pop move their pages with animators, which
    // leave the item's position alone until they end, and take no input
    // meanwhile: the tap waits for every stack the item lies in.
    const auto stacksBusy = [&] {
        for (QQuickItem* up = guard; up; up = up->parentItem())
            if (up->inherits("QQuickStackView") && up->property("busy").toBool())
                return true;
        return false;
    };
    // An item that goes away ends this wait as well, and the check after it reports that.
    waitUntil([&] { return !guard || !stacksBusy(); }, "the page moves into place", 10s);
    if (!guard)
        fail("the item went away before it could be tapped");
    const QPointF point = target.mapToScene(offset);
    // The app's window, or another the road shows beside it (the widgets').
    QQuickWindow& w = target.window() ? *target.window() : window();
    if (point.x() < 0 || point.y() < 0 || point.x() >= w.width() || point.y() >= w.height())
        fail("the item " + text(describe(target)) + " lies outside the window (scroll it into view first)");
    tapIn(w, point);
}

void Road::tap(QQuickItem& target) { tapAt(target, QPointF(target.width() / 2, target.height() / 2)); }

void Road::tap(const QString& objectName, QQuickItem* within)
{
    // A view may make the item anew while it settles (a list whose rows
    // change): the one with that name then is tapped.
    for (int attempt = 0;; ++attempt) {
        QQuickItem& target = item(objectName, within);
        QPointer<QQuickItem> guard(&target);
        try {
            tap(target);
            return;
        } catch (const RoadFailure&) {
            // If the item still exists, the failure is about the item itself and goes to the
            // caller. If it was destroyed, its name is looked up again, for five tries in all.
            if (guard || attempt == 4)
                throw;
        }
    }
}

// The hold is spent pumping events, so the app's own press-and-hold timer can fire. Unlike a tap,
// this does not wait for the item to come to rest; the caller sees to that.
void Road::longPress(QQuickItem& target, std::chrono::milliseconds hold)
{
    const QPoint point = centreInWindow(target).toPoint();
    QTest::mousePress(&window(), Qt::LeftButton, Qt::NoModifier, point);
    settle(hold);
    QTest::mouseRelease(&window(), Qt::LeftButton, Qt::NoModifier, point, 0);
    settle(60ms);
}

// Moves in equal parts so that the app sees a drag and not a jump: from x = 100 to 220 in 4 steps
// passes 130, 160, 190 and 220. `heldUntil` is awaited between the press and the first move, for
// drags that begin only once a hold has taken effect. With no steps the press is released at `to`
// directly.
void Road::dragWindow(QPointF from, QPointF to, int steps, const std::function<bool()>& heldUntil)
{
    QQuickWindow& w = window();
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    settle(20ms);
    if (heldUntil)
        waitUntil(heldUntil, "the held press takes effect");
    for (int i = 1; i <= steps; ++i) {
        const QPointF at = from + (to - from) * (double(i) / steps);
        QTest::mouseMove(&w, at.toPoint(), 16);
        settle(16ms);
    }
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 16);
    settle(60ms);
}

void Road::drag(QQuickItem& target, QPointF delta, int steps)
{
    const QPointF from = centreInWindow(target);
    dragWindow(from, from + delta, steps);
}

// The finger's counterpart of dragWindow, with the same path and the same place for `heldUntil`.
// The touch device is made once and kept, and finger 0 is used throughout so that press, moves and
// release belong to one touch.
void Road::touchDragWindow(QPointF from, QPointF to, int steps, const std::function<bool()>& heldUntil)
{
    if (!m_impl->touchScreen)
        m_impl->touchScreen = QTest::createTouchDevice();
    QQuickWindow& w = window();
    // The temporary event sequence is sent when it is destroyed at the end of the statement, so
    // each of these statements delivers one touch event.
    QTest::touchEvent(&w, m_impl->touchScreen).press(0, from.toPoint(), &w);
    settle(20ms);
    if (heldUntil)
        waitUntil(heldUntil, "the held finger takes effect");
    for (int i = 1; i <= steps; ++i) {
        QTest::touchEvent(&w, m_impl->touchScreen).move(0, (from + (to - from) * (double(i) / steps)).toPoint(), &w);
        settle(16ms);
    }
    QTest::touchEvent(&w, m_impl->touchScreen).release(0, to.toPoint(), &w);
    settle(60ms);
}

void Road::touchDrag(QQuickItem& target, QPointF delta, int steps)
{
    const QPointF from = centreInWindow(target);
    touchDragWindow(from, from + delta, steps);
}

// Sends the event to the window, which passes it to what lies under the target's centre. The pixel
// delta is left empty, so the angle is what scrolls; in Qt's units one notch of a common mouse
// wheel is 120.
void Road::wheel(QQuickItem& target, QPoint angleDelta, Qt::KeyboardModifiers modifiers)
{
    QQuickWindow& w = window();
    const QPointF at = centreInWindow(target);
    QWheelEvent event(at, w.mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(&w, &event);
    settle(30ms);
}

// Scrolls before tapping because tapAt refuses a point outside the window.
void Road::openTile(const char* key)
{
    step(std::string("open the tile ") + key + " in the Tools tab");
    tap(names::tab("tools"));
    QQuickItem& tile = item(names::tile(key));
    scrollIntoView(tile);
    tap(tile);
}

// Swipes the nearest scrolling ancestor until the whole item shows in it, for up to 80 swipes.
// Scrolling views further out are not moved.
void Road::scrollIntoView(QQuickItem& target)
{
    QPointer<QQuickItem> guard(&target);
    QQuickItem* flickable = target.parentItem();
    while (flickable && !isFlickable(flickable))
        flickable = flickable->parentItem();
    if (!flickable)
        fail("the item " + text(describe(target)) + " is in no scrolling view");
    // The view is cut to the window, so a part of it that hangs over the edge does not count as
    // showing. An item larger than that area can never be contained, and ends in the failure after
    // the loop.
    const auto inView = [&] {
        const QRectF itemRect = target.mapRectToScene(QRectF(0, 0, target.width(), target.height()));
        const QRectF viewRect = flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height()))
                                    .intersected(QRectF(0, 0, window().width(), window().height()));
        return viewRect.contains(itemRect);
    };
    for (int i = 0; i < 80 && !inView(); ++i) {
        if (!guard)
            fail("the item went away while it was scrolled into view");
        const QRectF itemRect = target.mapRectToScene(QRectF(0, 0, target.width(), target.height()));
        const QRectF viewRect = flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height()))
                                    .intersected(QRectF(0, 0, window().width(), window().height()));
        // A slow swipe, as a finger moves the list; it stops where released.
        const bool sideways = itemRect.left() < viewRect.left() || itemRect.right() > viewRect.right();
        const QPointF from = viewRect.center();
        // The finger moves against the wanted direction: an item below the view needs a swipe
        // upwards, so -1. A swipe spans at most half the view: 150 in a view 300 high, and the cap
        // of 240 in one 600 high.
        QPointF by;
        if (sideways)
            by = QPointF(itemRect.right() > viewRect.right() ? -1 : 1, 0) * std::min(160.0, viewRect.width() / 2);
        else
            by = QPointF(0, itemRect.bottom() > viewRect.bottom() ? -1 : 1) * std::min(240.0, viewRect.height() / 2);
        QQuickWindow& w = window();
        QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        for (int move = 1; move <= 16; ++move) {
            QTest::mouseMove(&w, (from + by * (move / 16.0)).toPoint(), 16);
            settle(16ms);
        }
        // Held still before the release, so the list does not fly on.
        settle(150ms);
        QTest::mouseMove(&w, (from + by).toPoint(), 150);
        QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, (from + by).toPoint(), 16);
        settle(30ms);
        // The view may still coast or spring back from its end, and the next inView has to measure
        // a list at rest.
        waitUntil([&] { return !flickable->property("moving").toBool(); }, "the list stops moving", 5s);
    }
    if (!inView())
        fail("the item " + text(describe(target)) + " could not be scrolled into view");
}

// Printable ASCII goes as true key presses with key codes. Other characters, such as "é", go as an
// event that carries only the text. The keys reach whichever item has the focus, so the field must
// have it first.
void Road::typeText(const QString& input)
{
    for (const QChar c : input) {
        if (c.unicode() < 0x80 && c.isPrint())
            QTest::keyClick(&window(), char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, &window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        settle(5ms);
    }
    settle(60ms);
}

void Road::key(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(&window(), k, modifiers);
    settle(60ms);
}

// The condition is tested before the deadline, so it gets one try even with a zero timeout. It
// runs again on every round and should be quick and bear repeating. `what` ends the failure's
// sentence, as in "waited 5000 ms in vain until the list stops moving".
void Road::waitUntil(const std::function<bool()>& condition, const std::string& what,
                     std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        m_impl->checkWarnings();
        if (condition())
            return;
        if (Clock::now() >= deadline)
            fail("waited " + std::to_string(timeout.count()) + " ms in vain until " + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents leaves deferred deletions undelivered. Without this, items the app has
        // dropped would live on through the walk, and the guarded pointers would not turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(5ms);
    }
}

// Looks at the stack views above the item, whose transitions leave its position unchanged. The
// item is held by plain reference and must live until the wait ends.
void Road::waitUntilAtRest(const QQuickItem& item, std::chrono::milliseconds timeout)
{
    const auto moving = [&] {
        for (const QQuickItem* up = &item; up; up = up->parentItem())
            if (up->inherits("QQuickStackView") && up->property("busy").toBool())
                return true;
        return false;
    };
    waitUntil([&] { return !moving(); }, "the screen ends its transition", timeout);
}

// Pumps events for at least the given time, and at least once for a zero duration. It ends by
// checking for warnings, so each helper that settles can throw for something the app printed
// meanwhile.
void Road::settle(std::chrono::milliseconds duration)
{
    const auto until = Clock::now() + duration;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(2ms);
    } while (Clock::now() < until);
    m_impl->checkWarnings();
}

// Returns the picture even if it could not be saved, and a null image when no window is showing.
// Errors in making the folder are ignored, as drive calls this while it handles a failure.
QImage Road::screenshot(const std::string& name)
{
    if (!m_impl->window)
        return {};
    QImage image = m_impl->window->grabWindow();
    std::error_code ignored;
    std::filesystem::create_directories(m_impl->artifacts, ignored);
    // A parameterised road's name holds slashes ("Suite/Road.Case/param").
    std::string stem = m_impl->roadName + "-" + name;
    // Slashes would be taken for folders: "Suite/Road.Case/param" with the name "failed" is saved
    // as "Suite-Road.Case-param-failed.png".
    std::replace(stem.begin(), stem.end(), '/', '-');
    const auto file = m_impl->artifacts / (stem + ".png");
    if (!image.isNull())
        image.save(QString::fromStdString(file.string()));
    return image;
}

void Road::skipOnboarding()
{
    QQuickItem& skip = item(names::onboardingSkip);
    tap(skip);
    waitUntil([&] { return find(names::onboardingSkip) == nullptr; }, "the introduction goes away");
}

// To be called before drive, as it changes the environment.
void Road::filmPagePhoto()
{
    const auto photo = outside() / "page.jpg";
    // At half scale the 3024 by 4032 drawing comes out as 1512 by 2016 pixels.
    writePagePhoto(photo, outside(), 0.5);
    ::setenv("QUILLO_CAMERA", ("file:" + photo.string()).c_str(), 1);
}

// Writes the preferences file anew, so whatever a road put in it earlier is lost.
void Road::shootByHand()
{
    std::filesystem::create_directories(home() / "Preferences");
    std::ofstream(home() / "Preferences" / "defaults.json") << R"({"scan.autoCapture": false})";
}

// Follows the camera item's properties from object to object. A missing link at any point gives
// null and ends in the one failure below.
QObject& Road::liveTranslation(QQuickItem& camera) const
{
    QObject* screen = camera.property("model").value<QObject*>();
    QObject* modes = screen ? screen->property("live").value<QObject*>() : nullptr;
    QObject* live = modes ? modes->property("translation").value<QObject*>() : nullptr;
    if (!live)
        fail("the camera screen has no live translation");
    return *live;
}

// Waits for the shutter to be enabled because a tap on a disabled item fails at once.
void Road::shoot(QQuickItem& camera)
{
    QQuickItem& shutter = item(names::shutter, &camera, 60s);
    waitUntil([&] { return shutter.isEnabled(); }, "the camera is ready to shoot", 60s);
    tap(shutter);
}

void Road::finishShot(QQuickItem& camera)
{
    step("finish the shot");
    // The card modes go on to their review by themselves.
    QQuickItem* finish = nullptr;
    waitUntil(
        [&] {
            // Looked up anew on each try, so the pointer used after the wait comes from the last
            // look, with no events pumped in between.
            finish = find(names::finish, &camera);
            QQuickItem* card = find(names::cardReviewCover, &camera);
            return (finish && finish->isEnabled()) || (card && card->property("item").value<QObject*>());
        },
        "the shot is taken", 60s);
    // In a card mode the button may be missing or disabled when the wait ends, and then there is
    // nothing to tap.
    if (finish && finish->isEnabled())
        tap(*finish);
}

// Null means there is nothing to save yet: no cover is showing, its content is not loaded, or its
// button is disabled. That makes it fit for use as a waitUntil condition.
QQuickItem* Road::reviewSave(QQuickItem& camera) const
{
    for (const ObjectName* name : {&names::cardReviewCover, &names::reviewCover}) {
        QQuickItem* cover = find(*name, &camera);
        auto* review = cover ? qobject_cast<QQuickItem*>(cover->property("item").value<QObject*>()) : nullptr;
        QQuickItem* save = review ? find(names::saveButton, review) : nullptr;
        if (save && save->isEnabled())
            return save;
    }
    return nullptr;
}

// Gives the job ids in the order the strip's model lists them, the order swipeStripTo needs.
std::vector<QString> Road::cameraJobs()
{
    QObject* model = item(names::scanTab, nullptr, 60s).property("model").value<QObject*>();
    if (!model)
        fail("the camera screen has no model");
    QVariant strip = model->property("strip");
    // A JavaScript array from QML may arrive wrapped in a QJSValue, which toList cannot read. The
    // entries may be wrapped in the same way, so the loop unwraps them too.
    if (strip.metaType() == QMetaType::fromType<QJSValue>())
        strip = strip.value<QJSValue>().toVariant();
    std::vector<QString> jobs;
    for (QVariant job : strip.toList()) {
        if (job.metaType() == QMetaType::fromType<QJSValue>())
            job = job.value<QJSValue>().toVariant();
        jobs.push_back(job.toMap().value(QStringLiteral("id")).toString());
    }
    return jobs;
}

// Swipes until the job's title shows, then leaves the fine work to scrollIntoView. `jobs` has to
// be in the strip's order, since the way to swipe follows from positions in it.
void Road::swipeStripTo(const QString& job, const std::vector<QString>& jobs)
{
    const auto place = [&](const QString& id) {
        return static_cast<int>(std::find(jobs.begin(), jobs.end(), id) - jobs.begin());
    };
    for (int swipe = 0; swipe < 30; ++swipe) {
        QQuickItem& strip = item(names::modeStrip);
        if (QQuickItem* title = find(names::mode(job), &strip)) {
            scrollIntoView(*title);
            return;
        }
        // The place of the furthest title now showing. With none showing it stays -1, so the swipe
        // goes towards later jobs.
        int shownMost = -1;
        for (QQuickItem* shown : findPrefixed(names::mode, &strip))
            shownMost = std::max(shownMost, place(shown->objectName().mid(names::mode.text().size())));
        const QPointF centre = strip.mapToScene(QPointF(strip.width() / 2, strip.height() / 2));
        // With the wanted job at place 6 and place 3 the furthest showing, the drag is to the left
        // and brings later titles in. It covers a third of the strip, 120 on one 360 wide, so
        // titles are not skipped over.
        const double by = (place(job) > shownMost ? -1 : 1) * strip.width() / 3;
        dragWindow(centre, centre + QPointF(by, 0), 16);
        waitUntil([&] { return !strip.property("moving").toBool(); }, "the strip stops moving", 5s);
    }
    fail("the title of " + job.toStdString() + " never showed on the strip");
}

// Types the folder into the dialog's path field, which Ctrl+L opens, then taps the file in the
// list. The list must already show, as the keys go to whatever has the focus.
void Road::chooseInFileDialog(const std::filesystem::path& file)
{
    const QString name = QString::fromStdString(file.filename().string());
    QQuickItem& list = item(names::fileDialogListView);
    key(Qt::Key_L, Qt::ControlModifier);
    typeText(QString::fromStdString(file.parent_path().string()));
    key(Qt::Key_Return);
    QQuickItem* row = nullptr;
    waitUntil(
        [&] {
            // Cleared on each try, because the list may have replaced its rows since the last one.
            row = nullptr;
            for (QQuickItem* candidate : findPrefixed(names::fileDialogDelegate, &list))
                if (candidate->property("fileName").toString() == name)
                    row = candidate;
            return row != nullptr;
        },
        "the chooser lists " + file.filename().string());
    tap(*row);
    // Keeps the search for "Open" within the dialog, away from items of the app with the same
    // text.
    QQuickItem& dialogWindow = *list.parentItem()->parentItem();
    tap(itemWithText(QStringLiteral("Open"), &dialogWindow));
    waitUntil([&] { return find(names::fileDialogListView) == nullptr; }, "the chooser closes");
}

// Runs a tool while the app goes on working. The app lives in this process, so a plain blocking
// wait would deadlock with any tool that needs an answer from it. A tool that overruns the timeout
// is killed and reaped before the failure is thrown.
test::ToolResult Road::runAlongside(const std::vector<std::string>& argv, std::chrono::milliseconds timeout)
{
    test::ToolResult result;
    int output = -1;
    const pid_t pid = test::startWithOutput(argv, output);
    if (pid == 0)
        fail("cannot start " + (argv.empty() ? std::string("nothing") : argv.front()));
    ::fcntl(output, F_SETFL, O_NONBLOCK);
    int status = 0;
    bool ended = false;
    // Takes what the pipe holds now; the descriptor is non-blocking, so an empty pipe ends the
    // loop. It runs on each round because a tool that fills the pipe would otherwise stall and
    // never exit.
    const auto drain = [&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) > 0;)
            result.output.append(buffer, static_cast<std::size_t>(n));
    };
    const auto deadline = Clock::now() + timeout;
    while (!ended) {
        drain();
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ::close(output);
            fail(argv.front() + " did not end within " + std::to_string(timeout.count()) + " ms:\n" + result.output);
        }
        settle(10ms);
    }
    // Picks up what the tool wrote between the last drain and its exit.
    drain();
    ::close(output);
    // A tool ended by a signal has no exit code and gets -1, which callers treat as a failure like
    // any other non-zero value.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Looks the document up by its bare file name, so it has to be one the Files tab lists under that
// name. Returns only when the page is drawn and the transition is over, so the caller can use the
// viewer at once.
QQuickItem& Road::openInViewer(const std::filesystem::path& document)
{
    step("open " + document.filename().string() + " in the viewer");
    tap(names::tab("files"));
    const QString relative = QString::fromStdString(document.filename().string());
    QQuickItem* row = nullptr;
    waitUntil(
        [&] {
            // The library may show its documents as rows or as cards, and either will do.
            row = find(names::row(relative));
            if (!row)
                row = find(names::card(relative));
            return row != nullptr;
        },
        "the library lists " + document.filename().string());
    scrollIntoView(*row);
    tap(*row);
    QQuickItem& viewer = item(names::documentViewer, nullptr, 30s);
    QQuickItem& page = item(names::readerPage, &viewer, 30s);
    waitUntil([&] { return page.property("status").toInt() == 1; }, "the page is drawn", 60s);
    waitUntilAtRest(page);
    settle(300ms);
    return viewer;
}

// The editor is loaded on demand, so its loader is asked again on each try. Both the first page's
// canvas and the toolbar must show before the editor is handed out.
QQuickItem& Road::editFromViewer(QQuickItem& viewer)
{
    step("edit the document from the viewer");
    tap(item(names::viewerEdit, &viewer));
    QQuickItem* editor = nullptr;
    waitUntil(
        [&] {
            QQuickItem* loader = find(names::editorLoader, &viewer);
            editor = loader ? qobject_cast<QQuickItem*>(loader->property("item").value<QObject*>()) : nullptr;
            return editor && find(names::pageCanvas(0), editor) && find(names::mainToolbar, editor);
        },
        "the editor shows the document", 60s);
    return *editor;
}

// The search for "Choose" is kept to the sharing section, and the tile and button to the picker,
// so that the same names elsewhere on the screen are not tapped.
void Road::offerOnWiFi(QQuickItem& share, const std::string& document)
{
    step("choose " + document + " as a document the phone offers");
    QQuickItem& sharing = item(names::sharingSection, &share, 60s);
    scrollIntoView(sharing);
    tap(itemWithText(QStringLiteral("Choose"), &sharing));
    QQuickItem& picker = item(names::networkSharePicker, &share);
    tap(item(names::documentTile(document), &picker, 60s));
    QQuickItem& offer = item(names::shareButton, &picker);
    waitUntil([&] { return offer.isEnabled(); }, "the chosen document can be offered");
    tap(offer);
    waitUntil([&] { return find(names::networkSharePicker) == nullptr; }, "the chooser closes");
}

// Pairs as a browser would: it reads the address and code off the screen, fetches the code page
// for its form token, then posts token and code together. The dashboard that comes back holds the
// token which browse sends along from then on.
Road::ShareBrowser Road::pairBrowser(QQuickItem& share)
{
    step("a browser opens the address the phone shows and types its code");
    QString url, code;
    waitUntil(
        [&] {
            QQuickItem* shownURL = find(names::displayAddress, &share);
            QQuickItem* shownCode = find(names::pairingCode, &share);
            url = shownURL ? shownURL->property("text").toString() : QString();
            // The code may be shown in groups, so spaces are taken out before its length is
            // tested: "123 456" becomes six characters.
            code = shownCode ? shownCode->property("text").toString().remove(QLatin1Char(' ')) : QString();
            return url.startsWith(QStringLiteral("http://")) && code.size() == 6;
        },
        "the share screen shows its address and code", 60s);
    ShareBrowser browser{url.toStdString(), m_impl->root.path() / "outside" / "cookies.txt", {}};
    const auto captured = [](const std::string& text, const std::regex& pattern) {
        std::smatch match;
        return std::regex_search(text, match, pattern) ? match[1].str() : std::string();
    };
    const std::string page = browse(browser, "/");
    const std::string form = captured(page, std::regex(R"re(name="form" value="([^"]+)")re"));
    if (form.empty())
        fail("the code page has no form token:\n" + page);
    // Data options make curl send a POST. The cookies from the first request go with it, through
    // the jar both calls share.
    const std::string dashboard =
        browse(browser, "/auth", {"--data-urlencode", "form=" + form, "--data-urlencode", "code=" + code.toStdString()});
    browser.token = captured(dashboard, std::regex(R"re(name="quillo-token" content="([^"]+)")re"));
    if (browser.token.empty())
        fail("pairing gave no dashboard:\n" + dashboard.substr(0, 400));
    return browser;
}

// Every call is a new curl process, so the session lives in the cookie file, which is both read
// (-b) and written (-c). --fail-with-body turns an HTTP error into a failing exit code and still
// keeps the answer's text for the message. It goes through runAlongside because the app that
// answers is in this process.
std::string Road::browse(const ShareBrowser& browser, const std::string& route, const std::vector<std::string>& options)
{
    std::vector<std::string> argv{"curl", "-sS", "--fail-with-body", "--max-time", "20",
                                  "-c", browser.cookies.string(), "-b", browser.cookies.string()};
    if (!browser.token.empty())
        argv.insert(argv.end(), {"-H", "X-Quillo-Token: " + browser.token});
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(browser.url + route);
    const auto result = runAlongside(argv);
    if (result.exitCode != 0)
        fail("the browser's request to " + route + " failed: " + result.output);
    return result.output;
}

// Puts a script named xdg-open into the folder the constructor placed first in PATH, so it is
// found before the system's. The script starts the app's executable with the arguments it was
// given.
void Road::standInForTheOpener()
{
    const auto opener = m_impl->root.path() / "opener" / "xdg-open";
    {
        // The inner block closes the file before anything runs it; Linux refuses to execute a file
        // that is open for writing.
        std::ofstream script(opener);
        script << "#!/bin/sh\nexec \"" << QUILLO_APP_EXECUTABLE << "\" -platform offscreen \"$@\"\n";
    }
    ::chmod(opener.c_str(), 0755);
}

// Writes the same script file as standInForTheOpener, so the later call of the two decides what
// opening does, and a handOff ends the recording. The returned file appears with the first opened
// link and has one line per argument.
std::filesystem::path Road::recordOpenedLinks()
{
    const auto opener = m_impl->root.path() / "opener" / "xdg-open";
    const auto record = m_impl->root.path() / "opened-links.txt";
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << record.string() << "\"\n";
    }
    ::chmod(opener.c_str(), 0755);
    return record;
}

void Road::handOff(const std::string& action, const std::filesystem::path& file)
{
    standInForTheOpener();
    const auto result = runAlongside({QUILLO_HANDOFF_EXECUTABLE, "--action", action, file.string()});
    if (result.exitCode != 0)
        fail("quillo-handoff --action " + action + " failed: " + result.output);
}

// Weighted mean from 0 for black to 255 for white; a pure red image gives 0.299 * 255, about 76. A
// null image gives 0, the same as a black one.
double meanLuminance(const QImage& image)
{
    if (image.isNull())
        return 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            sum += 0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]);
    }
    return sum / (double(rgb.width()) * rgb.height());
}

// Drops the low four bits of each channel, so that near shades count as one: 0x12 and 0x17 both
// become 0x10. The result is at most 16 * 16 * 16 = 4096, and 0 for a null image.
int colourCount(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(line[x] & 0xf0f0f0);
    }
    return int(colours.size());
}

// Pages count from 1, as pdftoppm has them. A null image means that the tool failed or its picture
// could not be read. The process id in the name keeps roads that run side by side from writing
// over each other.
QImage renderPage(const std::filesystem::path& file, int page, int dpi, const std::string& password)
{
    const auto out = std::filesystem::temp_directory_path() /
                     ("road-page-" + std::to_string(::getpid()) + "-" + std::to_string(page));
    // With -singlefile the tool adds just ".png" to the output name and no page number, so the
    // path read below is known.
    std::vector<std::string> argv{"pdftoppm", "-png", "-singlefile", "-r", std::to_string(dpi),
                                  "-f", std::to_string(page), "-l", std::to_string(page)};
    if (!password.empty())
        argv.insert(argv.end(), {"-upw", password});
    argv.push_back(file.string());
    argv.push_back(out.string());
    if (test::runTool(argv).exitCode != 0)
        return {};
    QImage image(QString::fromStdString(out.string() + ".png"));
    std::error_code ignored;
    std::filesystem::remove(out.string() + ".png", ignored);
    return image;
}

// Splits at white space and keeps words of more than three bytes, with any punctuation attached:
// "Total due within" gives "Total" and "within".
std::vector<std::string> longWords(const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream words(text);
    for (std::string word; words >> word;)
        if (word.size() > 3)
            found.push_back(word);
    return found;
}

// Draws a page, draws a table top, then lays the page on it in perspective, so that a camera road
// has something to find. The page and the table stay behind in `folder` beside the photo.
void writePagePhoto(const std::filesystem::path& photo, const std::filesystem::path& folder, double scale)
{
    const auto page = folder / "page.png";
    const auto table = folder / "table.png";
    const auto run = [](const std::vector<std::string>& argv) {
        const auto result = test::runTool(argv);
        ASSERT_EQ(result.exitCode, 0) << result.output;
    };
    // Every length of the full-size drawing, scaled.
    const auto n = [scale](int length) { return std::to_string(int(std::lround(length * scale))); };
    const auto at = [&](int x, int y) { return "+" + n(x) + "+" + n(y); };
    const auto size = [&](int w, int h) { return n(w) + "x" + n(h); };
    const auto corner = [&](int x, int y, int u, int v) { return n(x) + "," + n(y) + " " + n(u) + "," + n(v); };
    run({"convert", "-size", size(1240, 1754), "xc:white", "-font", "DejaVu-Sans", "-fill", "black", "-pointsize",
         n(64), "-annotate", at(110, 200), "INVOICE 2041", "-pointsize", n(40), "-annotate", at(110, 340),
         "Harbour Supplies Ltd", "-annotate", at(110, 420), "Total due within thirty days", page.string()});
    // The fixed seed gives the same random pattern on each run. It is drawn small and enlarged,
    // and "!" makes the size exact instead of fitting it to the proportions.
    run({"convert", "-size", "300x400", "-seed", "7", "plasma:sienna-saddlebrown", "-resize", size(3024, 4032) + "!",
         table.string()});
    // Each pair names a corner of the page and the place it takes in the photo, clockwise from the
    // top left; at scale 0.5 the first is "0,0 300,350". The four places form no rectangle, which
    // gives the slant. The surroundings of the page are transparent, so the table shows around it.
    run({"convert", table.string(), "(", page.string(), "-alpha", "set", "-virtual-pixel", "transparent",
         "+distort", "Perspective",
         corner(0, 0, 600, 700) + "  " + corner(1240, 0, 2450, 650) + "  " + corner(1240, 1754, 2600, 3350) + "  " +
             corner(0, 1754, 450, 3300),
         ")", "-background", "none", "-layers", "flatten", "-quality", "90", photo.string()});
}

// The exit status is not looked at, so a picture in which no code is found simply gives no decoded
// text.
std::string readCodes(const std::filesystem::path& picture)
{
    return test::runTool({"zbarimg", "--quiet", picture.string()}).output;
}

// Finds the item that shows at a point by asking children before their parent, topmost first. A
// clipping item that does not hold the point hides its whole subtree there; without clipping,
// children may draw outside their parent and are still asked.
QQuickItem* drawnAt(QQuickItem* item, QPointF scene)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return nullptr;
    const bool inside = item->contains(item->mapFromScene(scene));
    if (item->clip() && !inside)
        return nullptr;
    auto children = item->childItems();
    // The sort is stable, so siblings of equal z keep their order and the backward walk meets the
    // later one first, which is the one painted on top.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (QQuickItem* found = drawnAt(*it, scene))
            return found;
    // Plain containers draw nothing themselves, so the point passes through them to whatever lies
    // behind.
    return inside && (item->flags() & QQuickItem::ItemHasContents) ? item : nullptr;
}

}  // namespace quillo::roads
