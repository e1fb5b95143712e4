#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillo::camera {

// The encoded pictures the capture screens show (page thumbnails, sources,
// filter previews, the crop photo, the card sheet), for an image provider
// that decodes them on its own thread at the size shown. Models post under
// their own keys and remove what they no longer show; the bytes are shared,
// never copied.
class CaptureImageBoard {
public:
    using Data = std::shared_ptr<const std::vector<std::uint8_t>>;

    static CaptureImageBoard& shared();
    // The key prefix of one owner's pictures: "<area>/<address>/".
    static std::string ownerPrefix(const char* area, const void* owner);

    void post(const std::string& key, Data data);
    void remove(const std::string& key);
    // Every key that starts with `prefix`.
    void removeAll(const std::string& prefix);
    Data data(const std::string& key) const;
    std::size_t count() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Data> m_data;
};

}  // namespace quillo::camera
