/*
 * Guards one sorted map of shared pictures with one mutex, so that models can post while a
 * decoding thread reads; a reader leaves with its own shared pointer, whose bytes outlive a later
 * remove or replacement.
 */
#include "quillo/camera/CaptureImageBoard.h"

#include <cstdio>

namespace quillo::camera {

CaptureImageBoard& CaptureImageBoard::shared()
{
    static CaptureImageBoard board;
    return board;
}

std::string CaptureImageBoard::ownerPrefix(const char* area, const void* owner)
{
    char key[64];
    std::snprintf(key, sizeof key, "%s/%p/", area, owner);
    return key;
}

void CaptureImageBoard::post(const std::string& key, Data data)
{
    std::lock_guard lock(m_mutex);
    if (data)
        m_data[key] = std::move(data);
    else
        m_data.erase(key);
}

void CaptureImageBoard::remove(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    m_data.erase(key);
}

void CaptureImageBoard::removeAll(const std::string& prefix)
{
    std::lock_guard lock(m_mutex);
    // Sorted keys put all matches side by side from lower_bound on, so the walk can stop at the
    // first other key; an empty prefix matches everything and clears the board.
    for (auto it = m_data.lower_bound(prefix); it != m_data.end() && it->first.starts_with(prefix);)
        it = m_data.erase(it);
}

CaptureImageBoard::Data CaptureImageBoard::data(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_data.find(key);
    return it == m_data.end() ? nullptr : it->second;
}

std::size_t CaptureImageBoard::count() const
{
    std::lock_guard lock(m_mutex);
    return m_data.size();
}

}  // namespace quillo::camera
