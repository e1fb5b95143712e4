#include "quillo/app/AppShell.h"
#include "quillo/app/AppWindow.h"
#include "quillo/app/QmlComponents.h"
#include "quillo/app/RootTabController.h"
#include "quillo/app/SingleInstance.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/app/ToolRoutes.h"
#include "quillo/editor/DocumentEditorScreen.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/library/viewer/DocumentViewerModel.h"
#include "quillo/storage/FileStore.h"

#include "tests/quillo/storage/MinimalPdf.h"

#include "tests/support/TestHome.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSet>
#include <QTest>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace quillo::app {
namespace {

// Searches the visual tree: items made by loaders are not QObject children.
QQuickItem* findIn(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findIn(child, name))
            return found;
    return nullptr;
}

QQuickItem* findItem(QQuickWindow& window, const char* name)
{
    return findIn(window.contentItem(), QString::fromLatin1(name));
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        concurrency::MainExecutor::shared().runUntilIdle();
    }
}

class ShellViewTest : public test::HomeTest { };

// The app's window over a fresh shell, as main shows it.
struct ShellWindow {
    AppServices services;
    AppShell shell{services};
    QQmlEngine engine;
    QString errors;
    MainWindow window =
        showMainWindow(engine, {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(&shell)}}, &errors);
};

// The animations, timers and busy indicators that run under `object`, named
// by their type and the file that made them: any of them keeps a window
// drawing (the threaded render loop draws every frame while an animation
// runs, whether or not it moves anything that shows).
void collectRunning(QObject* object, QSet<QObject*>& seen, QStringList& running)
{
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty("running");
    if (index >= 0 && meta->property(index).read(object).toBool()) {
        const QString type = QString::fromLatin1(meta->className());
        const auto* item = qobject_cast<QQuickItem*>(object);
        // A busy indicator spins only while it shows.
        if (!item || item->isVisible()) {
            const QQmlContext* context = qmlContext(object);
            running << type + QStringLiteral(" in ")
                           + (context ? context->baseUrl().fileName() : QStringLiteral("C++"));
        }
    }
    for (QObject* child : object->children())
        collectRunning(child, seen, running);
    if (auto* item = qobject_cast<QQuickItem*>(object))
        for (QQuickItem* child : item->childItems())
            collectRunning(child, seen, running);
}

QStringList runningIn(QQuickWindow& window)
{
    QSet<QObject*> seen;
    QStringList running;
    collectRunning(window.contentItem(), seen, running);
    return running;
}

// What a screen left alone costs, as the window sees it: after its own work
// (loading, a transition, pictures arriving) has ended, no frame is drawn
// while nothing happens, and nothing runs that would draw one.
class LeftAlone {
public:
    explicit LeftAlone(QQuickWindow& window)
    {
        QObject::connect(&window, &QQuickWindow::frameSwapped, &m_context, [this] { ++m_frames; });
    }

    // Waits until a stretch of `quiet` passes without a frame (at most 30 s),
    // then counts the frames of the next `watch`.
    int framesAfterItsWork(std::chrono::milliseconds quiet = std::chrono::milliseconds(400),
                           std::chrono::milliseconds watch = std::chrono::milliseconds(1000))
    {
        QElapsedTimer deadline;
        deadline.start();
        for (;;) {
            const int before = m_frames;
            drive(quiet);
            if (m_frames == before || deadline.elapsed() > 30000)
                break;
        }
        const int before = m_frames;
        drive(watch);
        return m_frames - before;
    }

private:
    void drive(std::chrono::milliseconds span)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < span.count()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            concurrency::MainExecutor::shared().runUntilIdle();
        }
    }

    QObject m_context;
    int m_frames = 0;
};

// The window as the app shows it: the introduction first, then the tabs.
TEST_F(ShellViewTest, ShowsTheIntroductionOnFirstRunAndTheToolsTabAfterIt)
{
    ShellWindow app;
    ASSERT_TRUE(app.window) << app.errors.toStdString();
    AppShell& shell = app.shell;
    const auto& window = app.window;
    shell.root().shown();
    settle();

    QQuickItem* onboarding = findItem(*window, "onboarding");
    ASSERT_TRUE(onboarding);
    EXPECT_TRUE(onboarding->property("active").toBool());
    auto* screen = onboarding->property("item").value<QQuickItem*>();
    ASSERT_TRUE(screen);
    // The introduction's own Skip ends it.
    auto* model = screen->property("model").value<QObject*>();
    ASSERT_TRUE(model);
    QMetaObject::invokeMethod(model, "skip");
    settle();
    EXPECT_TRUE(shell.root().onboardingSeen());
    EXPECT_FALSE(onboarding->property("active").toBool());

    QQuickItem* toolsTab = findItem(*window, "tab-tools");
    ASSERT_TRUE(toolsTab);
    QMetaObject::invokeMethod(toolsTab, "clicked");
    settle();
    EXPECT_EQ(shell.root().selection(), RootTab::tools);
    QQuickItem* tile = findItem(*window, "tile-compress");
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->isVisible());

    // A tile hands its action to the router, and the routes present it.
    QMetaObject::invokeMethod(tile, "clicked");
    settle();
    EXPECT_EQ(shell.router().flowKind(), navigation::ToolFlowKind::compress);
    EXPECT_EQ(shell.routes().route(), ToolRoutes::Flow);
    QQuickItem* cover = findItem(*window, "route-flow");
    ASSERT_TRUE(cover);
    QQuickItem* close = findIn(cover, QStringLiteral("closeButton"));
    ASSERT_TRUE(close);
    QMetaObject::invokeMethod(close, "clicked");
    settle();
    EXPECT_EQ(shell.router().flowKind(), std::nullopt);

    // The Scan tab hides the tab bar; its close goes back to Tools.
    QMetaObject::invokeMethod(findItem(*window, "tab-scan"), "clicked");
    settle();
    EXPECT_FALSE(findItem(*window, "tabBar")->isVisible());
    shell.root().closeScanTab();
    settle();
    EXPECT_EQ(shell.root().selection(), RootTab::tools);
    EXPECT_TRUE(findItem(*window, "tabBar")->isVisible());
}

// Every screen a person lands on draws nothing more once its work is done:
// an animation, a timer or a binding that never rests would keep the window
// drawing, and a machine without a GPU draws every frame on its processors.
TEST_F(ShellViewTest, EveryScreenLeftAloneDrawsNoFurtherFrames)
{
    const auto documents = storage::FileStore::shared().documentsURL();
    std::filesystem::create_directories(documents);
    foundation::files::writeFileAtomically(documents / "Letter.pdf", storage::test::minimalPdf(3));
    // A first run, whatever an earlier test of this program left in the
    // process's settings.
    foundation::UserDefaults::standard().remove(RootTabController::kOnboardingSeenKey);

    ShellWindow app;
    ASSERT_TRUE(app.window) << app.errors.toStdString();
    AppShell& shell = app.shell;
    const auto& window = app.window;
    LeftAlone screen(*window);
    shell.root().shown();
    const auto expectIdle = [&](const char* name) {
        SCOPED_TRACE(name);
        EXPECT_EQ(screen.framesAfterItsWork(), 0);
        EXPECT_EQ(runningIn(*window).join(QStringLiteral("; ")).toStdString(), "");
    };
    expectIdle("the introduction");

    QQuickItem* onboarding = findItem(*window, "onboarding");
    ASSERT_TRUE(onboarding);
    auto* introduction = onboarding->property("item").value<QQuickItem*>();
    ASSERT_TRUE(introduction);
    QMetaObject::invokeMethod(introduction->property("model").value<QObject*>(), "skip");
    settle();
    ASSERT_TRUE(shell.root().onboardingSeen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return findItem(*window, "recent-Letter.pdf") != nullptr; }, 30000));
    expectIdle("Home with a recent document");

    QMetaObject::invokeMethod(findItem(*window, "tab-tools"), "clicked");
    settle();
    ASSERT_EQ(shell.root().selection(), RootTab::tools);
    expectIdle("Tools");

    QMetaObject::invokeMethod(findItem(*window, "tab-home"), "clicked");
    settle();
    QMetaObject::invokeMethod(findItem(*window, "recent-Letter.pdf"), "tapped");
    ASSERT_TRUE(QTest::qWaitFor([&] { return findItem(*window, "documentViewer") != nullptr; }, 30000));
    expectIdle("the viewer");

    shell.root().handleOpenURL(QStringLiteral("quillo://open?doc=Letter.pdf"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            concurrency::MainExecutor::shared().runUntilIdle();
            return shell.routes().route() == ToolRoutes::Document && findItem(*window, "route-editor");
        },
        30000));
    expectIdle("the editor with the document");
}

// A start makes only the tab it shows: each other tab's screen is made at
// its first selection and kept from then on, and a screen made this way
// still hides the tab bar while it shows the viewer.
TEST_F(ShellViewTest, ATabsScreenIsMadeAtItsFirstSelectionAndKept)
{
    const auto documents = storage::FileStore::shared().documentsURL();
    std::filesystem::create_directories(documents);
    foundation::files::writeFileAtomically(documents / "Letter.pdf", storage::test::minimalPdf(2));
    ShellWindow app;
    ASSERT_TRUE(app.window) << app.errors.toStdString();
    AppShell& shell = app.shell;
    QQuickWindow& window = *app.window;
    shell.root().setOnboardingSeen(true);
    shell.root().shown();
    settle();
    ASSERT_EQ(shell.root().selection(), RootTab::home);
    ASSERT_TRUE(findItem(window, "homeScreen"));

    struct Tab {
        const char* button;
        const char* screen;
        RootTab selection;
    };
    const Tab tabs[] = {
        {"tab-files", "libraryScreen", RootTab::files},
        {"tab-tools", "toolsScreen", RootTab::tools},
        {"tab-me", "meTab", RootTab::me},
        {"tab-scan", "scanTab", RootTab::scan},
    };
    for (const Tab& tab : tabs)
        EXPECT_EQ(findItem(window, tab.screen), nullptr) << tab.screen << " was made before its tab was selected";
    std::map<std::string, QQuickItem*> made;
    for (const Tab& tab : tabs) {
        SCOPED_TRACE(tab.screen);
        QMetaObject::invokeMethod(findItem(window, tab.button), "clicked");
        settle();
        ASSERT_EQ(shell.root().selection(), tab.selection);
        QQuickItem* screen = findItem(window, tab.screen);
        ASSERT_TRUE(screen);
        EXPECT_TRUE(screen->isVisible());
        EXPECT_GT(screen->height(), 300) << "the screen fills its tab";
        made[tab.screen] = screen;
        if (tab.selection == RootTab::scan)
            shell.root().closeScanTab();
        else
            shell.root().setSelection(RootTab::home);
        settle();
    }
    for (const Tab& tab : tabs)
        EXPECT_EQ(findItem(window, tab.screen), made[tab.screen]) << tab.screen << " was made again";

    // The viewer over the Home tab takes the whole window.
    EXPECT_TRUE(findItem(window, "tabBar")->isVisible());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            concurrency::MainExecutor::shared().runUntilIdle();
            return findItem(window, "recent-Letter.pdf") != nullptr;
        },
        30000));
    QMetaObject::invokeMethod(findItem(window, "recent-Letter.pdf"), "tapped");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            concurrency::MainExecutor::shared().runUntilIdle();
            return findItem(window, "documentViewer") != nullptr;
        },
        30000));
    settle();
    EXPECT_FALSE(findItem(window, "tabBar")->isVisible()) << "the viewer's tab still shows the tab bar";
}

// A file chooser, once opened, leaves its popup with the window, past the
// view that asked for it: the window's end lets it go while the window can
// still draw, so that the pictures it showed go with a last frame.
TEST(MainWindowEndTest, AChoosersPopupGoesBeforeTheWindow)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\n"
                                        "import QtQuick.Dialogs\n"
                                        "Window {\n"
                                        "    width: 300; height: 400; visible: true\n"
                                        "    Item {\n"
                                        "        anchors.fill: parent\n"
                                        "        FileDialog { objectName: \"chooser\" }\n"
                                        "    }\n"
                                        "}\n"),
                      QUrl());
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    MainWindow window(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_TRUE(window);
    ASSERT_EQ(window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    QObject* chooser = window->findChild<QObject*>(QStringLiteral("chooser"));
    ASSERT_TRUE(chooser);
    const auto popupsOfTheWindow = [&window] {
        QList<QObject*> popups;
        for (QObject* child : window->children())
            if (child->inherits("QQuickPopup"))
                popups.append(child);
        return popups;
    };
    ASSERT_TRUE(popupsOfTheWindow().isEmpty());

    QMetaObject::invokeMethod(chooser, "open");
    settle();
    QMetaObject::invokeMethod(chooser, "reject");
    settle();
    const QList<QObject*> popups = popupsOfTheWindow();
    ASSERT_EQ(popups.size(), 1) << "the opened chooser gave the window no popup";

    const QPointer<QQuickWindow> alive(window.get());
    bool gone = false;
    bool goneWhileTheWindowLived = false;
    QObject::connect(popups.front(), &QObject::destroyed, [&] {
        gone = true;
        goneWhileTheWindowLived = !alive.isNull();
    });
    window.reset();
    EXPECT_TRUE(gone);
    EXPECT_TRUE(goneWhileTheWindowLived) << "the chooser's popup outlived the window's last frame";
}

// Qt Quick's own renderer where OpenGL would be drawn on the processors, the
// default where a GPU is there, and whatever the user names.
TEST(RendererChoiceTest, SoftwareWithoutAGPUOrOffscreenUnlessABackendIsNamed)
{
    struct Case {
        const char* name;
        const char* platform;
        bool backendNamed;
        bool hasRenderNode;
        bool software;
    };
    const Case cases[] = {
        {"offscreen, no GPU", "offscreen", false, false, true},
        {"offscreen beside a GPU", "offscreen", false, true, true},
        {"X without a GPU", "xcb", false, false, true},
        {"X with a GPU", "xcb", false, true, false},
        {"Wayland without a GPU", "wayland", false, false, true},
        {"Wayland with a GPU", "wayland", false, true, false},
        {"X without a GPU, a backend named", "xcb", true, false, false},
        {"offscreen, a backend named", "offscreen", true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawsInSoftware(QString::fromLatin1(c.platform), c.backendNamed, c.hasRenderNode), c.software)
            << c.name;
}

// The library's viewer pushes the window's document editor, made anew over
// the document it shows.
TEST_F(ShellViewTest, TheViewersEditorIsTheDocumentEditorOverItsDocument)
{
    AppServices services;
    AppShell shell(services);
    const auto documents = storage::FileStore::shared().documentsURL();
    std::filesystem::create_directories(documents);
    foundation::files::writeFileAtomically(documents / "Letter.pdf", storage::test::minimalPdf(2));

    auto& environment = *qobject_cast<library::LibraryEnvironment*>(shell.libraryObject());
    const QVariantMap row{{QStringLiteral("relativePath"), QStringLiteral("Letter.pdf")},
                          {QStringLiteral("name"), QStringLiteral("Letter")},
                          {QStringLiteral("pageCount"), 2}};
    std::unique_ptr<QObject> viewer(environment.makeDocumentViewer(row, -1));
    ASSERT_TRUE(viewer);

    QQmlEngine engine;
    QString errors;
    const auto cover = createComponent(engine, ComponentRef{{}, {}, environment.editorScreen()},
                                       {{QStringLiteral("viewer"), QVariant::fromValue(viewer.get())}}, &errors);
    ASSERT_TRUE(cover) << errors.toStdString();
    settle();

    auto* editor = qobject_cast<editor::DocumentEditorScreen*>(cover->property("editor").value<QObject*>());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->document().relativePath, "Letter.pdf");
    auto* root = qobject_cast<QQuickItem*>(cover.get());
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->childItems().isEmpty());

    // A rename in the editor moves the viewer to the renamed file.
    auto* viewing = qobject_cast<viewer::DocumentViewerModel*>(viewer.get());
    ASSERT_TRUE(viewing);
    editor->rename()->begin();
    editor->rename()->setText(QStringLiteral("Memo"));
    editor->rename()->commit();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            concurrency::MainExecutor::shared().runUntilIdle();
            return viewing->document().relativePath == "Memo.pdf";
        },
        60000));
    EXPECT_TRUE(std::filesystem::exists(documents / "Memo.pdf"));
    EXPECT_EQ(viewing->title(), QStringLiteral("Memo"));
}

TEST(SingleInstanceTest, MessagesRoundTripAndMalformedOnesAreRefused)
{
    using Message = SingleInstance::Message;
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<Message::Kind> want;
    };
    const Case cases[] = {
        {"activate", "activate\n", Message::Kind::activate},
        {"a link", "open quillo://files\n", Message::Kind::openURL},
        {"a shortcut", "shortcut quillo://scan\n", Message::Kind::shortcut},
        {"no end of line", "open quillo://files", std::nullopt},
        {"two lines", "open a\nopen b\n", std::nullopt},
        {"a NUL byte", QByteArray("open a\0b\n", 9), std::nullopt},
        {"an unknown verb", "run rm\n", std::nullopt},
        {"too long", "open " + QByteArray(SingleInstance::kMaxMessageBytes, 'a') + "\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = SingleInstance::decode(c.bytes);
        ASSERT_EQ(decoded.has_value(), c.want.has_value());
        if (decoded) {
            EXPECT_EQ(decoded->kind, *c.want);
        }
    }
    const Message link{Message::Kind::openURL, QStringLiteral("quillo://flow?name=compress")};
    const auto back = SingleInstance::decode(SingleInstance::encode(link));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->link, link.link);
}

TEST(SingleInstanceTest, ASecondListenerIsRefusedAndAStaleSocketIsReplaced)
{
    test::TestHome home;
    const QString name = QString::fromStdString((home.path() / "app.socket").string());
    {
        SingleInstance first;
        ASSERT_TRUE(first.listen(name));
        SingleInstance second;
        EXPECT_FALSE(second.listen(name)) << "an app that answers keeps its socket";

        std::vector<SingleInstance::Message> received;
        QObject::connect(&first, &SingleInstance::received,
                         [&](const SingleInstance::Message& message) { received.push_back(message); });
        QLocalSocket client;
        client.connectToServer(name);
        ASSERT_TRUE(client.waitForConnected(2000));
        client.write("open quillo://files\n");
        client.flush();
        for (int i = 0; i < 100 && received.empty(); ++i)
            QTest::qWait(10);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].link, QStringLiteral("quillo://files"));
    }
    // The first app is gone; whatever it left behind does not block the next.
    SingleInstance next;
    EXPECT_TRUE(next.listen(name));
}

// A start made while the running app still loads its window (its main
// thread busy, nothing read) is answered once the app gets to its loop.
TEST(SingleInstanceTest, AnAppBusyLoadingAnswersASecondStartLate)
{
    test::TestHome home;
    const QString name = QString::fromStdString((home.path() / "app.socket").string());
    SingleInstance running;
    ASSERT_TRUE(running.listen(name));
    std::vector<QString> received;
    QObject::connect(&running, &SingleInstance::received,
                     [&](const SingleInstance::Message& message) { received.push_back(message.link); });

    std::atomic<bool> done = false;
    bool taken = false;
    std::thread secondStart([&] {
        taken = SingleInstance::sendToRunning(name, {SingleInstance::Message::Kind::openURL, QStringLiteral("quillo://files")},
                                              200, 20000) == SingleInstance::Delivery::taken;
        done = true;
    });
    // Busy for far longer than the connection may take, as a window load is.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    secondStart.join();
    EXPECT_TRUE(taken) << "the second start gave up on an app that was still loading";
    EXPECT_EQ(received, std::vector<QString>{QStringLiteral("quillo://files")});
}

}  // namespace
}  // namespace quillo::app
