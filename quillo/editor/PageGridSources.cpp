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

std::optional<PageGridSource> PageGridSources::find(const std::string& key)
{
    std::lock_guard lock(sourcesMutex());
    const auto found = sources().find(key);
    if (found == sources().end())
        return std::nullopt;
    return found->second;
}

}  // namespace quillo::editor
