/*
 * Stores posted picture bytes by id and decodes them on request, with one mutex guarding the map,
 * the recent list and the counts.
 */
#include "quillo/editor/ItemImageBoard.h"

#include <algorithm>

namespace quillo::editor {

ItemImageBoard& ItemImageBoard::shared()
{
    static ItemImageBoard board;
    return board;
}

void ItemImageBoard::post(const pdf::OverlayItem::ImagePayload& payload)
{
    std::lock_guard lock(m_mutex);
    // A second post under the same id changes nothing, so a decoded picture survives repeated
    // posts.
    m_entries.try_emplace(payload.id, Entry{payload.bytes, std::nullopt, 0});
}

ItemImageBoard::Image ItemImageBoard::image(const foundation::Uuid& id)
{
    std::unique_lock lock(m_mutex);
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return nullptr;
    m_recent.remove(id);
    m_recent.push_front(id);
    // A stored null is a failed decode, which is returned without another try.
    if (found->second.decoded)
        return *found->second.decoded;
    // Copied under the lock for use after it is released.
    const auto bytes = found->second.bytes;
    ++found->second.decodes;
    lock.unlock();
    // Decoded outside the lock: other pictures stay available meanwhile.
    auto picture = imaging::decode(*bytes);
    Image decoded = picture ? std::make_shared<const imaging::Image>(std::move(*picture)) : nullptr;
    lock.lock();
    m_entries[id].decoded = decoded;
    // Beyond 48 ids the least recently used picture is let go but its bytes stay, so a later
    // request decodes it again.
    while (m_recent.size() > keptPictures) {
        if (const auto old = m_entries.find(m_recent.back()); old != m_entries.end())
            old->second.decoded.reset();
        m_recent.pop_back();
    }
    return decoded;
}

int ItemImageBoard::decodeCount(const foundation::Uuid& id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? 0 : found->second.decodes;
}

}  // namespace quillo::editor
