/*
 * Sends deep links, tab changes, scene phases, inbox drains, shortcuts and notification links
 * through a RootTabController and checks what reaches the router, the tab and the fakes. A link
 * sets a request on the ToolRouter, which the tests read back in place of real screens, or selects
 * a tab. The fixture's follow() waits until a link's coroutine ends, while work the controller
 * starts by itself needs test::runMain() before the checks. Tests that need a fresh router or
 * other services build their own controller beside the fixture's root.
 */
#include "quillo/app/RootTabController.h"

#include "quillo/app/AppShortcuts.h"
#include "quillo/app/PushService.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/kit/AppLock.h"

#include "tests/quillo/app/ShellFakes.h"
#include "tests/support/TestHome.h"

#include "platform/analytics/RecordingClients.h"
#include "platform/concurrency/Clock.h"
#include "platform/foundation/UserDefaults.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace quillo::app {
namespace {

using capture::CaptureMode;
using test::document;
using Action = navigation::DeepLink::InboxAction;

// Keeps the force flag of each refresh in order, so a test can tell the forced refresh at launch
// from the unforced one on a return to the foreground.
class RemoteCalls final : public RemoteConfigRefreshing {
public:
    void refresh(bool force) override { calls.push_back(force); }
    std::vector<bool> calls;
};

class RootTabControllerTest : public quillo::test::HomeTest {
protected:
    RootTabController::Services services()
    {
        // The list is positional and must follow the order of the fields in Services. The
        // protection callback copies the shared pointer instead of capturing the fixture, because
        // it may run after the fixture is gone. The last entry, the question whether a cover is
        // up, is empty, so links present at once.
        return {router, library, inbox, appLock, defaults, [count = protections] { ++*count; }, nullptr, &remote, usage.sink(), {}};
    }
    void follow(const navigation::DeepLink& link)
    {
        concurrency::syncWait(root.follow(link));
    }

    foundation::UserDefaults defaults{home() / "defaults.json"};
    test::UsageLog usage;
    concurrency::VirtualClock clock;
    navigation::ToolRouter router{usage.sink(), &clock};
    test::FakeListing library;
    test::FakeInbox inbox;
    test::FakeOwner owner;
    kit::AppLock appLock{owner};
    RemoteCalls remote;
    // Counted on a pool thread, which may run the protection after its test
    // has ended: the count outlives the fixture.
    std::shared_ptr<std::atomic<int>> protections = std::make_shared<std::atomic<int>>(0);
    // Must stay the last member: services() runs during this initialisation and uses the members
    // above, which also have to outlive the controller.
    RootTabController root{services()};
};

// The views read and write the tab through the `Tab` property; the tab left
// for the camera is never the one Scan's close goes back to.
TEST_F(RootTabControllerTest, TheViewsSelectTabsThroughTheTabProperty)
{
    struct Case {
        const char* name;
        int written;
        RootTab selected;
        RootTabController::Tab previous;
    };
    // The rows form a chain, each starting from the tab the row before left selected, so their
    // order matters. Going from Tools to Scan makes Tools the previous tab; going on from Scan to
    // Me keeps Tools, because Scan is never remembered. The rows with 5 and -1 leave both values
    // alone.
    const Case cases[] = {
        {"files from home", RootTabController::Files, RootTab::files, RootTabController::Home},
        {"tools from files", RootTabController::Tools, RootTab::tools, RootTabController::Files},
        {"scan keeps the tab it left as the previous one", RootTabController::Scan, RootTab::scan,
         RootTabController::Tools},
        {"me from scan", RootTabController::Me, RootTab::me, RootTabController::Tools},
        {"a number past the tabs changes nothing", 5, RootTab::me, RootTabController::Tools},
        {"a negative number changes nothing", -1, RootTab::me, RootTabController::Tools},
        {"home from me", RootTabController::Home, RootTab::home, RootTabController::Me},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written by property name as a plain number, the way a view would write it, so the
        // conversion and the range check are tested too.
        root.setProperty("selection", c.written);
        EXPECT_EQ(root.selection(), c.selected);
        // The cast relies on RootTab and RootTabController::Tab giving the same tab the same
        // number.
        EXPECT_EQ(root.property("selection").value<RootTabController::Tab>(),
                  static_cast<RootTabController::Tab>(c.selected));
        EXPECT_EQ(root.property("previousTab").value<RootTabController::Tab>(), c.previous);
    }
    // The chain ended on Home, reached from Me, so the close selects Me even though Scan is not
    // the current tab.
    root.closeScanTab();
    EXPECT_EQ(root.selection(), RootTab::me) << "close goes back to the tab left last";
}

TEST_F(RootTabControllerTest, LinksSetTheRouterOrTheTab)
{
    follow(navigation::DeepLink::scan(CaptureMode::book));
    EXPECT_EQ(router.cameraMode(), CaptureMode::book);
    follow(navigation::DeepLink::flow(navigation::ToolFlowKind::compress));
    EXPECT_EQ(router.flowKind(), navigation::ToolFlowKind::compress);
    EXPECT_TRUE(usage.events.empty()) << "scan and flow links note nothing";

    follow(navigation::DeepLink::tool(navigation::EditorTool::signature));
    // A tool link names no document, so the request carries the tool with an empty document.
    EXPECT_EQ(router.editorRequest(), (navigation::EditorRequest{navigation::EditorTool::signature, std::nullopt}));
    ASSERT_EQ(usage.events.size(), 1u);
    EXPECT_EQ(usage.events[0], record::RecordEvent::usedTool("editor-signature"));

    follow(navigation::DeepLink::importFiles());
    follow(navigation::DeepLink::importImages());
    EXPECT_TRUE(router.isImportingFiles());
    EXPECT_TRUE(router.isImportingImages());
    EXPECT_EQ(root.selection(), RootTab::home) << "none of these changes the tab";
}

TEST_F(RootTabControllerTest, FilesSelectsTheTabBeforeTheReloadEnds)
{
    QSignalSpy selection(&root, &RootTabController::selectionChanged);
    RootTab seenAtReload = RootTab::home;
    // A connection to a lambda without a context object is direct, so this runs while the signal
    // is being emitted. It shows that the new tab is already stored when listeners hear of the
    // change.
    QObject::connect(&root, &RootTabController::selectionChanged, [&] { seenAtReload = root.selection(); });
    follow(navigation::DeepLink::files());
    EXPECT_EQ(root.selection(), RootTab::files);
    EXPECT_EQ(seenAtReload, RootTab::files);
    EXPECT_EQ(library.reloads, 1);
}

TEST_F(RootTabControllerTest, OpenAndEditResolveAmongTheListedDocumentsExactly)
{
    const auto work = document("Work/Report.pdf");
    library.next = {document("a.pdf"), work};
    follow(navigation::DeepLink::open("work/report.pdf"));
    EXPECT_EQ(router.openRequest(), std::nullopt) << "letter case matters";
    follow(navigation::DeepLink::open("Work/Report.pdf"));
    EXPECT_EQ(router.openRequest(), work);
    follow(navigation::DeepLink::edit("Work/Report.pdf", navigation::EditorTool::markup));
    // The routes turn a request with a document into the editor; here the router keeps it.
    EXPECT_EQ(router.editorRequest(), (navigation::EditorRequest{navigation::EditorTool::markup, work}));
    // A path that is not listed leaves the previous request in place; it neither clears it nor
    // opens the editor without a document.
    follow(navigation::DeepLink::edit("gone.pdf", navigation::EditorTool::blur));
    EXPECT_EQ(router.editorRequest(), (navigation::EditorRequest{navigation::EditorTool::markup, work}));
    // Documents outside the vault are opened without asking the owner.
    EXPECT_TRUE(owner.reasons.empty());
}

TEST_F(RootTabControllerTest, ALinkToAVaultDocumentAsksTheOwnerFirst)
{
    const auto secret = document("Locked/Passport.pdf");
    // Held in a list apart from the ordinary documents; a match here is what leads to the question
    // to the owner.
    library.locked = {secret};

    // A failed answer must leave no trace: no request reaches the router and the vault stays
    // locked.
    owner.answer = auth::AuthenticationResult::failed;
    follow(navigation::DeepLink::open("Locked/Passport.pdf"));
    EXPECT_EQ(router.openRequest(), std::nullopt);
    EXPECT_FALSE(appLock.isUnlocked());
    ASSERT_EQ(owner.reasons.size(), 1u);
    EXPECT_EQ(owner.reasons[0], "Show your protected documents");

    // The lock is still closed after the failure, so the second link asks again. This time the
    // document is handed on and the vault stays unlocked.
    owner.answer = auth::AuthenticationResult::success;
    follow(navigation::DeepLink::edit("Locked/Passport.pdf", navigation::EditorTool::signature));
    EXPECT_EQ(router.editorRequest(), (navigation::EditorRequest{navigation::EditorTool::signature, secret}));
    EXPECT_TRUE(appLock.isUnlocked());

    // A path that is in neither list asks nobody.
    follow(navigation::DeepLink::open("Locked/Other.pdf"));
    // Still two: one question for the refused open and one for the accepted edit.
    EXPECT_EQ(owner.reasons.size(), 2u);
}

TEST_F(RootTabControllerTest, InboxLinksRouteTheNewestDocumentThisDrainImported)
{
    struct Case {
        const char* name;
        Action action;
        // Tells whether the router now holds what the action should produce for the given
        // document.
        std::function<bool(const navigation::ToolRouter&, const storage::StoredDocument&)> routed;
    };
    const Case cases[] = {
        {"sign opens the editor with the signature tool", Action::sign,
         [](const navigation::ToolRouter& r, const auto& d) { return r.editorRequest() == navigation::EditorRequest{navigation::EditorTool::signature, d}; }},
        {"markup", Action::markup,
         [](const navigation::ToolRouter& r, const auto& d) { return r.editorRequest() == navigation::EditorRequest{navigation::EditorTool::markup, d}; }},
        {"watermark", Action::watermark,
         [](const navigation::ToolRouter& r, const auto& d) { return r.editorRequest() == navigation::EditorRequest{navigation::EditorTool::watermark, d}; }},
        {"edit opens it with no tool", Action::edit, [](const navigation::ToolRouter& r, const auto& d) { return r.openRequest() == d; }},
        {"compress", Action::compress,
         [](const navigation::ToolRouter& r, const auto& d) { return r.flowKind() == navigation::ToolFlowKind::compress && r.flowDocument() == d; }},
        {"split", Action::split,
         [](const navigation::ToolRouter& r, const auto& d) { return r.flowKind() == navigation::ToolFlowKind::split && r.flowDocument() == d; }},
        {"fill", Action::fill,
         [](const navigation::ToolRouter& r, const auto& d) { return r.flowKind() == navigation::ToolFlowKind::fillForm && r.flowDocument() == d; }},
        {"combine opens the merge screen with no document", Action::combine,
         [](const navigation::ToolRouter& r, const auto&) { return r.showsMerge() && !r.mergeDocument(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each action gets its own router, listing and inbox, so a request left by one case cannot
        // satisfy the check of the next.
        test::UsageLog log;
        navigation::ToolRouter fresh(log.sink(), &clock);
        test::FakeListing listing;
        test::FakeInbox drops;
        const auto older = document("Shared.pdf", 1);
        const auto newer = document("Shared 2.pdf", 2);
        // The older document comes first in the batch, so a controller that simply took the first
        // import would route "Shared.pdf" and fail the check for "Shared 2.pdf".
        drops.batches.push_back({older, newer});
        listing.next = {newer, older, document("Old.pdf")};
        // Protection, push and remote refresh are left out, which the controller has to accept.
        // The empty last entry means that no cover is ever reported.
        RootTabController controller({fresh, listing, drops, appLock, defaults, {}, nullptr, nullptr, log.sink(), {}});
        concurrency::syncWait(controller.follow(navigation::DeepLink::inbox(c.action)));
        EXPECT_EQ(drops.drains, 1);
        EXPECT_EQ(listing.reloads, 1);
        EXPECT_TRUE(c.routed(fresh, newer));
        EXPECT_EQ(controller.selection(), RootTab::home);
    }
}

// While a cover is up, what links present waits; each is presented in its
// turn as the covers close, in the order the links came, none replacing
// another, while each link's files are imported at once.
TEST_F(RootTabControllerTest, LinksThatComeWhileACoverIsUpArePresentedInTurn)
{
    test::UsageLog log;
    navigation::ToolRouter fresh(log.sink(), &clock);
    test::FakeListing listing;
    test::FakeInbox drops;
    const auto report = document("report.pdf", 1);
    const auto notes = document("notes.pdf", 2);
    const auto minutes = document("minutes.pdf", 3);
    // One batch for each drain, in the order of the links below: report goes with watermark, notes
    // with combine and minutes with split.
    drops.batches = {{report}, {notes}, {minutes}};
    // Stands in for the tool routes: a cover is up while any of these is set.
    bool toolOpen = true;
    // Captures by reference, so each call sees the current state. What a link presents counts as a
    // cover as well, which is why the next link has to wait for it.
    const auto presenting = [&] {
        return toolOpen || fresh.editorRequest() || fresh.showsMerge() || fresh.flowKind().has_value();
    };
    RootTabController controller({fresh, listing, drops, appLock, defaults, {}, nullptr, nullptr, log.sink(), presenting});
    const auto followNow = [&](const navigation::DeepLink& link) { concurrency::syncWait(controller.follow(link)); };

    followNow(navigation::DeepLink::inbox(Action::watermark));
    followNow(navigation::DeepLink::inbox(Action::combine));
    followNow(navigation::DeepLink::inbox(Action::split));
    EXPECT_EQ(drops.drains, 3) << "each link's files are imported at once";
    EXPECT_FALSE(fresh.editorRequest());
    EXPECT_FALSE(fresh.showsMerge());
    EXPECT_FALSE(fresh.flowKind());
    // The controller is told of a change but must ask again whether a cover is up. Since toolOpen
    // is still true, all three links stay queued.
    controller.presentationChanged();
    EXPECT_FALSE(fresh.editorRequest()) << "nothing comes while the tool is still open";

    toolOpen = false;
    // Presents the watermark link alone: its editor request makes the callback return true again,
    // which holds back the merge and the split.
    controller.presentationChanged();
    EXPECT_EQ(fresh.editorRequest(), (navigation::EditorRequest{navigation::EditorTool::watermark, report}));
    EXPECT_FALSE(fresh.showsMerge()) << "one at a time";

    // Clearing the request stands for the user closing the editor. The controller does not notice
    // this by itself; presentationChanged() has to follow for the next link to come up.
    fresh.setEditorRequest(std::nullopt);
    controller.presentationChanged();
    EXPECT_TRUE(fresh.showsMerge());
    EXPECT_FALSE(fresh.flowKind());

    fresh.setShowsMerge(false);
    controller.presentationChanged();
    EXPECT_EQ(fresh.flowKind(), navigation::ToolFlowKind::split);
    // The waiting link kept the document of its own drain, although the files of all three links
    // were imported before the first was shown.
    EXPECT_EQ(fresh.flowDocument(), minutes);

    fresh.setFlow(std::nullopt);
    // The queue is empty by now, so this call presents nothing and the link that follows does not
    // have to wait.
    controller.presentationChanged();
    followNow(navigation::DeepLink::flow(navigation::ToolFlowKind::compress));
    EXPECT_EQ(fresh.flowKind(), navigation::ToolFlowKind::compress) << "with nothing up a link presents at once";
}

TEST_F(RootTabControllerTest, AnInboxLinkWithNothingImportedShowsTheLibraryInstead)
{
    // Any program can open an inbox link: with an empty drain it must not
    // hand the newest library document to a tool.
    library.next = {document("Private.pdf")};
    for (const Action action : {Action::sign, Action::compress, Action::edit, Action::importOnly}) {
        SCOPED_TRACE(std::string(rawValue(action)));
        // Moves away from Files before each link, so that finding Files selected afterwards is the
        // link's own doing and not left from the previous action.
        root.setSelection(RootTab::tools);
        follow(navigation::DeepLink::inbox(action));
        EXPECT_EQ(root.selection(), RootTab::files);
        EXPECT_EQ(router.editorRequest(), std::nullopt);
        EXPECT_EQ(router.openRequest(), std::nullopt);
        EXPECT_EQ(router.flowKind(), std::nullopt);
        EXPECT_EQ(router.flowDocument(), std::nullopt);
    }
    follow(navigation::DeepLink::inbox(Action::combine));
    EXPECT_TRUE(router.showsMerge()) << "merge takes no document, with or without one";
}

TEST_F(RootTabControllerTest, ImportOnlyShowsFilesEvenAfterAnImport)
{
    // Something is imported here, yet the action shows the library and opens nothing: the document
    // must not reach openRequest().
    inbox.batches.push_back({document("In.pdf")});
    follow(navigation::DeepLink::inbox(Action::importOnly));
    EXPECT_EQ(root.selection(), RootTab::files);
    EXPECT_EQ(router.openRequest(), std::nullopt);
}

TEST_F(RootTabControllerTest, TheInboxImportReloadsOnlyWhenItMatters)
{
    concurrency::syncWait(root.importInbox());
    EXPECT_EQ(library.reloads, 1) << "an empty list reloads even after an empty drain";

    // The list was still empty after the first reload, so the second import reloads too and brings
    // in "a.pdf". The third finds a filled list and an empty drain and skips the reload; the
    // fourth reloads because "b.pdf" was imported.
    library.next = {document("a.pdf")};
    concurrency::syncWait(root.importInbox());
    EXPECT_EQ(library.reloads, 2);
    concurrency::syncWait(root.importInbox());
    EXPECT_EQ(library.reloads, 2) << "nothing imported and a list already there";
    inbox.batches.push_back({document("b.pdf")});
    concurrency::syncWait(root.importInbox());
    EXPECT_EQ(library.reloads, 3);
}

TEST_F(RootTabControllerTest, AnInboxFileThatCouldNotBeImportedIsNamedWithTheStoresError)
{
    concurrency::syncWait(root.importInbox());
    EXPECT_FALSE(router.message()) << "a drain without failures says nothing";

    // Two files fail, but the message names the first one alone, followed by the store's own text.
    inbox.failures = {{"doc-14.pdf", "The file could not be saved. The volume is out of space."},
                      {"doc-15.pdf", "The file could not be saved. The volume is out of space."}};
    concurrency::syncWait(root.importInbox());
    EXPECT_EQ(router.message(), std::optional<std::string>("“doc-14.pdf” could not be added to your library. "
                                                           "The file could not be saved. The volume is out of space."));
    // Without this the check below would pass on the message left by the earlier import.
    router.clearMessage();
    follow(navigation::DeepLink::inbox(Action::sign));
    EXPECT_TRUE(router.message()) << "an inbox link's drain reports too";
}

TEST_F(RootTabControllerTest, LaunchAndPhasesRunTheirDuties)
{
    // Becoming active and being shown both happen at launch, and together they must cause a single
    // drain and a single refresh.
    root.setScenePhase(ScenePhase::active);
    root.shown();
    test::runMain();
    // The protection runs on a pool thread, so running the main queue once is not enough. This
    // keeps the main executor going until the count reaches 1, for at most ten seconds.
    concurrency::MainExecutor::shared().runUntil([this] { return protections->load() == 1; },
                                                  std::chrono::seconds(10));
    EXPECT_EQ(protections->load(), 1);
    EXPECT_EQ(inbox.drains, 1);
    EXPECT_EQ(inbox.donations, 1);
    EXPECT_EQ(remote.calls, std::vector<bool>{true});
    root.shown();
    test::runMain();
    EXPECT_EQ(inbox.drains, 1) << "once per window";

    appLock.setUnlocked(true);
    root.setScenePhase(ScenePhase::inactive);
    EXPECT_TRUE(appLock.isUnlocked()) << "a system overlay does not lock the vault";
    root.setScenePhase(ScenePhase::background);
    EXPECT_FALSE(appLock.isUnlocked());
    // Coming back from the background drains the inbox again and refreshes the remote
    // configuration without force, where the launch forced it.
    root.setScenePhase(ScenePhase::active);
    test::runMain();
    EXPECT_EQ(inbox.drains, 2);
    EXPECT_EQ(remote.calls, (std::vector<bool>{true, false}));
}

TEST_F(RootTabControllerTest, TheScanTabReturnsToTheTabThatWasLeft)
{
    root.setSelection(RootTab::files);
    root.setSelection(RootTab::scan);
    root.closeScanTab();
    EXPECT_EQ(root.selection(), RootTab::files);
    // The second round leaves from another tab, which shows that the tab to return to is updated
    // on each visit to Scan.
    root.setSelection(RootTab::home);
    root.setSelection(RootTab::scan);
    root.closeScanTab();
    EXPECT_EQ(root.selection(), RootTab::home);
}

TEST_F(RootTabControllerTest, OnboardingIsSeenOnceAndForGood)
{
    EXPECT_FALSE(root.onboardingSeen());
    QSignalSpy changed(&root, &RootTabController::onboardingSeenChanged);
    root.setOnboardingSeen(true);
    EXPECT_TRUE(root.onboardingSeen());
    EXPECT_TRUE(defaults.getBool("onboarding.seen", false));
    // Setting false has no effect, so the true that follows is no change either. Three calls
    // therefore give one signal.
    root.setOnboardingSeen(false);
    root.setOnboardingSeen(true);
    EXPECT_TRUE(root.onboardingSeen());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(RootTabControllerTest, AShortcutLinkIsFollowedOnceAndAnUnparsableOneStays)
{
    runShortcut("quillo://nothing");
    // One address can be pending at a time, so this replaces the unparsable one set just before.
    runShortcut("quillo://flow?name=fillForm");
    root.setScenePhase(ScenePhase::background);
    // Both being shown and becoming active can pick up the pending shortcut; whichever comes first
    // must empty the slot, so that the link is not followed twice.
    root.shown();
    root.setScenePhase(ScenePhase::active);
    test::runMain();
    EXPECT_EQ(router.flowKind(), navigation::ToolFlowKind::fillForm);
    EXPECT_EQ(pendingShortcutURL(), std::nullopt);

    // Cleared so that the last check shows the unparsable link set no flow.
    router.setFlow(std::nullopt);
    runShortcut("quillo://flow?name=nothing");
    root.takePendingShortcut();
    test::runMain();
    EXPECT_EQ(pendingShortcutURL(), std::optional<std::string>("quillo://flow?name=nothing"));
    EXPECT_EQ(router.flowKind(), std::nullopt);
    // The pending address lives outside the fixture, so it has to be emptied by hand or a later
    // test in the same process would find it.
    pendingShortcutURL().reset();
}

TEST_F(RootTabControllerTest, OpenedURLsThatDoNotParseAreIgnored)
{
    root.handleOpenURL(std::string_view("https://example.com"));
    // An address that was ignored must not keep the next one from being followed.
    root.handleOpenURL(std::string_view("quillo://flow?name=compress"));
    test::runMain();
    EXPECT_EQ(router.flowKind(), navigation::ToolFlowKind::compress);
}

TEST_F(RootTabControllerTest, NotificationLinksAreTakenOnlyWhenTheyParse)
{
    analytics::RecordingClients clients;
    clients.configure();
    DesktopNotificationCenter center(defaults);
    LoggingPushMessagingClient messaging;
    PushService push(center, messaging, clients, defaults, [] { return std::string("en"); });
    // The fixture's services come without a push service, so a copy is completed with one and
    // given to a second controller. It shares the fixture's router, where the result is read.
    auto withPush = services();
    withPush.push = &push;
    RootTabController controller(std::move(withPush));
    controller.shown();
    test::runMain();

    // PushService accepts this because it is a URL, but it is no link the app knows. The
    // controller leaves it pending instead of discarding it.
    push.didReceive(foundation::Json{{"link", "quillo://nowhere"}});
    test::runMain();
    EXPECT_EQ(push.pendingLink(), std::optional<std::string>("quillo://nowhere"));
    // This link parses, so it replaces the one left pending, is taken by the controller and
    // empties the slot.
    push.didReceive(foundation::Json{{"link", "quillo://scan?mode=qrCode"}});
    test::runMain();
    EXPECT_EQ(push.pendingLink(), std::nullopt);
    EXPECT_EQ(router.cameraMode(), CaptureMode::qrCode);
}

}  // namespace
}  // namespace quillo::app
