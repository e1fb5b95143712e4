#pragma once

#include "platform/foundation/Uuid.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/overlay/OverlayItem.h"

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace quillo::editor {

// The pictures placed on pages, for an image provider that runs on another
// thread: canvases post a payload's bytes under its id, and the provider has
// them decoded here once per id (within the decoder's limits) however often
// the item is drawn. The most recently used decoded pictures are kept.
class ItemImageBoard {
public:
    using Image = std::shared_ptr<const imaging::Image>;
    static constexpr std::size_t keptPictures = 48;

    static ItemImageBoard& shared();

    void post(const pdf::OverlayItem::ImagePayload& payload);
    // The decoded picture of a posted payload; none when it was never
    // posted or does not decode.
    Image image(const foundation::Uuid& id);
    // How many times a payload was decoded (for tests).
    int decodeCount(const foundation::Uuid& id) const;

private:
    struct Entry {
        pdf::OverlayItem::ImagePayload::Bytes bytes;
        std::optional<Image> decoded;  // none: not tried yet
        int decodes = 0;
    };
    mutable std::mutex m_mutex;
    std::map<foundation::Uuid, Entry> m_entries;
    std::list<foundation::Uuid> m_recent;  // decoded ones, most recent first
};

}  // namespace quillo::editor
