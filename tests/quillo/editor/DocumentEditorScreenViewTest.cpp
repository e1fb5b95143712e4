#include "quillo/editor/DocumentEditorScreen.h"

#include "platform/concurrency/Clock.h"
#include "quillo/navigation/ToolRouter.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/quillo/editor/EditorTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/support/Tools.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillo::editor::test {
namespace {

namespace fs = std::filesystem;
using design::test::findVisibleItem;
using design::test::QmlHarness;

// The editor screen's own view over real models and a temporary library, in
// a window on the offscreen platform, driven by mouse and keys as a user would.
class DocumentEditorScreenViewTest : public EditorTest {
protected:
    ~DocumentEditorScreenViewTest() override
    {
        root.reset();
        window.reset();
        screen.reset();
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    void show(const storage::StoredDocument& document, std::optional<navigation::EditorTool> tool)
    {
        root.reset();
        window.reset();
        DocumentEditorScreen::Services services{this->services(), library, &router, nullptr, {}, {}, 16u << 20};
        screen = std::make_unique<DocumentEditorScreen>(document, tool, std::nullopt, nullptr, std::move(services));
        openedOnPlaceholder = screen->content() == QLatin1String("placeholder");
        harness.engine().rootContext()->setContextProperty("editorScreen", screen.get());
        root = harness.create(QStringLiteral("import QtQuick\nimport Quillo.EditorScreen\n"
                                             "DocumentEditorScreenView { screen: editorScreen; width: 393; height: 852 }"));
        auto* item = qobject_cast<QQuickItem*>(root.get());
        ASSERT_TRUE(item) << harness.takeWarnings().join('\n').toStdString();
        closedSpy = std::make_unique<QSignalSpy>(root.get(), SIGNAL(closed()));
        window = std::make_unique<QQuickWindow>();
        window->resize(393, 852);
        item->setParentItem(window->contentItem());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    bool waitFor(const std::function<bool()>& done)
    {
        return concurrency::MainExecutor::shared().runUntil([&] {
            QCoreApplication::processEvents();
            return done();
        });
    }
    QQuickItem* find(const QString& name) { return findVisibleItem(qobject_cast<QQuickItem*>(root.get()), name); }
    QPoint centreOf(QQuickItem* item, QPointF at = {0.5, 0.5})
    {
        return item->mapToScene({item->width() * at.x(), item->height() * at.y()}).toPoint();
    }
    void click(QPoint at)
    {
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at);
        waitFor([] { return true; });
    }

    QmlHarness harness;
    CountingLibrary library;
    navigation::ToolRouter router;
    std::unique_ptr<DocumentEditorScreen> screen;
    std::unique_ptr<QObject> root;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QSignalSpy> closedSpy;
    bool openedOnPlaceholder = false;
};

TEST_F(DocumentEditorScreenViewTest, TextToolOnAFivePageDocumentTypedOnPageTwoAndSaved)
{
    std::vector<std::string> texts;
    for (int i = 1; i <= 5; ++i)
        texts.push_back("Page " + std::to_string(i));
    const auto document = makeDocument("Road", texts);
    show(document, navigation::EditorTool::text);
    EXPECT_TRUE(openedOnPlaceholder) << "the placeholder shows until the pages are known";
    ASSERT_TRUE(waitFor([&] { return find("pageCanvas-1") != nullptr && screen->model()->runningTasks() == 0 && screen->runningTasks() == 0; }));
    EXPECT_FALSE(find("openingPlaceholder"));
    EXPECT_TRUE(screen->model()->isPlacing()) << "the text tool is armed";
    EXPECT_TRUE(find("hintBanner"));
    EXPECT_FALSE(find("editorHeader")) << "the title row gives way to the placement";

    // Page 2 comes into view; a tap there places the text box and starts typing.
    screen->setScrollToPage(1);
    ASSERT_TRUE(waitFor([&] { return screen->model()->visiblePage() == 1; }));
    QQuickItem* page = find("pageCanvas-1");
    ASSERT_TRUE(page);
    click(centreOf(page, {0.5, 0.3}));
    ASSERT_EQ(screen->model()->itemCount(), 1);
    ASSERT_FALSE(screen->model()->editingTextID().isEmpty());
    for (const char c : std::string("Typed on the road"))
        QTest::keyClick(window.get(), c);
    waitFor([] { return true; });
    EXPECT_EQ(screen->model()->editingText(), "Typed on the road");

    // Taps on the empty page end the typing and the selection; the toolbar comes back.
    for (int i = 0; i < 2 && screen->bottomBar() != QLatin1String("toolbar"); ++i)
        click(centreOf(page, {0.5, 0.8}));
    ASSERT_EQ(screen->bottomBar(), "toolbar");
    EXPECT_FALSE(screen->isImmersive());
    QQuickItem* save = find("savePill");
    ASSERT_TRUE(save);
    click(centreOf(save));
    ASSERT_TRUE(waitFor([&] { return !screen->model()->hasUnsavedChanges() && !screen->isWorking(); }));

    const fs::path file = libraryFile(document);
    const auto check = quillo::test::runTool({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(pdf::test::toolPageText(file, 2).find("Typed on the road"), std::string::npos);
    EXPECT_EQ(pdf::test::toolPageText(file, 1), "Page 1");

    // Opened again, the item is there to edit; back closes and reloads the library.
    show(document, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return find("pageCanvas-0") != nullptr && screen->model()->runningTasks() == 0 && screen->runningTasks() == 0; }));
    EXPECT_EQ(screen->model()->itemCount(), 1);
    EXPECT_EQ(screen->itemBadgeText(), "1 ITEM");
    EXPECT_EQ(screen->model()->itemsOnPage(1).size(), 1);
    QQuickItem* back = find("backButton");
    ASSERT_TRUE(back);
    click(centreOf(back));
    ASSERT_TRUE(waitFor([&] { return closedSpy->count() == 1; }));
    EXPECT_EQ(library.reloads, 1);
}

}  // namespace
}  // namespace quillo::editor::test
