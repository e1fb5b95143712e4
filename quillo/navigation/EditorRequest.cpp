/*
 * Derives an id and a hash from an editor request's tool and its optional document.
 */
#include "quillo/navigation/EditorRequest.h"

#include <functional>

namespace quillo::navigation {

std::string EditorRequest::id() const
{
    std::string text(rawValue(tool));
    if (document)
        text += document->relativePath;
    return text;
}

}  // namespace quillo::navigation

std::size_t std::hash<quillo::navigation::EditorRequest>::operator()(const quillo::navigation::EditorRequest& request) const noexcept
{
    std::size_t seed = std::hash<std::string_view>{}(rawValue(request.tool));
    const auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    // Presence is mixed in as 1 or 0 before the document's own hash, so a request without a
    // document also gets a defined step.
    combine(request.document.has_value() ? 1 : 0);
    if (request.document)
        combine(std::hash<quillo::storage::StoredDocument>{}(*request.document));
    return seed;
}
