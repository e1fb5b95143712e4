/*
 * Drives the conversion screen as QML in a real window, with WordFlow behind it and a scripted
 * service answering. open() loads the view around a flow, tap() and tapCentre() press its buttons,
 * and settleUntil() runs Qt's events and the main executor in turn until the screen has caught up.
 * Tests check the visible items and the flow's own state side by side. When a test ends, the
 * fixture's destructor takes the view down and fails the test if QML gave warnings.
 */
#include "quillo/cloud/OfficePreview.h"
#include "quillo/cloud/WordFlow.h"

#include "platform/foundation/Files.h"
#include "platform/net/HttpClient.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/ThumbnailStore.h"
#include "quillo/storage/ui/ThumbnailProvider.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/quillo/flows/FlowTestSupport.h"
#include "tests/support/FakeService.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>

namespace quillo::cloud {
namespace {

using design::test::findVisibleItem;
using design::test::showsText;
using foundation::Json;
namespace files = foundation::files;

// A poll reply whose state alone varies. The progress and page numbers are the same in each reply,
// so the state is what moves the screen on.
Json viewStatus(const std::string& state)
{
    return {{"status", 200}, {"body", Json{{"status", state}, {"progress", 0.5}, {"page", 1}, {"pages", 2}}.dump()}};
}

// The conversion screen in a phone-sized offscreen window over a library of
// its own and the scripted service on 127.0.0.1, driven by its own buttons.
class WordFlowViewTest : public flows::test::FlowTest {
protected:
    // The order matters: the view goes first, then the engine's garbage and pending work, and the
    // warnings are read last so that those raised during teardown count too. The flow is a local
    // of the test body and is already destroyed here, so the view's bindings must cope with losing
    // it.
    ~WordFlowViewTest() override
    {
        view.reset();
        harness.engine().collectGarbage();
        settle();
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    // The callbacks capture the fixture, so the flow built from these services must not outlive
    // it. Dismissals and noted events are collected in members that the tests read afterwards.
    WordFlow::Services flowServices()
    {
        std::filesystem::create_directories(workspace);
        WordFlow::Services services{listing,
                                    store,
                                    lock,
                                    engine,
                                    &router,
                                    [this] { ++dismissals; },
                                    [this] { return CloudConvert::Configuration{fake.baseURL(), "view-key"}; },
                                    &http,
                                    &concurrency::Clock::system(),
                                    workspace,
                                    [this](const record::RecordEvent& e) { noted.push_back(e); },
                                    std::chrono::nanoseconds(0),
                                    {}};
        // No office suite: the preview offers the default application instead.
        services.makePreview = [](const std::filesystem::path& file, QObject* owner) {
            return new OfficePreview(file, {{}, {}, {}, {}}, owner);
        };
        return services;
    }

    // Shows the view for a flow owned by the caller. The thumbnail provider is registered before
    // the component is created, so images the view asks for while loading can be found.
    void open(WordFlow& flow)
    {
        storage::ui::registerThumbnailProvider(harness.engine(), thumbnails);
        QQmlComponent component(&harness.engine());
        component.setData("import QtQuick\nimport Quillo.Cloud\nWordFlowView { width: 393; height: 852 }\n",
                          QUrl(QStringLiteral("qrc:/word-flow-view-test.qml")));
        // Initial properties are set before the component completes, so the view's first bindings
        // already see the flow. The cast gives null if creation fails, and the assertion then
        // prints the QML error.
        view.reset(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{"flow", QVariant::fromValue<QObject*>(&flow)}})));
        ASSERT_TRUE(view) << component.errorString().toStdString();
        // The signal is declared in QML and C++ knows the view as a plain QQuickItem, so the spy
        // has to look it up by its text signature.
        closed = std::make_unique<QSignalSpy>(view.get(), SIGNAL(closed()));
        window.resize(393, 852);
        // This sets the visual parent, which does not own the item. The view still belongs to the
        // unique_ptr that the destructor resets.
        view->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The event loop and the main executor, until `done` holds. The deadline
    // only keeps a state that never comes from hanging the suite.
    bool settleUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        // The condition is tested before the deadline, so a state that already holds returns true
        // without running any events.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Neither loop drives the other: Qt's events update the screen and the executor
            // advances the conversion, so each pass gives both a turn. The short sleep keeps the
            // wait from spinning.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            concurrency::MainExecutor::shared().runUntilIdle();
            QThread::msleep(5);
        }
        return true;
    }
    QQuickItem* find(const char* name, QQuickItem* under = nullptr)
    {
        // A null `under` searches the whole view. A call such as find("a", find("b")) therefore
        // widens its search when "b" is not visible, instead of returning null.
        return findVisibleItem(under ? under : view.get(), QString::fromLatin1(name));
    }
    // Whether the step's loader holds its screen.
    bool loaded(const char* loader)
    {
        // A Loader's item is null while it has nothing loaded, so a hidden loader and an empty one
        // both give false.
        QQuickItem* item = find(loader);
        return item && item->property("item").value<QObject*>() != nullptr;
    }
    // Waits until the button shows, then taps it.
    void tap(const char* name, QQuickItem* under = nullptr)
    {
        // The button is looked up again on each try, but `under` is found once, before the wait
        // begins. The assertion returns early, so the lookup after it does not run for a button
        // that never came.
        ASSERT_TRUE(settleUntil([&] { return find(name, under) != nullptr; })) << name << " never showed";
        // Emits the button's clicked signal directly, without a pointer event, so the handler has
        // run by the time tap() returns.
        QMetaObject::invokeMethod(find(name, under), "clicked");
    }
    void tapCentre(const char* name)
    {
        ASSERT_TRUE(settleUntil([&] { return find(name) != nullptr; })) << name << " never showed";
        QQuickItem* item = find(name);
        // Sends a real mouse click through the window, for an item that is pressed by position.
        // mapToScene turns the item's centre into the window coordinates that mouseClick takes.
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Comes before http, whose initializer reads the CA file from it.
    test::FakeService fake{home() / "service"};
    net::HttpClient http{{fake.caFile()}};
    std::filesystem::path workspace = home() / "workspace";
    std::vector<record::RecordEvent> noted;
    storage::ThumbnailStore thumbnails{files, engine};  // outlives the QML engine
    design::test::QmlHarness harness;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;
    std::unique_ptr<QSignalSpy> closed;
};

// Picker, confirm, the stepper to its end, the result with its preview sheet,
// start over, then Done: every step reached through the screen's own buttons.
TEST_F(WordFlowViewTest, ConvertsAChosenDocumentThroughTheScreensButtons)
{
    fake.setRoutes(Json::array({test::route("POST", "/v1/convert", {{{"status", 200}, {"body", "{\"id\":\"job7\"}"}}}),
                                test::route("GET", "/v1/convert/job7", {viewStatus("reading"), viewStatus("done")}),
                                test::route("GET", "/v1/convert/job7/result", {{{"status", 200}, {"body_size", 4096}}}),
                                test::route("DELETE", "/v1/convert/job7", {{{"status", 204}}})}));
    // The 2 is the page count that the confirm step shows further down as "2 pages".
    addPdf("Report.pdf", 2);
    WordFlow flow(CloudConvert::Format::docx, flowServices());
    open(flow);

    // The picker lists the library; its first card is the document.
    tap("recent0", find("pickerStep"));
    ASSERT_TRUE(settleUntil([&] { return flow.step() == WordFlow::Confirm; }));
    ASSERT_TRUE(settleUntil([&] { return find("convertButton") != nullptr; }));
    EXPECT_TRUE(showsText(find("confirmStep"), "Report"));
    EXPECT_TRUE(showsText(find("confirmStep"), "2 pages"));
    // The thumbnail is drawn after the step appears, so the image is waited for instead of being
    // checked at once.
    EXPECT_TRUE(settleUntil([&] {
        const QQuickItem* thumbnail = find("confirmThumbnail");
        return thumbnail && thumbnail->property("hasImage").toBool();
    }))
        << "the confirm step shows the document's first page";
    EXPECT_FALSE(loaded("pickerStep"));

    tap("convertButton");
    // These checks follow the tap without a settleUntil() between them, so they see the stepper
    // before the scripted replies have been worked through.
    EXPECT_EQ(flow.step(), WordFlow::Converting);
    EXPECT_TRUE(find("cancelButton", find("convertingStep"))) << "the stepper offers Cancel while it runs";
    EXPECT_EQ(find("closeButton"), nullptr) << "no way out but Cancel while the file is on the service";

    // The stepper's end: Open Document takes the place of Cancel.
    ASSERT_TRUE(settleUntil([&] { return find("openDocumentButton") != nullptr; }));
    EXPECT_TRUE(flow.isFinished());
    EXPECT_EQ(find("cancelButton", find("convertingStep")), nullptr);
    ASSERT_TRUE(flow.ready());
    EXPECT_EQ(files::readFile(*flow.ready()).size(), 4096u) << "the served file";
    tap("openDocumentButton");

    ASSERT_TRUE(settleUntil([&] { return find("doneButton") != nullptr; }));
    EXPECT_EQ(flow.step(), WordFlow::Result);
    QQuickItem* result = find("resultStep");
    EXPECT_TRUE(showsText(result, "Report")) << "the result's name";
    EXPECT_TRUE(showsText(find("previewCard"), "Report.docx")) << "the card names the file it cannot draw";

    // The card opens the preview sheet; its Close closes it.
    tapCentre("previewCard");
    // The sheet is judged by its loader, and isPreviewing() has to agree with it both when it
    // opens and after it closes.
    ASSERT_TRUE(settleUntil([&] { return loaded("previewSheet"); }));
    EXPECT_TRUE(flow.isPreviewing());
    EXPECT_TRUE(find("openExternallyButton", find("previewSheet"))) << "without a suite the sheet offers the default application";
    // Searched under the sheet, because the screen has a closeButton of its own that is used at
    // the end of this test.
    tap("closeButton", find("previewSheet"));
    ASSERT_TRUE(settleUntil([&] { return !loaded("previewSheet"); }));
    EXPECT_FALSE(flow.isPreviewing());

    // Convert Another goes back to the picker and keeps the result file.
    tap("convertAnotherButton");
    ASSERT_TRUE(settleUntil([&] { return loaded("pickerStep"); }));
    EXPECT_EQ(flow.step(), WordFlow::Picker);
    EXPECT_FALSE(loaded("resultStep"));
    EXPECT_TRUE(files::exists(workspace / "Report.docx"));
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0], record::RecordEvent::converted("docx"));

    // Back on the picker, the screen's own Close emits closed() and does not call the flow's
    // dismiss callback, which is why dismissals stays at 0.
    tap("closeButton");
    ASSERT_TRUE(settleUntil([&] { return closed->count() == 1; }));
    EXPECT_EQ(dismissals, 0) << "Close hands the leaving to the host";
}

// Done on the result leaves through the flow once, and the screen runs
// nothing after it: the app's host ends the screen as the flow leaves.
TEST_F(WordFlowViewTest, DoneLeavesThroughTheFlowOnce)
{
    // The first poll already answers "done", since this test is about leaving and not about the
    // stepper's progress.
    fake.setRoutes(Json::array({test::route("POST", "/v1/convert", {{{"status", 200}, {"body", "{\"id\":\"job7\"}"}}}),
                                test::route("GET", "/v1/convert/job7", {viewStatus("done")}),
                                test::route("GET", "/v1/convert/job7/result", {{{"status", 200}, {"body_size", 4096}}}),
                                test::route("DELETE", "/v1/convert/job7", {{{"status", 204}}})}));
    addPdf("Report.pdf", 1);
    WordFlow flow(CloudConvert::Format::docx, flowServices());
    open(flow);
    // Each tap waits for its own button, so the four in a row carry the screen from picker to
    // result without a wait between them.
    tap("recent0", find("pickerStep"));
    tap("convertButton");
    tap("openDocumentButton");
    tap("doneButton");
    // The flow's dismiss callback counts the leaving. It is the opposite of Close on the picker,
    // where closed() fires and the callback does not.
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(closed->count(), 0) << "the host is not told a second time";
}

}  // namespace
}  // namespace quillo::cloud
