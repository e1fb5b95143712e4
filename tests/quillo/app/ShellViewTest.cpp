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

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QMetaObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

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

// The window as the app shows it: the introduction first, then the tabs.
TEST_F(ShellViewTest, ShowsTheIntroductionOnFirstRunAndTheToolsTabAfterIt)
{
    AppServices services;
    AppShell shell(services);
    QQmlEngine engine;
    QString errors;
    const auto window =
        showMainWindow(engine, {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(&shell)}}, &errors);
    ASSERT_TRUE(window) << errors.toStdString();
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
    EXPECT_EQ(shell.routes().route(), QStringLiteral("flow"));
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
    editor->beginRename();
    editor->setRenameText(QStringLiteral("Memo"));
    editor->commitRename();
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

}  // namespace
}  // namespace quillo::app
