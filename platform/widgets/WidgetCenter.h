#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quillo::widgets {

// The app's side of the home-screen widgets' timelines: a request that every
// widget reads its data again. The widgets live in another process and read
// only the files the app leaves in the app-group container, which the app
// replaces in one rename, so a host there watches those files for changes.
// In this process, observers hear each request as it is made - the bridge to
// a widget host, and tests. Usable from any thread; an observer is called on
// the requesting thread, without the center's lock held.
class WidgetCenter {
public:
    WidgetCenter() = default;
    WidgetCenter(const WidgetCenter&) = delete;
    WidgetCenter& operator=(const WidgetCenter&) = delete;

    // The app's center, made on first use.
    static WidgetCenter& shared();

    void reloadAllTimelines();
    // How many reloads were requested so far.
    std::uint64_t reloadCount() const;

    // Calls `onReload` after every later request, for as long as the returned
    // observation is held.
    [[nodiscard]] std::shared_ptr<const void> observe(std::function<void()> onReload);

private:
    using Callback = std::function<void()>;

    mutable std::mutex m_mutex;
    std::uint64_t m_reloads = 0;
    std::vector<std::weak_ptr<const Callback>> m_observers;
};

}  // namespace quillo::widgets
