#pragma once

#include "quillo/navigation/DeepLink.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/SharedInbox.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace quillo::foundation {
class UserDefaults;
}
namespace quillo::kit {
class AppLock;
}
namespace quillo::kit {
class LibraryListing;
}

namespace quillo::navigation {
class ToolRouter;
}

namespace quillo::app {

class PushService;
class SharedInboxDraining;

// The root tabs, in tab-bar order.
enum class RootTab { home, files, tools, me, scan };
inline constexpr std::array<RootTab, 5> kAllRootTabs{RootTab::home, RootTab::files, RootTab::tools, RootTab::me,
                                                     RootTab::scan};
std::string_view rawValue(RootTab tab);
std::optional<RootTab> rootTabFromRawValue(std::string_view raw);

// The phase of the window, as the desktop reports it: in front, covered, or
// hidden (minimised or on another workspace).
enum class ScenePhase { active, inactive, background };

// Keeps the signed remote configuration fresh. The cloud services fill it in;
// until then nothing is fetched.
class RemoteConfigRefreshing {
public:
    virtual ~RemoteConfigRefreshing() = default;
    virtual void refresh(bool force) = 0;
};
class NoRemoteConfig final : public RemoteConfigRefreshing {
public:
    void refresh(bool) override { }
};

// The logic of the window's root: which tab shows, the first-run gate, the
// launch and activation duties (protecting the documents folder off the main
// thread, draining the shared inbox, locking the vault in the background),
// and following every link that reaches the app. The QML root view shows
// what it says. Main thread only.
class RootTabController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Tab selection READ selectionTab WRITE setSelectionTab NOTIFY selectionChanged)
    Q_PROPERTY(Tab previousTab READ previousTabValue NOTIFY previousTabChanged)
    Q_PROPERTY(bool onboardingSeen READ onboardingSeen WRITE setOnboardingSeen NOTIFY onboardingSeenChanged)
    // The full-screen search covers the window (opened from Home and Tools).
    Q_PROPERTY(bool showsSearch READ showsSearch WRITE setShowsSearch NOTIFY showsSearchChanged)
    // The window is in the background (the Scan tab's camera stops meanwhile).
    Q_PROPERTY(bool isInBackground READ isInBackground NOTIFY isInBackgroundChanged)

public:
    // `RootTab` as the views compare it, case for case.
    // Of a fixed width: QML may write any number, and one past the tabs is refused.
    enum Tab : int { Home, Files, Tools, Me, Scan };
    Q_ENUM(Tab)

    static constexpr std::string_view kOnboardingSeenKey = "onboarding.seen";

    struct Services {
        navigation::ToolRouter& router;
        kit::LibraryListing& library;
        SharedInboxDraining& inbox;
        kit::AppLock& appLock;
        foundation::UserDefaults& defaults;
        // Complete file protection for the documents folder; runs off the main thread.
        std::function<void()> protectDocuments;
        PushService* push = nullptr;
        RemoteConfigRefreshing* remoteConfig = nullptr;
        // Usage events (the shared usage record when empty).
        std::function<void(const record::RecordEvent&)> usage;
        // Whether a cover of the tool routes is up (or about to come up);
        // nothing is ever up when empty.
        std::function<bool()> presenting;
    };

    explicit RootTabController(Services services, QObject* parent = nullptr);
    ~RootTabController() override;

    RootTab selection() const { return m_selection; }
    void setSelection(RootTab tab);
    RootTab previousTab() const { return m_previousTab; }
    bool onboardingSeen() const;
    // Only `true` is stored: nothing here shows the introduction again.
    void setOnboardingSeen(bool seen);
    bool showsSearch() const { return m_showsSearch; }
    void setShowsSearch(bool shows);

    Tab selectionTab() const { return static_cast<Tab>(m_selection); }
    void setSelectionTab(Tab tab);
    Tab previousTabValue() const { return static_cast<Tab>(m_previousTab); }
    // The camera's close action in the Scan tab.
    Q_INVOKABLE void closeScanTab() { setSelection(m_previousTab); }

    // The window's content came on screen: the launch duties, the
    // notification status, the pending shortcut link and the remote
    // configuration. Once per window.
    Q_INVOKABLE void shown();
    // The desktop reports a new phase of the window.
    void setScenePhase(ScenePhase phase);
    // The last phase reported; none before the first report.
    const std::optional<ScenePhase>& scenePhase() const { return m_phase; }
    bool isInBackground() const { return m_phase == ScenePhase::background; }
    // A URL the system opened the app with. Returns at once.
    Q_INVOKABLE void handleOpenURL(const QString& url);
    void handleOpenURL(std::string_view url);
    // An App Shortcut's link left in `pendingShortcutURL()`: taken when it
    // parses, followed in a task of its own.
    void takePendingShortcut();

    // Turns one link into a change of the tab or of the router. What a link
    // presents while a cover is up waits until nothing is presented; links
    // held meanwhile are presented one at a time, in the order they came.
    concurrency::Task<void> follow(navigation::DeepLink link);
    // The tool routes' presentation changed: when nothing is presented, the
    // oldest held link is presented.
    void presentationChanged();
    // Drains the shared inbox and reloads the library when that imported
    // something or the list is still empty.
    concurrency::Task<void> importInbox();
    // Shows why the drain left files in the Inbox, through the router's message.
    void showFailures(const storage::InboxDrain& drained);
    // The launch task: protection in the background, the inbox, the share suggestion.
    concurrency::Task<void> launch();

signals:
    void selectionChanged();
    void previousTabChanged();
    void onboardingSeenChanged();
    void showsSearchChanged();
    // A reported phase differs from the last one (not sent for the first report).
    void scenePhaseChanged();
    void isInBackgroundChanged();

private:
    concurrency::Task<void> followInbox(navigation::DeepLink::InboxAction action);
    concurrency::Task<std::optional<storage::StoredDocument>> findDocument(const std::string& relativePath);
    void followPendingNotification();
    void note(const record::RecordEvent& event);
    // Runs `write`, which sets router fields, once nothing is presented and
    // every link held before it was presented.
    void present(std::function<void()> write);

    struct Observations;

    Services m_services;
    std::unique_ptr<Observations> m_observations;
    RootTab m_selection = RootTab::home;
    bool m_showsSearch = false;
    RootTab m_previousTab = RootTab::home;
    bool m_shown = false;
    std::optional<ScenePhase> m_phase;
    std::deque<std::function<void()>> m_held;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::app
