/*
 * Turns window events and incoming links into changes of the selected tab and of the router.
 * shown() starts the launch work once, and setScenePhase() repeats the inbox and shortcut part
 * when the window becomes active again. Links from URLs, shortcuts and notifications are parsed
 * first and then meet in follow(), which switches the tab itself or hands a closure to present().
 * That closure runs at once or waits in m_held until presentationChanged() finds nothing
 * presented. Work that has to wait runs as coroutines spawned into m_tasks.
 */
#include "quillo/app/RootTabController.h"

#include "quillo/app/AppShortcuts.h"
#include "quillo/app/SharedInboxDraining.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/app/PushService.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/record/AchievementStore.h"
#include "quillo/kit/AppLock.h"

#include "platform/foundation/Localized.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>

namespace quillo::app {

namespace {

// Indexed by the value of RootTab and read in parallel with kAllRootTabs, so all three must keep
// the same order.
constexpr std::array<std::string_view, 5> kTabNames{"home", "files", "tools", "me", "scan"};

const foundation::Logger& rootTabLog()
{
    static const foundation::Logger logger("RootTabView");
    return logger;
}

}  // namespace

std::string_view rawValue(RootTab tab) { return kTabNames[static_cast<std::size_t>(tab)]; }

std::optional<RootTab> rootTabFromRawValue(std::string_view raw)
{
    for (std::size_t i = 0; i < kTabNames.size(); ++i)
        if (kTabNames[i] == raw)
            return kAllRootTabs[i];
    return std::nullopt;
}

struct RootTabController::Observations {
    foundation::UserDefaults::Observation onboarding;
};

RootTabController::RootTabController(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_observations(std::make_unique<Observations>())
{
    // Filled in once here, so note() can call it without checking for an empty function.
    if (!m_services.usage)
        m_services.usage = [](const record::RecordEvent& event) { record::AchievementStore::post(event); };
    m_observations->onboarding = m_services.defaults.observe(kOnboardingSeenKey, [this](std::string_view) {
        emit onboardingSeenChanged();
    });
}

// Defined here because the unique_ptr needs the complete Observations type to delete it, and the
// header only declares it.
RootTabController::~RootTabController() = default;

// The previous tab is the last one left that was not Scan, so closing the camera has somewhere to
// return to. Going home, files, scan leaves it at files, and closing the scan tab selects files
// without changing it. Both fields are written before either signal, so a slot sees the new pair.
void RootTabController::setSelection(RootTab tab)
{
    if (m_selection == tab)
        return;
    const RootTab left = m_selection;
    m_selection = tab;
    if (left != RootTab::scan && m_previousTab != left) {
        m_previousTab = left;
        emit previousTabChanged();
    }
    emit selectionChanged();
}

void RootTabController::setShowsSearch(bool shows)
{
    if (m_showsSearch == shows)
        return;
    m_showsSearch = shows;
    emit showsSearchChanged();
}

bool RootTabController::onboardingSeen() const { return m_services.defaults.getBool(kOnboardingSeenKey, false); }

// Emits nothing itself: onboardingSeenChanged comes from the observation of the key set up in the
// constructor.
void RootTabController::setOnboardingSeen(bool seen)
{
    if (!seen || onboardingSeen())
        return;
    m_services.defaults.set(kOnboardingSeenKey, true);
}

// The property getters and setSelectionTab() cast between the two enums, so their values have to
// match one for one.
static_assert(RootTabController::Home == static_cast<int>(RootTab::home));
static_assert(RootTabController::Files == static_cast<int>(RootTab::files));
static_assert(RootTabController::Tools == static_cast<int>(RootTab::tools));
static_assert(RootTabController::Me == static_cast<int>(RootTab::me));
static_assert(RootTabController::Scan == static_cast<int>(RootTab::scan));

void RootTabController::setSelectionTab(Tab tab)
{
    // QML can write any number; only the five tabs are taken.
    if (tab >= Home && tab <= Scan)
        setSelection(static_cast<RootTab>(tab));
}

void RootTabController::note(const record::RecordEvent& event) { m_services.usage(event); }

void RootTabController::shown()
{
    if (m_shown)
        return;
    m_shown = true;
    if (!onboardingSeen())
        rootTabLog().info("showing the introduction");

    // Topics depend on the permission, so they are updated after the first refresh and again on
    // each status change. Without a push service this whole part is skipped.
    if (PushService* push = m_services.push) {
        m_tasks.spawn(concurrency::taskFrom([push]() -> concurrency::Task<void> {
            co_await push->refreshStatus();
            push->updateTopics();
        }));
        connect(push, &PushService::statusChanged, this, [push] { push->updateTopics(); });
        connect(push, &PushService::pendingLinkChanged, this, &RootTabController::followPendingNotification);
    }
    m_tasks.spawn(launch());
    // The shortcut link at launch is followed inside this task.
    m_tasks.spawn(concurrency::taskFrom([this]() -> concurrency::Task<void> {
        auto& pending = pendingShortcutURL();
        if (!pending)
            co_return;
        const auto link = navigation::DeepLink::parse(*pending);
        if (!link)
            co_return;
        // Cleared before the first suspension, so takePendingShortcut() cannot pick up the same
        // link while this task is still following it.
        pending.reset();
        co_await follow(*link);
    }));
    if (m_services.remoteConfig)
        m_services.remoteConfig->refresh(true);
}

// The protection work is posted to the pool and not awaited, so the inbox import does not wait for
// it. The share suggestion is donated only after the import has finished.
concurrency::Task<void> RootTabController::launch()
{
    if (m_services.protectDocuments)
        concurrency::ThreadPool::shared().post(m_services.protectDocuments);
    co_await importInbox();
    m_services.inbox.donateShareSuggestion();
}

concurrency::Task<void> RootTabController::importInbox()
{
    const auto drained = co_await m_services.inbox.drain();
    showFailures(drained);
    // The empty-list case loads the library at launch even when the inbox had nothing to import.
    if (!drained.imported.empty() || m_services.library.documents().empty())
        co_await m_services.library.reload();
}

void RootTabController::showFailures(const storage::InboxDrain& drained)
{
    // The first one says why; the files wait in the Inbox for the next drain.
    if (drained.failures.empty())
        return;
    const auto& first = drained.failures.front();
    m_services.router.setMessage(foundation::format(
        foundation::localized("root.inboxImportFailed", "“%@” could not be added to your library. %@"),
        first.fileName, first.message));
}

// Takes the first report only as a starting point: m_phase and possibly isInBackground change, but
// no duty runs. A window that starts in the background therefore emits isInBackgroundChanged and
// does not touch the lock, while a later move from active to background locks it.
void RootTabController::setScenePhase(ScenePhase phase)
{
    const bool initial = !m_phase.has_value();
    if (m_phase == phase)
        return;
    // isInBackground() is computed from m_phase, so the old answer has to be taken before the
    // assignment.
    const bool wasInBackground = isInBackground();
    m_phase = phase;
    if (isInBackground() != wasInBackground)
        emit isInBackgroundChanged();
    // Hooks fire on later changes only, never for the phase the window starts in.
    if (initial)
        return;
    emit scenePhaseChanged();
    switch (phase) {
    case ScenePhase::active:
        m_tasks.spawn(importInbox());
        takePendingShortcut();
        if (m_services.remoteConfig)
            m_services.remoteConfig->refresh(false);
        break;
    case ScenePhase::background:
        // Locks again on leaving, so a link to a protected document has to go through unlock()
        // afterwards.
        m_services.appLock.setUnlocked(false);
        break;
    case ScenePhase::inactive:
        break;
    }
}

void RootTabController::takePendingShortcut()
{
    // Read and cleared with no waiting point between, so a link is followed once.
    auto& pending = pendingShortcutURL();
    if (!pending)
        return;
    const auto link = navigation::DeepLink::parse(*pending);
    if (!link)
        return;
    pending.reset();
    m_tasks.spawn(follow(*link));
}

void RootTabController::handleOpenURL(const QString& url) { handleOpenURL(url.toStdString()); }

void RootTabController::handleOpenURL(std::string_view url)
{
    const auto link = navigation::DeepLink::parse(url);
    if (!link)
        return;
    rootTabLog().info("following " + link->description());
    m_tasks.spawn(follow(*link));
}

void RootTabController::followPendingNotification()
{
    PushService* push = m_services.push;
    if (!push || !push->pendingLink())
        return;
    const auto link = navigation::DeepLink::parse(*push->pendingLink());
    if (!link)
        return;
    // Cleared before following, so the same tap is not followed twice. If clearing emits
    // pendingLinkChanged, the nested call finds no link and returns at the check above.
    push->setPendingLink(std::nullopt);
    m_tasks.spawn(follow(*link));
}

// Looks in the open list first and in the locked one only after that. The path is taken by
// reference, so the caller must keep the string alive until the task ends; awaiting the call in
// the same expression does that. Empty when nothing matches or the unlock is refused.
concurrency::Task<std::optional<storage::StoredDocument>> RootTabController::findDocument(
    const std::string& relativePath)
{
    // Reloaded first so that a file added since the last listing is found.
    co_await m_services.library.reload();
    const auto& listed = m_services.library.documents();
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const storage::StoredDocument& document) {
        return document.relativePath == relativePath;
    });
    if (found != listed.end())
        co_return *found;

    // A document kept in the vault or a locked folder opens only after the
    // owner unlocked them; the prompt comes up only when one really matches.
    const auto locked = co_await m_services.library.lockedDocuments();
    const auto lockedMatch = std::find_if(locked.begin(), locked.end(), [&](const storage::StoredDocument& document) {
        return document.relativePath == relativePath;
    });
    if (lockedMatch == locked.end())
        co_return std::nullopt;
    const storage::StoredDocument document = *lockedMatch;
    const bool unlocked = co_await m_services.appLock.unlock(
        foundation::localized("flow.common.unlockProtectedReason", "Show your protected documents"));
    if (!unlocked)
        co_return std::nullopt;
    co_return document;
}

// A write also queues when nothing is up but older ones are still held, otherwise a new link would
// overtake them. The closure may run much later, so it must own copies of what it needs from the
// link.
void RootTabController::present(std::function<void()> write)
{
    const bool presenting = m_services.presenting && m_services.presenting();
    if (presenting || !m_held.empty()) {
        m_held.push_back(std::move(write));
        return;
    }
    write();
}

void RootTabController::presentationChanged()
{
    // The condition is tested again after each write. With A and B held, A runs once the cover
    // closes; if A brings up a cover, the loop stops and B waits for the next call, and if it does
    // not, B follows directly.
    while (!m_held.empty() && !(m_services.presenting && m_services.presenting())) {
        auto write = std::move(m_held.front());
        // Removed before it runs, so a write that leads back into this method cannot run itself a
        // second time.
        m_held.pop_front();
        write();
    }
}

// The link is taken by value because the coroutine still reads it after suspending. Tab changes
// take effect at once, even under a cover; only router changes go through present().
concurrency::Task<void> RootTabController::follow(navigation::DeepLink link)
{
    navigation::ToolRouter& router = m_services.router;
    switch (link.kind()) {
    case navigation::DeepLink::Kind::scan:
        present([&router, mode = link.mode()] { router.setCameraMode(mode); });
        break;
    case navigation::DeepLink::Kind::flow:
        present([&router, kind = link.flowKind()] { router.setFlow(kind); });
        break;
    case navigation::DeepLink::Kind::tool:
        // Counted when the link arrives, even if the editor itself is held back behind a cover.
        note(record::RecordEvent::usedTool("editor-" + std::string(rawValue(link.editorTool()))));
        present([&router, tool = link.editorTool()] {
            router.setEditorRequest(navigation::EditorRequest{tool, std::nullopt});
        });
        break;
    case navigation::DeepLink::Kind::importFiles:
        present([&router] { router.perform(navigation::ToolAction::importFiles()); });
        break;
    case navigation::DeepLink::Kind::importImages:
        present([&router] { router.perform(navigation::ToolAction::importImages()); });
        break;
    case navigation::DeepLink::Kind::files:
        setSelection(RootTab::files);
        co_await m_services.library.reload();
        break;
    case navigation::DeepLink::Kind::open:
        if (auto document = co_await findDocument(link.relativePath()))
            present([&router, document = std::move(*document)] { router.setOpenRequest(document); });
        break;
    case navigation::DeepLink::Kind::edit:
        if (auto document = co_await findDocument(link.relativePath()))
            present([&router, tool = link.editorTool(), document = std::move(*document)] {
                router.setEditorRequest(navigation::EditorRequest{tool, document});
            });
        break;
    case navigation::DeepLink::Kind::inbox:
        co_await followInbox(link.inboxAction());
        break;
    }
}

// Reloads the library whatever the drain returned, unlike importInbox(), so that the list is
// current before a tab or tool shows it.
concurrency::Task<void> RootTabController::followInbox(navigation::DeepLink::InboxAction action)
{
    const auto drained = co_await m_services.inbox.drain();
    showFailures(drained);
    const auto& imported = drained.imported;
    co_await m_services.library.reload();
    navigation::ToolRouter& router = m_services.router;
    using Action = navigation::DeepLink::InboxAction;

    // Tested before the check for an empty drain, so the merge screen opens even when nothing new
    // came in.
    if (action == Action::combine) {
        present([&router] { router.setShowsMerge(true); });
        co_return;
    }
    // Only a document this drain brought in is routed: any program can open an
    // inbox link, so an empty drain never hands an older library document to
    // a tool. It shows the library instead.
    if (action == Action::importOnly || imported.empty()) {
        setSelection(RootTab::files);
        co_return;
    }
    // The last imported document is the one routed: after a drain of three files the third goes to
    // the tool and the other two are just in the library. It is copied because a held closure
    // outlives this coroutine and its drain result.
    const storage::StoredDocument target = imported.back();
    const auto openFlow = [&router, target](navigation::ToolFlowKind kind) {
        return [&router, target, kind] {
            // The document is set before the flow, so it is already in place when the flow
            // changes.
            router.setFlowDocument(target);
            router.setFlow(kind);
        };
    };
    const auto openEditor = [&router, target](navigation::EditorTool tool) {
        return [&router, target, tool] { router.setEditorRequest(navigation::EditorRequest{tool, target}); };
    };
    switch (action) {
    case Action::edit: present([&router, target] { router.setOpenRequest(target); }); break;
    case Action::sign: present(openEditor(navigation::EditorTool::signature)); break;
    case Action::markup: present(openEditor(navigation::EditorTool::markup)); break;
    case Action::watermark: present(openEditor(navigation::EditorTool::watermark)); break;
    case Action::compress: present(openFlow(navigation::ToolFlowKind::compress)); break;
    case Action::split: present(openFlow(navigation::ToolFlowKind::split)); break;
    case Action::fill: present(openFlow(navigation::ToolFlowKind::fillForm)); break;
    // Both returned earlier; they are listed so that the switch names every action.
    case Action::importOnly:
    case Action::combine:
        break;
    }
}

}  // namespace quillo::app
