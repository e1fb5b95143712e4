#pragma once

#include "quillo/storage/StoredDocument.h"

#include "platform/graphics/Canvas.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::kit {

// "1 page" or "%lld pages", " · ", then the byte count in the file-size
// style: the line under a document's name in the picker's cards. A document
// whose pages could not be counted shows the byte count alone.
std::string documentMetaLine(const storage::StoredDocument& document);

// The documents whose name holds `query` trimmed of spaces and tabs at both
// ends, ignoring case in the user's locale (accents still count), in the
// given order; all of them for a query that trims to nothing.
std::vector<storage::StoredDocument> documentsMatching(const std::vector<storage::StoredDocument>& documents,
                                                       std::string_view query);

// A value in points as the sliders show it: "%d pt", cut towards zero.
std::string pointValueText(double points);

// A number in a preview key: the shortest text that reads back as the same
// double, with a digit after the point ("52.0", "-32.0", "0.28").
std::string previewNumber(double value);

// A colour as the views hand it over, "#RRGGBB" or "#AARRGGBB", and back
// (always "#AARRGGBB"); nothing for any other text.
std::optional<graphics::Color> colorFromText(std::string_view text);
std::string colorText(const graphics::Color& color);

}  // namespace quillo::kit
