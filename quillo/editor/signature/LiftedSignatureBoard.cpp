/*
 * Keeps shared byte buffers under numeric keys for the whole process, with one mutex guarding both
 * the map and the key counter.
 */
#include "quillo/editor/signature/LiftedSignatureBoard.h"

namespace quillo::signature {

LiftedSignatureBoard& LiftedSignatureBoard::shared()
{
    static LiftedSignatureBoard board;
    return board;
}

std::uint64_t LiftedSignatureBoard::newKey()
{
    std::lock_guard lock(m_mutex);
    return m_nextKey++;
}

void LiftedSignatureBoard::post(std::uint64_t key, Bytes bytes)
{
    std::lock_guard lock(m_mutex);
    m_bytes[key] = std::move(bytes);
}

void LiftedSignatureBoard::remove(std::uint64_t key)
{
    std::lock_guard lock(m_mutex);
    m_bytes.erase(key);
}

LiftedSignatureBoard::Bytes LiftedSignatureBoard::bytes(std::uint64_t key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_bytes.find(key);
    // The returned pointer keeps the bytes alive even if remove runs next; an unknown key gives
    // null.
    return found == m_bytes.end() ? nullptr : found->second;
}

}  // namespace quillo::signature
