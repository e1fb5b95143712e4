#pragma once

#include "quillo/storage/StoredDocument.h"

#include <string>
#include <vector>

namespace quillo::flows {

// "1 page" or "%lld pages", " · ", then the byte count in the file-size
// style: the line under a document's name in the picker's cards. A document
// whose pages could not be counted shows the byte count alone.
std::string documentMetaLine(const storage::StoredDocument& document);

// The documents whose name holds `query` trimmed of spaces and tabs at both
// ends, ignoring case in the user's locale (accents still count), in the
// given order; all of them for a query that trims to nothing.
std::vector<storage::StoredDocument> documentsMatching(const std::vector<storage::StoredDocument>& documents,
                                                       std::string_view query);

}  // namespace quillo::flows
