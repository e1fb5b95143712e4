#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace quillo::signature {

// The ink each open sheet lifted off its photo, for the image provider that
// shows it and may run on another thread: a sheet posts its bytes under its
// own key and takes them away when it goes. The bytes are shared, never copied.
class LiftedSignatureBoard {
public:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

    static LiftedSignatureBoard& shared();

    // A key no other sheet of this process has.
    std::uint64_t newKey();
    void post(std::uint64_t key, Bytes bytes);
    void remove(std::uint64_t key);
    Bytes bytes(std::uint64_t key) const;

private:
    mutable std::mutex m_mutex;
    std::uint64_t m_nextKey = 1;
    std::map<std::uint64_t, Bytes> m_bytes;
};

}  // namespace quillo::signature
