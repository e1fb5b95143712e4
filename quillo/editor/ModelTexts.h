#pragma once

#include "platform/foundation/Uuid.h"
#include "platform/graphics/Canvas.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace quillo::editor {

// How the editor's models hand the session's values to the views: texts as
// QString (none as ""), ids as their text, indexes as -1 for none, colours as
// "#rrggbb".
QString modelText(const std::string& value);
QString modelText(const std::optional<std::string>& value);
std::optional<std::string> optionalModelText(const QString& value);
QString idText(const std::optional<foundation::Uuid>& id);
// The id the text spells; none for a text that is no id.
std::optional<foundation::Uuid> idFrom(const QString& value);
int pageIndex(const std::optional<std::int64_t>& page);
std::optional<std::int64_t> optionalPageIndex(int page);
QString colorText(const graphics::Color& color);
// "#rrggbb" (the "#" optional); none for anything else.
std::optional<std::uint32_t> hexFrom(const QString& value);

}  // namespace quillo::editor
