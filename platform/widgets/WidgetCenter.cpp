/*
 * Counts timeline reloads and calls the live observers on each one; an observer stays registered
 * as long as the handle observe() returned for it is held.
 */
#include "platform/widgets/WidgetCenter.h"

#include <algorithm>

namespace quillo::widgets {

WidgetCenter& WidgetCenter::shared()
{
    static WidgetCenter center;
    return center;
}

void WidgetCenter::reloadAllTimelines()
{
    std::vector<std::shared_ptr<const Callback>> callbacks;
    {
        std::lock_guard lock(m_mutex);
        ++m_reloads;
        std::erase_if(m_observers, [](const auto& observer) { return observer.expired(); });
        for (const auto& observer : m_observers) {
            if (auto callback = observer.lock())
                callbacks.push_back(std::move(callback));
        }
    }
    // Called after the lock is released, so a callback can itself use the center; the shared
    // pointers collected above keep each callback alive while it runs.
    for (const auto& callback : callbacks)
        (*callback)();
}

std::uint64_t WidgetCenter::reloadCount() const
{
    std::lock_guard lock(m_mutex);
    return m_reloads;
}

std::shared_ptr<const void> WidgetCenter::observe(std::function<void()> onReload)
{
    auto callback = std::make_shared<const Callback>(std::move(onReload));
    std::lock_guard lock(m_mutex);
    m_observers.push_back(callback);
    return callback;
}

}  // namespace quillo::widgets
