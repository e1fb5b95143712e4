/*
 * Checks how ToolRouter turns an action into the one field that makes a screen appear, and which
 * usage events it sends on the way. A log collects the events, and a virtual clock controls the
 * delay between closing a picker and opening the camera. Signal spies and connections check when
 * the router notifies and in which order, since listeners read its other fields while they handle
 * a signal.
 */
#include "quillo/navigation/ToolRouter.h"

#include "tests/quillo/navigation/RouterFakes.h"

#include "platform/concurrency/Clock.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo::navigation {
namespace {

using namespace std::chrono_literals;
using capture::CaptureMode;
using test::document;

class ToolRouterTest : public ::testing::Test {
protected:
    test::UsageLog usage;
    concurrency::VirtualClock clock;
    // Declared after the log and the clock because it uses both: members are built in this order
    // and destroyed in reverse, so the router goes first.
    ToolRouter router{usage.sink(), &clock};
};

TEST_F(ToolRouterTest, PerformSetsExactlyTheFieldItsActionAsksFor)
{
    struct Case {
        const char* name;
        ToolAction action;
        std::function<bool(const ToolRouter&)> set;
        // The tool name expected in the usage event, or nullopt when the action must send none.
        std::optional<std::string> note;
    };
    const Case cases[] = {
        {"camera", ToolAction::camera(CaptureMode::idCard),
         [](const ToolRouter& r) { return r.cameraMode() == CaptureMode::idCard; }, "camera-idCard"},
        {"flow", ToolAction::flow(ToolFlowKind::split),
         [](const ToolRouter& r) { return r.flowKind() == ToolFlowKind::split; }, "split"},
        {"editor without a document", ToolAction::editor(EditorTool::markup),
         [](const ToolRouter& r) { return r.editorRequest() == EditorRequest{EditorTool::markup, std::nullopt}; },
         "editor-markup"},
        {"unavailable shows its text", ToolAction::unavailable("Soon."),
         [](const ToolRouter& r) { return r.message() == std::optional<std::string>("Soon."); }, std::nullopt},
        {"merge", ToolAction::merge(), [](const ToolRouter& r) { return r.showsMerge(); }, "merge"},
        {"file import", ToolAction::importFiles(), [](const ToolRouter& r) { return r.isImportingFiles(); },
         "importFiles"},
        {"photo import", ToolAction::importImages(), [](const ToolRouter& r) { return r.isImportingImages(); },
         "importImages"},
        {"network share", ToolAction::networkShare(),
         [](const ToolRouter& r) { return r.showsNetworkShare() && r.networkShareDocuments().empty(); },
         "networkShare"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::UsageLog log;
        // Each case gets its own router and log, so a field set by an earlier case cannot count as
        // presenting here.
        ToolRouter fresh(log.sink(), &clock);
        // Puts in a document from an earlier share. The network share case expects an empty list,
        // so performing that action must clear it.
        fresh.setNetworkShareDocuments({document("left over.pdf")});
        fresh.perform(c.action);
        EXPECT_TRUE(c.set(fresh));
        // Nothing else presents.
        int presenting = (fresh.cameraMode() ? 1 : 0) + (fresh.flowKind() ? 1 : 0) +
                         (fresh.editorRequest() ? 1 : 0) + (fresh.message() ? 1 : 0) + (fresh.showsMerge() ? 1 : 0) +
                         (fresh.isImportingFiles() ? 1 : 0) + (fresh.isImportingImages() ? 1 : 0) +
                         (fresh.showsNetworkShare() ? 1 : 0);
        // The sum runs over eight fields. The case's own check accounts for one of them, so a
        // total of 1 means that the other seven stayed unset.
        EXPECT_EQ(presenting, 1);
        if (c.note) {
            // Stops before events[0] is read if nothing was logged.
            ASSERT_EQ(log.events.size(), 1u);
            EXPECT_EQ(log.events[0], record::RecordEvent::usedTool(*c.note));
        } else {
            EXPECT_TRUE(log.events.empty());
        }
    }
}

TEST_F(ToolRouterTest, EqualWritesAreSilentButStillNoteUsage)
{
    router.perform(ToolAction::camera(CaptureMode::scan));
    // The spy is attached after the first perform, so it counts only what the repeated, equal
    // write emits.
    QSignalSpy camera(&router, &ToolRouter::cameraModeChanged);
    router.perform(ToolAction::camera(CaptureMode::scan));
    EXPECT_EQ(camera.count(), 0);
    EXPECT_EQ(usage.events.size(), 2u);

    router.perform(ToolAction::editor(EditorTool::signature));
    QSignalSpy editor(&router, &ToolRouter::editorRequestChanged);
    router.perform(ToolAction::editor(EditorTool::signature));
    EXPECT_EQ(editor.count(), 0);

    // An action without a route id notes nothing; openTools without an action changes nothing.
    usage.events.clear();
    // At this point no callback is set, so openTools has nothing to run and no route id to note.
    QSignalSpy any(&router, &ToolRouter::onOpenToolsChanged);
    router.perform(ToolAction::openTools());
    EXPECT_TRUE(usage.events.empty());
    EXPECT_EQ(any.count(), 0);

    int opened = 0;
    router.setOnOpenTools([&opened] { ++opened; });
    // The second callback replaces the first, which is why opened ends at 1 and not 2 after a
    // single perform.
    router.setOnOpenTools([&opened] { ++opened; });
    EXPECT_EQ(any.count(), 2) << "actions cannot be compared, so every write notifies";
    router.perform(ToolAction::openTools());
    EXPECT_EQ(opened, 1);
}

TEST_F(ToolRouterTest, ScanFromAPickerClosesItAndOpensTheCameraLater)
{
    // Both pickers are marked as shown, so the checks below prove that scan closes each of them.
    router.setFlow(ToolFlowKind::compress);
    router.setShowsMerge(true);
    router.scan(ScanReturn::flow(ToolFlowKind::compress));
    EXPECT_EQ(router.scanReturn(), ScanReturn::flow(ToolFlowKind::compress));
    EXPECT_EQ(router.flowKind(), std::nullopt);
    EXPECT_FALSE(router.showsMerge());
    // Runs the pending main-thread work while the clock stands still. The camera must wait for
    // time to pass, not just for the next turn of the queue.
    test::runMain();
    EXPECT_EQ(router.cameraMode(), std::nullopt);

    // The two steps close in on the delay: nothing may open at 299 ms, and the camera must be
    // there at 300 ms.
    clock.advance(299ms);
    test::runMain();
    EXPECT_EQ(router.cameraMode(), std::nullopt);
    clock.advance(1ms);
    test::runMain();
    EXPECT_EQ(router.cameraMode(), CaptureMode::scan);
    EXPECT_TRUE(usage.events.empty()) << "a scan from a picker notes nothing";
}

TEST_F(ToolRouterTest, ResumeAfterScanStoresTheDocumentBeforeThePresentingField)
{
    const auto scanned = document("Scan 3.pdf");
    std::vector<std::string> order;
    QObject::connect(&router, &ToolRouter::flowDocumentChanged, [&] { order.push_back("flowDocument"); });
    // Records whether the document is already in place at the moment flowChanged fires. If the
    // router set the flow first, this would log "flow without" and the screen would open without
    // its document.
    QObject::connect(&router, &ToolRouter::flowChanged, [&] {
        order.push_back(router.flowDocument() ? "flow with document" : "flow without");
    });
    QObject::connect(&router, &ToolRouter::mergeDocumentChanged, [&] { order.push_back("mergeDocument"); });
    QObject::connect(&router, &ToolRouter::showsMergeChanged, [&] { order.push_back("showsMerge"); });

    // Sets a pending return first, so that finding nullopt afterwards shows that resuming cleared
    // it.
    router.setScanReturn(ScanReturn::merge());
    router.resumeAfterScan(ScanReturn::flow(ToolFlowKind::split), scanned);
    router.resumeAfterScan(ScanReturn::merge(), scanned);
    EXPECT_EQ(order, (std::vector<std::string>{"flowDocument", "flow with document", "mergeDocument", "showsMerge"}));
    EXPECT_EQ(router.scanReturn(), std::nullopt);

    // With the merge screen already shown only the document changes.
    order.clear();
    // showsMerge is already true, so writing it again emits nothing and only the document's signal
    // arrives.
    router.resumeAfterScan(ScanReturn::merge(), document("Scan 4.pdf"));
    EXPECT_EQ(order, (std::vector<std::string>{"mergeDocument"}));

    router.resumeAfterScan(ScanReturn::editor(EditorTool::watermark), scanned);
    // The editor needs no such order, because tool and document travel together in one request.
    EXPECT_EQ(router.editorRequest(), (EditorRequest{EditorTool::watermark, scanned}));
}

TEST(EditorRequestTest, IdentityIsTheToolAndThePath)
{
    EXPECT_EQ((EditorRequest{EditorTool::signature, std::nullopt}).id(), "signature");
    // The id is the tool's raw value followed directly by the path, with no separator; without a
    // document it is the raw value alone.
    EXPECT_EQ((EditorRequest{EditorTool::markup, test::document("Work/a.pdf")}).id(), "markupWork/a.pdf");
    auto changed = test::document("a.pdf");
    changed.pageCount = 2;
    // Equality looks further than the id. Both requests have the id "markupa.pdf", but one
    // document has 1 page and the other 2, so they differ and a write of the second is a change.
    EXPECT_NE((EditorRequest{EditorTool::markup, test::document("a.pdf")}),
              (EditorRequest{EditorTool::markup, changed}));
    EXPECT_EQ(ScanReturn::editor(EditorTool::blur), ScanReturn::editor(EditorTool::blur));
    EXPECT_NE(ScanReturn::flow(ToolFlowKind::split), ScanReturn::flow(ToolFlowKind::compress));
}

}  // namespace
}  // namespace quillo::navigation
