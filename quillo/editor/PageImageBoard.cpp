/*
 * Passes page pictures between threads through a map of maps, key first and page second. Each
 * method that touches the map holds the one mutex while it does.
 */
#include "quillo/editor/PageImageBoard.h"

namespace quillo::editor {

PageImageBoard& PageImageBoard::shared()
{
    static PageImageBoard board;
    return board;
}

void PageImageBoard::post(const std::string& key, std::int64_t page, Image image)
{
    std::lock_guard lock(m_mutex);
    // A null picture erases the entry, which is how remove works; find keeps an unknown key from
    // gaining an empty map.
    if (image)
        m_images[key][page] = std::move(image);
    else if (const auto found = m_images.find(key); found != m_images.end())
        found->second.erase(page);
}

void PageImageBoard::remove(const std::string& key, std::int64_t page) { post(key, page, nullptr); }

void PageImageBoard::removeAll(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    m_images.erase(key);
}

PageImageBoard::Image PageImageBoard::image(const std::string& key, std::int64_t page) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_images.find(key);
    if (found == m_images.end())
        return nullptr;
    const auto picture = found->second.find(page);
    // The pointer is copied under the lock, so the picture outlives a later removal.
    return picture == found->second.end() ? nullptr : picture->second;
}

}  // namespace quillo::editor
