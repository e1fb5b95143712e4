#pragma once

#include "platform/imaging/Image.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quillo::editor {

// The page pictures the open editors show, for an image provider that runs
// on another thread: each editor posts the best picture of every page under
// its own key, and the provider takes it from here by key and page. The
// pictures are shared, never copied.
class PageImageBoard {
public:
    using Image = std::shared_ptr<const imaging::Image>;

    static PageImageBoard& shared();

    void post(const std::string& key, std::int64_t page, Image image);
    // Forgets the page (none: every page) of a key.
    void remove(const std::string& key, std::int64_t page);
    void removeAll(const std::string& key);
    Image image(const std::string& key, std::int64_t page) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::map<std::int64_t, Image>> m_images;
};

}  // namespace quillo::editor
