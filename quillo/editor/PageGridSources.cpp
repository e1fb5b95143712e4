/*
 * Keeps one process-wide map of sources, with each access made under the same mutex; publishing a
 * key again replaces its source.
 */
#include "quillo/editor/PageGridSources.h"

#include <map>
#include <mutex>

namespace quillo::editor {

namespace {

std::mutex& sourcesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, PageGridSource>& sources()
{
    static std::map<std::string, PageGridSource> map;
    return map;
}

}  // namespace

void PageGridSources::publish(const std::string& key, PageGridSource source)
{
    std::lock_guard lock(sourcesMutex());
    sources()[key] = std::move(source);
}

void PageGridSources::withdraw(const std::string& key)
{
    std::lock_guard lock(sourcesMutex());
    sources().erase(key);
}

bool PageGridSources::withSource(const std::string& key, const std::function<void(const PageGridSource&)>& start)
{
    std::lock_guard lock(sourcesMutex());
    const auto found = sources().find(key);
    if (found == sources().end())
        return false;
    // Runs with the mutex held, so `start` should be brief and must not call back into this class:
    // the mutex is not recursive.
    start(found->second);
    return true;
}

}  // namespace quillo::editor
